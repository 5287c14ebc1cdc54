#include "appcontroller.h"

#include "program/programpreferences.h"

AppController::AppController(QObject *parent)
    : QObject(parent)
{
}

void AppController::initialize()
{
    // No registration defaults: every missing preference is written with its default at start-up.
    yrl::ProgramPreferences::sync();
}
