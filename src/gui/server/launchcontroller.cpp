#include "launchcontroller.h"

#include "aids/logging.h"

#include "aids/dialogs.h"
#include "aids/maincontroller.h"
#include "aids/statusline.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/preferences.h"
#include "app/prefspanel.h"
#include "app/programstate.h"
#include "document/configfile.h"
#include "document/fieldrules.h"
#include "document/runconfigfile.h"
#include "history/historystore.h"
#include "history/historywriter.h"
#include "history/runrecord.h"
#include "historychartview.h"
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"
#include "program/programpreferences.h"
#include "run/consolebanner.h"
#include "run/consolechannel.h"
#include "firstcontact.h"
#include "managementview.h"
#include "run/serverrun.h"
#include "settings/doccontroller.h"
#include "run/liveadmin.h"
#include "run/session.h"
#include "run/supervisor.h"
#include "run/udpport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>
#include <QUuid>
#include <QUrl>
#include <atomic>
#include <optional>

LaunchController::LaunchController(QObject *parent)
    : QObject(parent)
    , m_notifier(std::make_unique<yrl::DesktopNotifier>())
{
    bindSession(nullptr);
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        // The window takes input meanwhile: a question the administrator has open comes first.
        if (!o.state->unwound()) {
            m_waitTimer.start(50);
            return;
        }
        if (m_wait == Wait::Maps)
            launchAfterMaps();
        else if (m_wait == Wait::Pause)
            launchAfterPause();
    });
}

void LaunchController::setRunClock(std::shared_ptr<yrl::RunClock> clock)
{
    if (runInProgress())
        return;
    bindSession(std::move(clock));
}

void LaunchController::bindSession(std::shared_ptr<yrl::RunClock> clock)
{
    m_session = std::make_unique<yrl::Session>(std::move(clock));
    m_shown = yrl::SessionState();
    if (m_view)
        m_view->setSession(m_session.get());
    // The session tells on this thread, in order.
    connect(m_session.get(), &yrl::Session::stateChanged, this, &LaunchController::showState);
    connect(m_session.get(), &yrl::Session::consoleChanged, this, &LaunchController::consoleChanged);
    connect(m_session.get(), &yrl::Session::questionAsked, this, &LaunchController::answerQuestion);
    connect(m_session.get(), &yrl::Session::finished, this, &LaunchController::onRunFinished);
    // Straight into the document's list, also when the run ended while the question was open.
    connect(m_session.get(), &yrl::Session::banListChanged, this,
            [this](const QString &text) { o.docController->getBanlistFromBanlistString(text); });
    connect(m_session.get(), &yrl::Session::botsChanged, this, [this](const QString &bots, const QString &shown) {
        o.mainWindow->ui.botsLabel->setText(bots);
        o.managementWindow->ui.manSetBotsLabel->setText(shown);
    });
}

LaunchController::~LaunchController()
{
    // A server still running is ended, and nothing more is told to the windows.
    if (m_probeCancel)
        m_probeCancel->store(true);
    m_session.reset();
    m_history.reset();
}

void LaunchController::settingsChanged(const ServerSettings &settings)
{
    m_session->setOptions(yrl::runOptions(settings));
    m_session->setBannedListString(settings.banList.join(u' '));
}

void LaunchController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    connect(ui.launchButton, &QPushButton::clicked, this, &LaunchController::launchGame);
    connect(ui.launchMenuItem, &QAction::triggered, this, &LaunchController::launchGame);
    connect(ui.stopMenuItem, &QAction::triggered, this, &LaunchController::quitGame);
    connect(man.manQuitButton, &QPushButton::clicked, this, &LaunchController::quitGame);
    connect(ui.connectMenuItem, &QAction::triggered, this, &LaunchController::connectToServer);
    connect(man.disconnectButton, &QPushButton::clicked, this, &LaunchController::disconnectFromServer);
    connect(o.managementWindow, &ManagementWindow::closeRequested, this, &LaunchController::onManagementWindowClose);
    // A quit of the program ends whatever a launch or a connection waits for.
    connect(o.state, &ProgramState::quitStarted, this, [this] {
        if (m_wait != Wait::None)
            cancelLaunchWait();
    });

    m_view = new ManagementView(o.managementWindow, this);
    m_view->setSession(m_session.get());
    m_view->setMaxPlayers([this] { return yrl::leadingInt(o.mainWindow->ui.maxPlayersLabel->text()); });
    connect(m_view, &ManagementView::mapChosenChanged, ui.mapMenuItem, &QAction::setEnabled);
    connectAdminActions();
    connectNotificationPrefs();
}

