#include "maincontroller.h"

MainController::MainController(QObject *parent)
    : QObject(parent)
{
}

void MainController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    connectFieldActions();
    connectUpdateActions();
}
