#include "maincontroller.h"

void MainController::connectFieldActions()
{
}
