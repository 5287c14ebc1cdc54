/*
 * Connects the menu actions for kicking, banning, changing the map and typing a command to this
 * controller, which hands each request on to the management view in m_view. The remaining methods
 * are plain hand-overs as well, so m_view must be set before any of them is called.
 */
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"

#include "admin/commandlineedit.h"
#include "server/managementview.h"
#include "aids/dialogs.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "run/liveadmin.h"
#include "document/serversettings.h"
#include "run/session.h"

#include <QItemSelectionModel>
#include <QMenuBar>

using yrl::AdminOutcome;
using yrl::LiveAdmin;

// Both windows must exist by now. Call this once: a second call would connect the actions again,
// and one click would then run its slot twice.
void LaunchController::connectAdminActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    connect(ui.kickMenuItem, &QAction::triggered, this, &LaunchController::manKickPlayer);
    connect(ui.banMenuItem, &QAction::triggered, this, &LaunchController::manBanPlayer);
    connect(ui.mapMenuItem, &QAction::triggered, this, &LaunchController::changeMap);
    connect(ui.talkMenuItem, &QAction::triggered, this, &LaunchController::focusRconCommand);
    // A new run starts with no lines to go back to.
    connect(this, &LaunchController::runEnded, o.managementWindow->ui.rconCommandText, &CommandLineEdit::clearHistory);
    // The main window is off the screen during a run: its Server menu comes along to this window.
    o.managementWindow->menuBar()->addMenu(ui.serverMenu);
}

int LaunchController::selectedPlayerRow() const
{
    return m_view->selectedPlayerRow();
}

void LaunchController::manKickPlayer()
{
    m_view->kickPlayer();
}

void LaunchController::manBanPlayer()
{
    m_view->banPlayer();
}

void LaunchController::changeMapButtonControl()
{
    m_view->changeMapButtonControl();
}

void LaunchController::changeMap()
{
    m_view->changeMap();
}

// No menu action is connected to this one above, nor to changeMapButtonControl(); they are called
// directly.
void LaunchController::changeBotsAmount()
{
    m_view->changeBotsAmount();
}

void LaunchController::focusRconCommand()
{
    m_view->focusCommand();
}
