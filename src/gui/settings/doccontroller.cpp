/*
 * Ties the windows' controls to the settings document and carries the program through start-up and
 * shutdown. setOutlets has to come first, since the other methods reach the windows through the
 * outlets it stores. Settings live partly in the controls and partly in the ban list, rotation and
 * schedule, and currentSettings joins them into one value for snapshots and saves. Resets and
 * interlocks leave the edited flag alone, while the slots behind the three option checkboxes set
 * it before applying their interlock.
 */
#include "doccontroller.h"

#include "aids/logging.h"

#include "document/banlist.h"

#include "aids/maincontroller.h"
#include "aids/statusline.h"
#include "server/launchcontroller.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/preferences.h"
#include "app/prefspanel.h"
#include "app/programstate.h"
#include "document/fieldrules.h"
#include "document/recoverydocument.h"
#include "schedule/scheduletablemodel.h"
#include "settingcontrols.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

DocController::DocController(QObject *parent)
    : QObject(parent)
{
}

// Meant to be called once: a second call would fill the game type list again and double every
// connection.
void DocController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    connectActions();
}

void DocController::connectActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    o.mainWindow->settings().connectSliderPairs(this);
    // The translated title is what the list shows; the tag travels as item data, so it is the same
    // in every language.
    for (int i = 0; i < yrl::kGameTypeCount; ++i)
        ui.gameType->addItem(QCoreApplication::translate("ServerSettings", yrl::kGameTypes[i].title),
                             yrl::kGameTypes[i].tag);

    connect(ui.networkDefaultsButton, &QPushButton::clicked, this, &DocController::setNetworkDefaults);
    connect(ui.serverDefaultsButton, &QPushButton::clicked, this, &DocController::setServerDefaults);
    connect(ui.gameDefaultsButton, &QPushButton::clicked, this, &DocController::setGameDefaults);
    connect(ui.prefsMenuItem, &QAction::triggered, this, &DocController::showPrefs);
    connect(o.prefsPanel->ui.autoUpdateCheck, &QCheckBox::clicked, this, &DocController::setCheckForUpdatePref);
    // clicked comes only from the user, not from setChecked, so a loaded document does not mark
    // itself edited here. The loader therefore applies the interlocks itself.
    connect(ui.enableServMess, &QCheckBox::clicked, this, &DocController::setServMessEnabled);
    connect(ui.enableAutoKick, &QCheckBox::clicked, this, &DocController::setAutoKickEnabled);
    connect(ui.isOnlineServer, &QCheckBox::clicked, this, &DocController::setOnlineServersEnabled);
    // The capture refers to the main window's own ui object, not to the local name, so it stays
    // valid after this function returns.
    connect(ui.serverName, &QLineEdit::editingFinished, this,
            [&ui] { ui.serverNameLabel->setText(ui.serverName->text()); });
    connectMapActions();
    connectBanListActions();
    connectScheduleActions();
    connectDocumentActions();
    // Comes after connectDocumentActions, which creates the documentState that applyProgramPhase
    // uses without a null check.
    connect(o.state, &ProgramState::phaseChanged, this, &DocController::applyProgramPhase);
}

QString DocController::gameFolderPath() const
{
    // Answers the text in the field, which may differ from the stored preference while it is being
    // typed.
    return o.prefsPanel->ui.gameFolder->text();
}

ServerSettings DocController::currentSettings() const
{
    return o.mainWindow->settings().read(banListArray, selectedMapArray,
                                         scheduleModel ? scheduleModel->tasks() : QList<yrl::ScheduleTask>());
}