void LaunchController::connectNotificationPrefs()
{
    Ui::PrefsPanel &prefs = o.prefsPanel->ui;
    const yrl::NotificationSwitches switches = yrl::ProgramPreferences::notificationSwitches();
    prefs.notifyServerEnded->setChecked(switches.serverEnded);
    prefs.notifyRestartGaveUp->setChecked(switches.restartGaveUp);
    prefs.notifyAutoKick->setChecked(switches.autoKick);
    prefs.notifyFirstPlayer->setChecked(switches.firstPlayer);
    prefs.notifyScheduledRestart->setChecked(switches.scheduledRestart);
    for (QCheckBox *box : {prefs.notifyServerEnded, prefs.notifyRestartGaveUp, prefs.notifyAutoKick,
                           prefs.notifyFirstPlayer, prefs.notifyScheduledRestart}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            Ui::PrefsPanel &p = o.prefsPanel->ui;
            yrl::NotificationSwitches chosen;
            chosen.serverEnded = p.notifyServerEnded->isChecked();
            chosen.restartGaveUp = p.notifyRestartGaveUp->isChecked();
            chosen.autoKick = p.notifyAutoKick->isChecked();
            chosen.firstPlayer = p.notifyFirstPlayer->isChecked();
            chosen.scheduledRestart = p.notifyScheduledRestart->isChecked();
            yrl::ProgramPreferences::setNotificationSwitches(chosen);
            if (m_notifications)
                m_notifications->setSwitches(chosen);
            emit notificationSwitchesChanged(chosen);
        });
    }
}

void LaunchController::documentSaved(const QString &path, const QString &previousPath)
{
    if (m_unsavedHistoryKey.isEmpty()) {
        offerHistoryToNewName(path, previousPath);
        return;
    }
    const QString from = std::exchange(m_unsavedHistoryKey, QString());
    const QString to = yrl::HistoryStore::documentKey(path);
    yrl::HistoryStore store(yrl::HistoryStore::defaultPath());
    if (!store.open(false) || !store.renameServer(from, to)) {
        qCWarning(lcRun, "The player history of the unsaved run stays apart: %ls", qUtf16Printable(store.problem()));
        return;
    }
    HistoryChartView *chart = o.managementWindow->ui.historyView;
    if (chart->serverKey() == from)
        chart->showServer(store.path(), to, QString());
}

void LaunchController::offerHistoryToNewName(const QString &path, const QString &previousPath)
{
    if (previousPath.isEmpty())
        return;
    const QString from = yrl::HistoryStore::documentKey(previousPath);
    const QString to = yrl::HistoryStore::documentKey(path);
    if (from == to)
        return;
    yrl::HistoryStore store(yrl::HistoryStore::defaultPath());
    const bool running = m_history && m_history->serverKey() == from;
    if (!store.open(false) || (!running && !store.servers().contains(from)) || store.servers().contains(to))
        return;
    Dialogs &dialogs = Dialogs::instance();
    const int answer = dialogs.alert(o.mainWindow, tr("Take the player history along?"),
                                     //: %1: the document's old file name, %2: its new file name.
                                     tr("The player history of “%1” can go with “%2”. The old name then begins a "
                                        "history of its own.")
                                         .arg(QFileInfo(previousPath).fileName(), QFileInfo(path).fileName()),
                                     {tr("Take It Along"), tr("Leave It")});
    if (answer != 0)
        return;
    HistoryChartView *chart = o.managementWindow->ui.historyView;
    if (running) {
        // The run's writer moves it, in order with the samples still on their way.
        m_history->moveHistoryTo(to);
    } else if (!store.renameServer(from, to)) {
        qCWarning(lcRun, "The player history stays with the old name: %ls", qUtf16Printable(store.problem()));
        return;
    }
    if (chart->serverKey() == from)
        chart->showServer(store.path(), to, QString());
}

void LaunchController::documentReplaced()
{
    // Another document's save must not take this run's history.
    m_unsavedHistoryKey.clear();
}

