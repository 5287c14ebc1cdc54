#include "settings/doccontroller.h"

void DocController::connectDocumentActions()
{
}