void DocController::applicationDidFinishLaunching()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    autoStartFile = false;
    appLaunchFinished = false;
    qCInfo(lcProgram, "Garvelon (Vozar) greets those who are playing Medal of Honor!");
    stopSpinner(ui.spinner);
    initMapArrays();
    banListArray.clear();
    for (QAction *item : {ui.stopMenuItem, ui.mapMenuItem, ui.talkMenuItem, ui.kickMenuItem, ui.banMenuItem})
        item->setEnabled(false);

    // Runs before the preferences are read below, so a first start finds the defaults.
    Preferences::storeMissingDefaults();
    o.prefsPanel->ui.gameFolder->setText(Preferences::gameFolder());
    o.prefsPanel->ui.autoUpdateCheck->setChecked(Preferences::autoUpdateCheck());

    // The rotation is set before the snapshot is taken, so the default maps do not count as an
    // unsaved change when the first document loads.
    setDefaultRotation();
    currentFileName.clear();
    serverEdited = false;
    setDocumentCurrentState();
    restoreFrames();
    ProgramState &state = *o.state;
    // Each step below may wait or ask; a quit that arrives meanwhile ends start-up where it stands.
    if (o.prefsPanel->ui.autoUpdateCheck->isChecked())
        o.mainController->checkForUpdate();
    if (state.quitting())
        return;
    banListArray.clear();
    setBanListString();
    appLaunchFinished = true; // documents handed over from now on wait for an idle program
    if (!startupDocuments.isEmpty()) {
        // The list is emptied before anything loads. With three documents handed over, the first
        // loads here and the other two go through applicationOpenFile, which now queues them
        // because appLaunchFinished is already set.
        const QStringList handedOver = std::exchange(startupDocuments, {});
        loadServerConfig(handedOver.constFirst());
        for (const QString &later : handedOver.mid(1))
            applicationOpenFile(later);
    }
    if (state.quitting())
        return;
    o.mainController->updateApplicationBadge(0);
    const bool folderReady = checkCurrentGameFolder();
    if (state.quitting())
        return;
    // Put off until the program is settled, because the offer asks a question. offerRecovery
    // checks again by then that the document exists and no server runs.
    if (yrl::RecoveryDocument::exists())
        state.whenSettled([this] { offerRecovery(); });
    // A folder that was repaired during the check gives false, so the server then does not start
    // by itself.
    if (folderReady && autoStartFile && !state.quitPending()) {
        autoStartFile = false;
        qCInfo(lcProgram, "Auto-launching now.");
        if (yrl::isSampleRconPassword(o.mainWindow->ui.setRconPass->text()))
            qCWarning(lcProgram, "%s. %s", yrl::kSampleRconTitle, yrl::kSampleRconMessage);
        o.launchController->launchGameInit();
    }
    // A phase that a step above has already changed, such as by a launch, is not overwritten with
    // Idle.
    if (state.phase() == ProgramState::Phase::StartingUp)
        state.setPhase(ProgramState::Phase::Idle);
}

// True means the document was accepted, not that it opened; false comes only while quitting.
bool DocController::applicationOpenFile(const QString &path)
{
    ProgramState &state = *o.state;
    if (state.quitting())
        return false;
    if (!appLaunchFinished) {
        startupDocuments.append(path);
        return true;
    }
    if (state.runActive()) {
        const QString name = QFileInfo(path).fileName();
        qCInfo(lcDocument, "%ls will open when the server has stopped.", qUtf16Printable(name));
        //: %1 is the file name of a settings document.
        o.launchController->showNote(tr("%1 will open when the server has stopped.").arg(name));
    }
    // The path is copied into the callback, which may run long after the caller's string is gone.
    state.whenSettled([this, path] { loadServerConfig(path); });
    return true;
}

void DocController::restoreFrames()
{
    const QByteArray mainFrame = Preferences::mainWindowFrame();
    // With nothing stored, the window keeps the geometry it already has.
    if (!mainFrame.isEmpty())
        o.mainWindow->restoreGeometry(mainFrame);
    const QByteArray managementFrame = Preferences::managementWindowFrame();
    if (!managementFrame.isEmpty())
        o.managementWindow->restoreGeometry(managementFrame);
}

void DocController::applicationWillTerminate()
{
    Preferences::setMainWindowFrame(o.mainWindow->saveGeometry());
    Preferences::setManagementWindowFrame(o.managementWindow->saveGeometry());
    o.mainController->updateApplicationBadge(0);
}