std::shared_ptr<yrl::RunObserver> LaunchController::prepareWatching(const QString &historyKey,
                                                                    const QString &whyNoHistory, const QString &label,
                                                                    bool startsEmpty)
{
    HistoryChartView *chart = o.managementWindow->ui.historyView;
    auto observers = std::make_shared<yrl::RunObserverList>();
    // The last run's writer may still be finishing its queue; whatever it says now is not about this run.
    if (m_history) {
        m_history->disconnect(this);
        m_history->disconnect(chart);
        m_history.reset();
    }
    const QString database = yrl::HistoryStore::defaultPath();
    if (!historyKey.isEmpty()) {
        m_history = std::make_shared<yrl::HistoryWriter>(database, historyKey);
        // Both come from the writer's thread and are handled here, on the main thread.
        connect(m_history.get(), &yrl::HistoryWriter::stored, chart, &HistoryChartView::pollStored);
        connect(m_history.get(), &yrl::HistoryWriter::warning, this, [this, chart](const QString &line) {
            chart->setNote(line);
            if (const std::shared_ptr<yrl::ServerRun> run = currentRun())
                run->appendConsoleText(QStringLiteral("\n") + line + QStringLiteral("\n"));
        });
        observers->add(m_history);
    }
    chart->setRunStart(QDateTime::currentMSecsSinceEpoch());
    chart->showServer(database, historyKey, whyNoHistory);
    m_notifications = std::make_shared<yrl::RunNotifications>(m_notifier.get(), label, startsEmpty,
                                                              yrl::ProgramPreferences::notificationSwitches());
    observers->add(m_notifications);
    return observers;
}

void LaunchController::awakeFromNib()
{
    o.mainWindow->ui.fileNewMenuItem->setEnabled(true);
    o.mainWindow->ui.fileOpenMenuItem->setEnabled(true);
}

std::shared_ptr<yrl::ServerRun> LaunchController::currentRun() const
{
    return m_session->run();
}

bool LaunchController::runInProgress() const
{
    return m_launching || m_session->isBusy();
}

void LaunchController::launchGame()
{
    // Asked here, not in the launch itself: an autostart launch runs unattended and must not wait.
    m_unattended = false;
    o.docController->warnAboutSampleRconPassword();
    if (o.state->quitPending())
        return;
    launchGameInit();
}

void LaunchController::launchGameInit()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    if (m_session->gameIsRunning())
        return;
    ProgramState &state = *o.state;
    const ProgramState::Phase phase = state.phase();
    if (runInProgress() || (phase != ProgramState::Phase::Idle && phase != ProgramState::Phase::StartingUp)) {
        // The previous run is still ending (its clean-up would disturb a new one), or the program quits.
        dialogs.beep();
        return;
    }
    if (yrl::netPortNumber(ui.netPortLabel->text()) == 0) {
        dialogs.beep();
        dialogs.alert(o.mainWindow, tr("Cannot launch the server"), yrl::netPortMessage(ui.netPortLabel->text()),
                      {tr("OK")});
        return;
    }
    m_launching = true;
    m_quitRequested = false;
    state.setPhase(ProgramState::Phase::Launching);
    o.mainController->checkServMessNow();
    ui.launchButton->setEnabled(false);

    // The server window offers the available maps: a discovery under way is waited for, unless the
    // maps already found are what it will find (the folder has not changed). The window goes on
    // meanwhile; a look every 50 ms sees the listing end.
    DocController *doc = o.docController;
    if (doc->mapDiscoveryRunning() && !doc->availableMapsCurrent() && doc->mapDiscoveryListing()) {
        m_session->beginPreparing(tr("Waiting for the list of maps..."), false);
        m_wait = Wait::Maps;
        m_waitTimer.start(50);
        return;
    }
    launchAfterMaps();
}

void LaunchController::launchAfterMaps()
{
    DocController *doc = o.docController;
    if (m_wait == Wait::Maps && doc->mapDiscoveryListing() && !o.state->quitPending() && !m_quitRequested) {
        m_waitTimer.start(50);
        return;
    }
    m_wait = Wait::None;
    doc->takeMapDiscoveryResult();
    if (o.state->quitPending() || m_quitRequested) {
        abandonLaunch();
        return;
    }
    Ui::MainWindow &ui = o.mainWindow->ui;
    prepareManagementControls();
    startSpinner(ui.spinner, tr("Waiting for the server to start"));
    m_session->beginPreparing(tr("Launching the server..."), false);
    if (std::exchange(m_unattended, false)) {
        // Nobody is there to answer: the bots stay as the administrator left them at the first launch.
        const QString bots = ui.botsLabel->text();
        launchAfterBots(bots.isEmpty() ? QStringLiteral("0") : bots, false);
        return;
    }
    m_session->checkBotsValue(ui.botsLabel->text(), yrl::leadingInt(ui.maxPlayersLabel->text()),
                              [this](const QString &bots, bool zeroed) { launchAfterBots(bots, zeroed); });
}

