#include "server/launchcontroller.h"
#include "settings/doccontroller.h"

#include "admin/commandlineedit.h"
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

void LaunchController::connectAdminActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    connect(man.kickButton, &QPushButton::clicked, this, &LaunchController::manKickPlayer);
    connect(ui.kickMenuItem, &QAction::triggered, this, &LaunchController::manKickPlayer);
    connect(man.banButton, &QPushButton::clicked, this, &LaunchController::manBanPlayer);
    connect(ui.banMenuItem, &QAction::triggered, this, &LaunchController::manBanPlayer);
    connect(man.mapSelector, &QComboBox::currentIndexChanged, this, &LaunchController::changeMapButtonControl);
    connect(man.mapSelectorButton, &QPushButton::clicked, this, &LaunchController::changeMap);
    connect(ui.mapMenuItem, &QAction::triggered, this, &LaunchController::changeMap);
    connect(man.changeBotsButton, &QPushButton::clicked, this, &LaunchController::changeBotsAmount);
    connect(man.manSetBotsLabel, &QLineEdit::returnPressed, this, &LaunchController::changeBotsAmount);
    connect(ui.talkMenuItem, &QAction::triggered, this, &LaunchController::focusRconCommand);

    // Connected after the send itself, so the line is remembered once it has gone out.
    CommandLineEdit *command = man.rconCommandText;
    connect(man.rconSendButton, &QPushButton::clicked, command, &CommandLineEdit::rememberSentText);
    connect(command, &QLineEdit::returnPressed, command, &CommandLineEdit::rememberSentText);
    connect(this, &LaunchController::runEnded, command, &CommandLineEdit::clearHistory);

    // Player names, map names from the server and the document's server name reach these; they are
    // text, never markup.
    man.manServerStatus->setTextFormat(Qt::PlainText);
    man.manCurrentMap->setTextFormat(Qt::PlainText);
    man.manServerName->setTextFormat(Qt::PlainText);
    // The main window is off the screen during a run: its Server menu comes along to this window.
    o.managementWindow->menuBar()->addMenu(ui.serverMenu);
}

int LaunchController::selectedPlayerRow() const
{
    const QItemSelectionModel *selection = o.managementWindow->ui.playerTable->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

void LaunchController::manKickPlayer()
{
    const int row = selectedPlayerRow();
    if (row < 0) {
        if (m_selectedPlayerLeft)
            Dialogs::instance().beep();
        return;
    }
    const AdminOutcome outcome = m_session->kick(row);
    if (outcome == AdminOutcome::Refused || outcome == AdminOutcome::AlreadyKicked)
        Dialogs::instance().beep();
}

void LaunchController::manBanPlayer()
{
    const int row = selectedPlayerRow();
    if (row < 0) {
        if (m_selectedPlayerLeft)
            Dialogs::instance().beep();
        return;
    }
    // The question comes from the session; the new list comes back through banListChanged.
    m_session->ban(row);
}

void LaunchController::changeMapButtonControl()
{
    const bool mapChosen = o.managementWindow->ui.mapSelector->currentIndex() >= 1;
    o.managementWindow->ui.mapSelectorButton->setEnabled(mapChosen);
    o.mainWindow->ui.mapMenuItem->setEnabled(mapChosen);
}

void LaunchController::changeMap()
{
    const QComboBox *selector = o.managementWindow->ui.mapSelector;
    if (selector->currentIndex() < 1)
        return;
    if (m_session->changeMap(selector->currentText()) == AdminOutcome::Refused)
        Dialogs::instance().beep();
}

void LaunchController::changeBotsAmount()
{
    const AdminOutcome outcome = m_session->changeBots(o.managementWindow->ui.manSetBotsLabel->text(),
                                                       yrl::leadingInt(o.mainWindow->ui.maxPlayersLabel->text()));
    // The numbers set come back through botsChanged.
    if (outcome == AdminOutcome::Refused)
        Dialogs::instance().beep();
}

void LaunchController::focusRconCommand()
{
    o.managementWindow->activateWindow();
    o.managementWindow->ui.rconCommandText->setFocus(Qt::ShortcutFocusReason);
}
