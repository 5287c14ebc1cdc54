#include "settings/doccontroller.h"

void DocController::connectBanListActions()
{
}