void LaunchController::launchAfterBots(const QString &bots, bool zeroed)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    if (bots != ui.botsLabel->text())
        ui.botsLabel->setText(bots);
    if (zeroed)
        man.manSetBotsLabel->setText(bots);
    if (o.state->quitPending()) {
        abandonLaunch();
        return;
    }
    man.manSetBotsLabel->setText(QString::number(yrl::leadingInt(ui.botsLabel->text())));
    man.disconnectButton->hide();

    applyRunningState();
    man.manQuitButton->setEnabled(true);

    m_session->prepareRun(yrl::serverConsoleBanner(Preferences::productHost()));
    man.theText->setPlainText(m_session->consoleText());
    // The new run has no players yet; the last run's rows must not be kicked or banned.
    showPlayers({});

    // A moment to read the banner before the server starts; a quit or a stop ends it early.
    m_wait = Wait::Pause;
    m_waitTimer.start(1000);
}

void LaunchController::launchAfterPause()
{
    m_wait = Wait::None;
    // Asked to stop or to quit during the pause: the server is never started.
    if (o.state->quitPending() || m_quitRequested) {
        abandonLaunch();
        return;
    }
    std::shared_ptr<yrl::RunConfigFile> configFile = writeServerConfigFile();
    if (!configFile) {
        abandonLaunch();
        return;
    }
    qCInfo(lcRun, "LAUNCHING");

    const ServerSettings settings = o.docController->currentSettings();
    yrl::LaunchParameters parameters =
        yrl::launchParameters(settings, o.docController->gameFolderPath(), Preferences::productHost());
    const QString document = o.docController->currentFileName;
    m_runDocument = document;
    //: Names a server without a name or a saved document in the desktop notifications, in place of its name.
    const QString label = !parameters.serverName.trimmed().isEmpty() ? parameters.serverName.trimmed()
                          : document.isEmpty()                       ? tr("The server")
                                                                     : QFileInfo(document).completeBaseName();
    // An unsaved document's run is charted under a key of its own, which its first save hands over.
    m_unsavedHistoryKey = document.isEmpty()
                              ? QStringLiteral("unsaved:") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                              : QString();
    parameters.configFile = std::move(configFile);
    parameters.observer = prepareWatching(
        document.isEmpty() ? m_unsavedHistoryKey : yrl::HistoryStore::documentKey(document),
        document.isEmpty() ? tr("Save the settings document to keep this run's player history with it.") : QString(),
        label, true);
    settingsChanged(settings);
    const bool launched = m_session->launch(parameters);
    m_launching = false;
    o.state->setPhase(launched ? ProgramState::Phase::Running : ProgramState::Phase::Idle);
    if (!launched)
        abandonLaunch();
    else if (m_quitRequested) {
        o.state->setPhase(ProgramState::Phase::EndingRun);
        m_session->requestQuit();
    }
}

void LaunchController::cancelLaunchWait()
{
    m_waitTimer.stop();
    const Wait wait = std::exchange(m_wait, Wait::None);
    if (wait == Wait::FirstContact) {
        if (m_probeCancel)
            m_probeCancel->store(true);
        ++m_probe;
        if (m_probeProgress)
            m_probeProgress->hide();
        m_remote.reset();
    }
    abandonLaunch();
}

void LaunchController::prepareManagementControls()
{
    const QString available = o.docController->availableMapListString;
    m_view->prepareControls(available.isEmpty() ? QStringList() : available.split(u' '));
}

void LaunchController::connectToServer()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ProgramState &state = *o.state;
    if (m_session->gameIsRunning() || runInProgress() || state.phase() != ProgramState::Phase::Idle) {
        Dialogs::instance().beep();
        return;
    }
    // The host and port of the last session are remembered; the password only ever lives in the document.
    m_proposal = RemoteServerRequest();
    m_proposal.host = Preferences::remoteHost();
    m_proposal.port = Preferences::remotePort(yrl::netPortNumber(ui.netPortLabel->text()));
    if (m_proposal.port <= 0 || m_proposal.port > 65535)
        m_proposal.port = 12203;
    m_proposal.password = ui.setRconPass->text();
    tryToConnect();
}

