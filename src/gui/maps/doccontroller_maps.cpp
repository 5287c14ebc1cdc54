#include "settings/doccontroller.h"

void DocController::connectMapActions()
{
}
