#include "launchcontroller.h"

#include "aids/dialogs.h"
#include "aids/statusline.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/preferences.h"
#include "configfile.h"
#include "settings/doccontroller.h"

#include <QUrl>

LaunchController::LaunchController(QObject *parent)
    : QObject(parent)
{
}

void LaunchController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    Ui::MainWindow &ui = o.mainWindow->ui;
    connect(ui.launchButton, &QPushButton::clicked, this, &LaunchController::launchGame);
    connect(ui.launchMenuItem, &QAction::triggered, this, &LaunchController::launchGame);
}

void LaunchController::awakeFromNib()
{
    o.mainWindow->ui.fileNewMenuItem->setEnabled(true);
    o.mainWindow->ui.fileOpenMenuItem->setEnabled(true);
}

void LaunchController::launchGame()
{
    writeServerConfigFile();
}

bool LaunchController::writeServerConfigFile()
{
    const QString text = yrl::serverConfigText(o.docController->currentSettings(), Preferences::productHost());
    if (yrl::writeServerConfig(yrl::serverConfigPath(o.docController->gameFolderPath()), text))
        return true;
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer = dialogs.alert(o.mainWindow, QStringLiteral("Cannot launch the server"),
                                     QStringLiteral("The server configuration file could not be saved."),
                                     {QStringLiteral("OK"), QStringLiteral("Online help")});
    if (answer == 1)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
    return false;
}

void LaunchController::applyRunningState()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ui.launchButton->setEnabled(false);
    ui.launchMenuItem->setEnabled(false);
    ui.stopMenuItem->setEnabled(true);
    ui.fileNewMenuItem->setEnabled(false);
    ui.fileOpenMenuItem->setEnabled(false);
    ui.fileRecentMenuItem->menuAction()->setEnabled(false);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(true);
    ui.kickMenuItem->setEnabled(true);
    ui.banMenuItem->setEnabled(true);
    ui.quitMenuItem->setEnabled(false);
    ui.prefsMenuItem->setEnabled(false);
    ui.checkUpdateMenuItem->setEnabled(false);
}

void LaunchController::applyIdleState()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ui.launchButton->setEnabled(true);
    ui.launchMenuItem->setEnabled(true);
    ui.stopMenuItem->setEnabled(false);
    ui.fileNewMenuItem->setEnabled(true);
    ui.fileOpenMenuItem->setEnabled(true);
    ui.fileRecentMenuItem->menuAction()->setEnabled(true);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(false);
    ui.kickMenuItem->setEnabled(false);
    ui.banMenuItem->setEnabled(false);
    ui.quitMenuItem->setEnabled(true);
    ui.prefsMenuItem->setEnabled(true);
    ui.checkUpdateMenuItem->setEnabled(true);
    setStatusLine(ui.statusMessage, QStringLiteral("The server is not running."), StatusColour::Red);
}