void LaunchController::tryToConnect()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    ProgramState &state = *o.state;
    // A failed attempt brings the dialog back with what was typed, until a connection or Cancel.
    for (;;) {
        const std::optional<RemoteServerRequest> answer = dialogs.askRemoteServer(o.mainWindow, m_proposal);
        if (!answer || state.quitPending() || state.phase() != ProgramState::Phase::Idle || runInProgress())
            return;
        m_proposal = *answer;
        const std::optional<yrl::RemoteServer> server = yrl::RemoteServer::fromParts(answer->host, answer->port);
        const QString passwordProblem = yrl::rcon::passwordProblem(answer->password);
        if (server && passwordProblem.isEmpty()) {
            Preferences::setRemoteServer(server->host, server->port);
            break;
        }
        dialogs.beep();
        dialogs.alert(o.mainWindow, tr("Cannot connect to the server"),
                      !server ? tr("Give the host as a name or an address, without blanks.") : passwordProblem,
                      {tr("OK")});
        if (state.quitPending())
            return;
    }
    const yrl::RemoteServer server = *yrl::RemoteServer::fromParts(m_proposal.host, m_proposal.port);
    m_launching = true;
    m_quitRequested = false;
    state.setPhase(ProgramState::Phase::Launching);
    startSpinner(ui.spinner, tr("Waiting for the remote server's first answer"));
    //: %1: the server's host:port.
    m_session->beginPreparing(tr("Connecting to %1...").arg(server.label()), true);
    ui.launchButton->setEnabled(false);
    ui.connectMenuItem->setEnabled(false);
    // From here on this is a remote session: closing a window or quitting asks nothing of a server here.
    m_remote = server;
    probe(server, m_proposal.password);
}

void LaunchController::probe(const yrl::RemoteServer &server, const QString &password)
{
    // The first contact takes a few seconds at most, on a worker thread of its own; the window goes on,
    // and the administrator may end the wait sooner.
    const quint64 number = ++m_probe;
    m_probeCancel = std::make_shared<std::atomic<bool>>(false);
    probeInBackground(server, password, m_probeCancel, m_alive,
                      [this, number, server, password](const yrl::RconProbeResult &result) {
                          if (m_probe == number && m_wait == Wait::FirstContact)
                              connectAfterProbe(server, password, result);
                      });

    if (!m_probeProgress) {
        m_probeProgress = new QProgressDialog(o.mainWindow);
        m_probeProgress->setObjectName(QStringLiteral("connectProgress"));
        m_probeProgress->setWindowTitle(tr("Connect to a Server"));
        m_probeProgress->setCancelButtonText(tr("Cancel"));
        m_probeProgress->setRange(0, 0);
        m_probeProgress->setWindowModality(Qt::WindowModal);
        m_probeProgress->setAutoReset(false);
        m_probeProgress->setAutoClose(false);
        connect(m_probeProgress, &QProgressDialog::canceled, this, [this] {
            if (m_wait != Wait::FirstContact)
                return;
            const QString label = m_remote ? m_remote->label() : QString();
            cancelLaunchWait();
            m_session->abandonPreparing(tr("Not connected."), yrl::StatusKind::Ended);
            // Back to the dialog with what was typed.
            QTimer::singleShot(0, this, [this] {
                if (!o.state->quitPending())
                    tryToConnect();
            });
        });
    }
    //: %1: the server's host:port.
    m_probeProgress->setLabelText(tr("Connecting to %1...").arg(server.label()));
    m_wait = Wait::FirstContact;
    // Shown at once: while it is up, the main window takes no input that could start something else.
    m_probeProgress->show();
}

