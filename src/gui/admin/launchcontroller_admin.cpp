#include "server/launchcontroller.h"

void LaunchController::connectAdminActions()
{
}