void DocController::generalDefaults()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    o.mainWindow->settings().reset(yrl::SettingGroup::General);
    // setText does not emit editingFinished, so the label has to be brought up to date by hand.
    ui.serverNameLabel->setText(ui.serverName->text());
    applyServMessInterlock();
}

void DocController::netWorkDefaults()
{
    o.mainWindow->settings().reset(yrl::SettingGroup::Network);
    // Never a password shared with other servers.
    o.mainWindow->ui.setRconPass->setText(yrl::newRconPassword());
    enableOnlineServerItems();
}

void DocController::serverDefaults()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    o.mainWindow->settings().reset(yrl::SettingGroup::Server);
    banListArray.clear();
    setBanListString();
    reloadTable(ui.bannedList);
    // Reads both the checkbox and the ban list, so it comes after the reset and the clearing. With
    // the list empty, Remove ends up disabled even if the box is ticked.
    applyAutoKickInterlock();
    for (QLineEdit *octet : {ui.ipAddress1, ui.ipAddress2, ui.ipAddress3, ui.ipAddress4})
        octet->setText(QStringLiteral("0"));
}

void DocController::gameDefaults()
{
    o.mainWindow->settings().reset(yrl::SettingGroup::Game);
}

void DocController::setNetworkDefaults()
{
    netWorkDefaults();
}

void DocController::setServerDefaults()
{
    serverDefaults();
}

void DocController::setGameDefaults()
{
    gameDefaults();
}

// Needed after each change of banListArray, as the field does not follow it. The table and the
// buttons are left to the caller.
void DocController::setBanListString()
{
    o.mainWindow->ui.bannedListString->setText(banListArray.join(u' '));
    // The list is part of what a run reads; it goes there with the rest of the settings.
    refreshModifiedMark();
}

void DocController::showPrefs()
{
    PrefsPanel *panel = o.prefsPanel;
    if (const QScreen *screen = panel->screen() ? panel->screen() : QGuiApplication::primaryScreen()) {
        // The frame includes the title bar and borders, and move places that outer corner. A 600
        // by 400 frame on a 1920 by 1040 area starting at 0, 0 lands at 660, 320.
        QRect frame = panel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        panel->move(frame.topLeft());
    }
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void DocController::setCheckForUpdatePref()
{
    Preferences::setAutoUpdateCheck(o.prefsPanel->ui.autoUpdateCheck->isChecked());
}

void DocController::applyServMessInterlock()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    const bool on = ui.enableServMess->checkState() == Qt::Checked;
    ui.servMessTime->setEnabled(on);
    ui.servMessWait->setEnabled(on);
    ui.servMessText->setEnabled(on);
}

void DocController::applyAutoKickInterlock()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    const bool on = ui.enableAutoKick->checkState() == Qt::Checked;
    // Add stays on while the list has room for one more address.
    ui.addIPButton->setEnabled(on && yrl::BanList(banListArray).addButtonEnabled());
    ui.removeIPButton->setEnabled(on && !banListArray.isEmpty());
    for (QLineEdit *octet : {ui.ipAddress1, ui.ipAddress2, ui.ipAddress3, ui.ipAddress4})
        octet->setEnabled(on);
}

void DocController::enableOnlineServerItems()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    const bool on = ui.isOnlineServer->checkState() == Qt::Checked;
    // Never edited here, online or not (see the declaration).
    ui.onlineServer1->setEnabled(false);
    ui.onlineServer2->setEnabled(false);
    ui.onlineServer3->setEnabled(false);
    // Disabling a checkbox keeps its tick, so switching the online option off and on again loses
    // no choice.
    ui.setGameSpy->setEnabled(on);
    ui.showInYRLServerList->setEnabled(on);
}

void DocController::setServMessEnabled()
{
    // Ticking the box and taking it back still leaves the document edited: the snapshot comparison
    // can set serverEdited but never clears it.
    documentEdited();
    applyServMessInterlock();
}

void DocController::setAutoKickEnabled()
{
    documentEdited();
    applyAutoKickInterlock();
}

void DocController::setOnlineServersEnabled()
{
    documentEdited();
    enableOnlineServerItems();
}