void LaunchController::connectAfterProbe(const yrl::RemoteServer &server, const QString &password,
                                         const std::optional<yrl::RconProbeResult> &probe)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    ProgramState &state = *o.state;
    m_wait = Wait::None;
    if (m_probeProgress)
        m_probeProgress->hide();
    if (!probe || state.quitPending() || m_quitRequested) {
        m_remote.reset();
        abandonLaunch();
        return;
    }
    if (probe->outcome != yrl::RconProbeResult::Connected) {
        m_remote.reset();
        abandonLaunch();
        // The line speaks of the connection tried, not of a local server nobody asked about.
        //: %1: the server's host:port.
        m_session->abandonPreparing(tr("Could not connect to %1.").arg(server.label()), yrl::StatusKind::NotAnswering);
        dialogs.beep();
        dialogs.alert(o.mainWindow, tr("Cannot connect to the server"),
                      server.label() + QStringLiteral(": ") + probe->message(), {tr("OK")});
        if (!state.quitPending())
            tryToConnect();
        return;
    }

    o.mainController->checkServMessNow();
    prepareManagementControls();
    // Nothing of an earlier session: the server elsewhere has its own bots, and a chat line typed for
    // another server is not sent to this one.
    man.manSetBotsLabel->clear();
    man.rconCommandText->clear();
    applyRunningState();
    man.manQuitButton->setEnabled(true);
    man.disconnectButton->show();
    m_session->prepareRun(QStringLiteral("Connected to %1 over its remote console. Commands and answers "
                                         "travel as clear text.\n")
                              .arg(server.label()));
    man.theText->setPlainText(m_session->consoleText());
    showPlayers({});

    yrl::LaunchParameters parameters;
    parameters.serverName =
        probe->hostName.isEmpty() ? server.label() : QStringLiteral("%1 (%2)").arg(probe->hostName, server.label());
    parameters.remoteLabel = server.label();
    parameters.servMessText = ui.servMessText->toPlainText();
    parameters.productHost = Preferences::productHost();
    parameters.observer = prepareWatching(server.label(), QString(), parameters.serverName, false);
    // The session talks to the address that answered.
    yrl::RemoteServer answered = server;
    answered.address = probe->address;
    settingsChanged(o.docController->currentSettings());
    const bool connected =
        m_session->connectRemote(std::make_shared<yrl::RconLink>(answered, password, probe->marked), parameters);
    m_launching = false;
    if (!connected) {
        m_remote.reset();
        abandonLaunch();
        return;
    }
    state.setPhase(ProgramState::Phase::Running);
}

void LaunchController::disconnectFromServer()
{
    if (!m_remote || !m_session->isBusy())
        return;
    o.state->setPhase(ProgramState::Phase::EndingRun);
    // The session is ending: nothing more may be sent to the server meanwhile.
    Ui::ManagementWindow &man = o.managementWindow->ui;
    for (QPushButton *button : {man.disconnectButton, man.kickButton, man.banButton, man.manQuitButton,
                                man.mapSelectorButton, man.changeBotsButton, man.rconSendButton})
        button->setEnabled(false);
    m_session->disconnectRemote();
}

void LaunchController::abandonLaunch()
{
    m_launching = false;
    m_unattended = false;
    applyIdleState();
    ::stopSpinner(o.mainWindow->ui.spinner);
    m_session->abandonPreparing(tr("The server is not running."), yrl::StatusKind::NotAnswering);
    o.state->setPhase(ProgramState::Phase::Idle);
    // What waited for the end of this run goes on now: there will be none.
    const auto waiting = std::exchange(m_afterRun, {});
    for (const auto &then : waiting)
        then();
}

std::shared_ptr<yrl::RunConfigFile> LaunchController::writeServerConfigFile()
{
    const ServerSettings settings = o.docController->currentSettings();
    const int port = yrl::netPortNumber(settings.netPortLabel);
    QString error;
    std::shared_ptr<yrl::RunConfigFile> file =
        yrl::RunConfigFile::claim(o.docController->gameFolderPath(), port, &error);
    if (file) {
        for (const QString &name : file->removedLeftovers())
            qCInfo(lcRun, "Removed main/%s, left behind by a run that did not end normally.", qPrintable(name));
        // A server left behind by a run that was killed may still hold the port.
        error = yrl::UdpPort::launchProblem(port);
        if (error.isEmpty() && file->write(yrl::serverConfigText(settings, Preferences::productHost()), &error))
            return file;
    }
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer =
        dialogs.alert(o.mainWindow, tr("Cannot launch the server"), error, {tr("OK"), tr("Online help")});
    if (answer == 1)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
    return nullptr;
}

