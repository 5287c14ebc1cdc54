#include "maincontroller.h"

void MainController::connectUpdateActions()
{
}