void LaunchController::checkBotsValue()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    m_session->checkBotsValue(ui.botsLabel->text(), yrl::leadingInt(ui.maxPlayersLabel->text()),
                              [this](const QString &bots, bool zeroed) {
                                  Ui::MainWindow &w = o.mainWindow->ui;
                                  if (bots != w.botsLabel->text())
                                      w.botsLabel->setText(bots);
                                  if (zeroed)
                                      o.managementWindow->ui.manSetBotsLabel->setText(bots);
                              });
}

void LaunchController::rconCommand()
{
    m_view->sendCommand();
}

void LaunchController::quitGame()
{
    // Stop during the launch's waits: the server is never started.
    if (m_launching) {
        m_quitRequested = true;
        if (m_wait != Wait::None)
            cancelLaunchWait();
        return;
    }
    if (!m_session->gameIsRunning() && !m_session->isBusy())
        return;
    if (m_remote) {
        // A server elsewhere goes down for everybody on it: only ever on an explicit answer.
        Dialogs &dialogs = Dialogs::instance();
        dialogs.beep();
        const int answer =
            dialogs.alert(o.managementWindow, tr("Quit the server?"),
                          //: %1: the server's host:port.
                          tr("The server at %1 stops for everybody on it, and it cannot be started from here. "
                             "Disconnect instead to leave it running.")
                              .arg(m_remote->label()),
                          {Dialogs::cancelButtonText(), tr("Quit Server")});
        if (answer != 1 || !m_session->isBusy() || !m_remote)
            return;
        o.state->setPhase(ProgramState::Phase::EndingRun);
        m_session->requestQuit();
        return;
    }
    // The run may have ended by itself while the players-connected question was open.
    if (m_session->quit() && m_session->isBusy())
        o.state->setPhase(ProgramState::Phase::EndingRun);
}

void LaunchController::onManagementWindowClose()
{
    if (!runInProgress()) {
        o.managementWindow->hide();
        return;
    }
    // Closing the window of a remote session leaves that server as it is.
    if (m_remote) {
        disconnectFromServer();
        return;
    }
    if (!confirmStopServer(o.managementWindow) || !runInProgress())
        return;
    quitServerThenDo([] {});
}

void LaunchController::endServerNow()
{
    if (const auto run = currentRun())
        if (const auto process = run->process())
            process->stop();
}

bool LaunchController::confirmStopServer(QWidget *parent)
{
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    return dialogs.alert(parent, tr("The server is running"),
                         tr("Closing this window stops the server. Do you want to stop it?"),
                         {Dialogs::cancelButtonText(), tr("Stop the server")})
           == 1;
}

void LaunchController::quitServerThenDo(std::function<void()> then)
{
    if (!runInProgress()) {
        then();
        return;
    }
    m_afterRun.append(std::move(then));
    if (m_launching) {
        m_quitRequested = true;
        // A launch that waits stops at once; one that started its server quits it when launch() returns.
        if (m_wait != Wait::None)
            cancelLaunchWait();
    } else if (m_remote) {
        // Leaving the program ends the session, never the server elsewhere.
        disconnectFromServer();
    } else {
        o.state->setPhase(ProgramState::Phase::EndingRun);
        m_session->requestQuit();
    }
}

void LaunchController::onRunFinished()
{
    const std::shared_ptr<yrl::ServerRun> run = m_session->run();
    const bool scheduledRestart = !m_remote && run && run->scheduledEnd() == yrl::ServerRun::ScheduledEnd::Restart;
    m_remote.reset();
    Ui::ManagementWindow &man = o.managementWindow->ui;
    man.disconnectButton->hide();
    man.disconnectButton->setEnabled(true);
    o.state->setPhase(ProgramState::Phase::Idle);
    emit runEnded();
    const auto waiting = std::exchange(m_afterRun, {});
    for (const auto &then : waiting)
        then();
    // The schedule's restart launches the same document again, unattended, unless the program or the
    // administrator asked for the end meanwhile, or another document waits to be opened: that one is the
    // administrator's choice, and it opens now instead.
    if (scheduledRestart && waiting.isEmpty() && !o.state->quitPending()) {
        if (o.state->waitingCount() > 0) {
            qCInfo(lcRun, "The scheduled restart does not launch the server again: a document waits to be opened");
            return;
        }
        qCInfo(lcRun, "Launching again for the scheduled restart");
        const QString document = m_runDocument;
        QTimer::singleShot(0, this, [this, document] {
            if (o.state->phase() != ProgramState::Phase::Idle || o.state->quitPending() || o.state->waitingCount() > 0
                || o.docController->currentFileName != document)
                return;
            m_unattended = true;
            launchGameInit();
        });
    }
}

void LaunchController::applyRunningState()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ui.launchButton->setEnabled(false);
    ui.launchMenuItem->setEnabled(false);
    ui.connectMenuItem->setEnabled(false);
    ui.stopMenuItem->setEnabled(true);
    ui.fileNewMenuItem->setEnabled(false);
    ui.fileOpenMenuItem->setEnabled(false);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(true);
    ui.kickMenuItem->setEnabled(true);
    ui.banMenuItem->setEnabled(true);
    ui.quitMenuItem->setEnabled(false);
    ui.prefsMenuItem->setEnabled(false);
    ui.checkUpdateMenuItem->setEnabled(false);
}

void LaunchController::showManagementWindowNow()
{
    m_view->present();
    o.mainWindow->hide();
}

void LaunchController::hideManagementWindowNow()
{
    o.mainWindow->show();
    o.mainWindow->raise();
    o.managementWindow->hide();
}

// --- The session's state, shown ---

namespace {

bool waitingForServer(yrl::SessionPhase phase)
{
    return phase == yrl::SessionPhase::Preparing || phase == yrl::SessionPhase::Starting;
}

} // namespace

void LaunchController::showState()
{
    using yrl::SessionPhase;
    const yrl::SessionState &now = m_session->state();
    const yrl::SessionState was = std::exchange(m_shown, now);
    Ui::MainWindow &ui = o.mainWindow->ui;

    if (now.launchStatus != was.launchStatus || now.launchStatusKind != was.launchStatusKind)
        setStatusLine(ui.statusMessage, now.launchStatus, statusColourOf(now.launchStatusKind));
    if (waitingForServer(was.phase) && !waitingForServer(now.phase))
        ::stopSpinner(ui.spinner);

    if (now.phase == SessionPhase::Starting && was.phase != SessionPhase::Starting)
        showManagementWindowNow();
    m_view->showState(now);
    if (now.quitting && !was.quitting) {
        ui.stopMenuItem->setEnabled(false);
        if (o.state->phase() == ProgramState::Phase::Running)
            o.state->setPhase(ProgramState::Phase::EndingRun);
    }
    if (now.playerCount != was.playerCount)
        o.mainController->updateApplicationBadge(now.playerCount);

    if (now.phase == SessionPhase::Closing && was.phase != SessionPhase::Closing)
        applyIdleState();
    if (now.phase == SessionPhase::Ended && was.phase != SessionPhase::Ended)
        hideManagementWindowNow();
    emit stateShown();
}

void LaunchController::showNote(const QString &text)
{
    m_view->showNote(text);
}

void LaunchController::showPlayers(const QList<yrl::PlayerEntry> &players)
{
    m_view->showPlayers(players);
}

void LaunchController::applyIdleState()
{
    // The run ends, or a launch stopped early.
    if (!m_launching && o.state->runActive())
        o.state->setPhase(ProgramState::Phase::EndingRun);
    Ui::MainWindow &ui = o.mainWindow->ui;
    ui.launchButton->setEnabled(true);
    ui.launchMenuItem->setEnabled(true);
    ui.connectMenuItem->setEnabled(true);
    ui.stopMenuItem->setEnabled(false);
    ui.fileNewMenuItem->setEnabled(true);
    ui.fileOpenMenuItem->setEnabled(true);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(false);
    ui.kickMenuItem->setEnabled(false);
    ui.banMenuItem->setEnabled(false);
    ui.quitMenuItem->setEnabled(true);
    ui.prefsMenuItem->setEnabled(true);
    ui.checkUpdateMenuItem->setEnabled(true);
}

void LaunchController::answerQuestion(const yrl::SessionQuestion &question)
{
    // Over the window the administrator works in: the server window during a run, else the main one.
    QWidget *parent = o.managementWindow->isVisible() ? static_cast<QWidget *>(o.managementWindow)
                                                      : static_cast<QWidget *>(o.mainWindow);
    m_view->answerQuestion(question, parent);
}

void LaunchController::consoleChanged(const QString &text, bool replaceAll)
{
    m_view->consoleChanged(text, replaceAll);
}
