#include "launchcontroller.h"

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
#include "history/historystore.h"
#include "history/historywriter.h"
#include "history/runrecord.h"
#include "historychartview.h"
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"
#include "program/programpreferences.h"
#include "run/consolebanner.h"
#include "run/consolechannel.h"
#include "playertablemodel.h"
#include "run/serverrun.h"
#include "settings/doccontroller.h"
#include "run/liveadmin.h"
#include "run/supervisor.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSettings>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QUrl>
#include <atomic>
#include <cstdio>
#include <optional>
#include <thread>

LaunchController::LaunchController(QObject *parent)
    : QObject(parent)
    , m_supervisor(std::make_unique<yrl::Supervisor>(*this))
    , m_notifier(std::make_unique<yrl::DesktopNotifier>())
{
    // runFinished comes from the supervision thread; a queued connection brings it to this thread.
    connect(m_supervisor.get(), &yrl::Supervisor::runFinished, this, &LaunchController::onRunFinished,
            Qt::QueuedConnection);
}

LaunchController::~LaunchController()
{
    // The engine may still call this host while it ends a run, so it goes first, while this object
    // is whole.
    m_supervisor.reset();
    m_history.reset();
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
    connect(man.rconSendButton, &QPushButton::clicked, this, &LaunchController::rconCommand);
    connect(man.rconCommandText, &QLineEdit::returnPressed, this, &LaunchController::rconCommand);
    connect(o.managementWindow, &ManagementWindow::closeRequested, this, &LaunchController::onManagementWindowClose);

    m_playerModel = new PlayerTableModel(this);
    man.playerTable->setModel(m_playerModel);
    man.playerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    man.playerTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns sized once for what the server prints (a name has at most 15 characters), so they stay
    // put from one poll to the next; the administrator may still drag them.
    QHeaderView *header = man.playerTable->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics(man.playerTable->font());
    const int padding = 3 * metrics.horizontalAdvance(u' ');
    const int characters[] = {6, 5, 6, 18}; // client, ping, score, name; the address takes the rest
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, metrics.horizontalAdvance(QString(characters[column], u'W')) * 3 / 4 + padding);
    man.playerTable->setWordWrap(false);
    man.playerTable->verticalHeader()->setVisible(false);
    // The administrator's own choice of a row forgets a player who left.
    connect(man.playerTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_selectedPlayerLeft = false; });
    ::stopSpinner(man.manSpinner);
    connectAdminActions();
    connectNotificationPrefs();
    man.manTabs->setCurrentWidget(man.playersTab);
}

void LaunchController::connectNotificationPrefs()
{
    Ui::PrefsPanel &prefs = o.prefsPanel->ui;
    const yrl::NotificationSwitches switches = yrl::ProgramPreferences::notificationSwitches();
    prefs.notifyServerEnded->setChecked(switches.serverEnded);
    prefs.notifyRestartGaveUp->setChecked(switches.restartGaveUp);
    prefs.notifyAutoKick->setChecked(switches.autoKick);
    prefs.notifyFirstPlayer->setChecked(switches.firstPlayer);
    for (QCheckBox *box : {prefs.notifyServerEnded, prefs.notifyRestartGaveUp, prefs.notifyAutoKick,
                           prefs.notifyFirstPlayer}) {
        connect(box, &QCheckBox::clicked, this, [this] {
            Ui::PrefsPanel &p = o.prefsPanel->ui;
            yrl::NotificationSwitches chosen;
            chosen.serverEnded = p.notifyServerEnded->isChecked();
            chosen.restartGaveUp = p.notifyRestartGaveUp->isChecked();
            chosen.autoKick = p.notifyAutoKick->isChecked();
            chosen.firstPlayer = p.notifyFirstPlayer->isChecked();
            yrl::ProgramPreferences::setNotificationSwitches(chosen);
            if (m_notifications)
                m_notifications->setSwitches(chosen);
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
        std::fprintf(stderr, "The player history of the unsaved run stays apart: %s\n", qPrintable(store.problem()));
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
    const int answer = dialogs.alert(
        o.mainWindow, QStringLiteral("Take the player history along?"),
        QStringLiteral("The player history of \u201c%1\u201d can go with \u201c%2\u201d. The old name then begins a "
                       "history of its own.")
            .arg(QFileInfo(previousPath).fileName(), QFileInfo(path).fileName()),
        {QStringLiteral("Take It Along"), QStringLiteral("Leave It")});
    if (answer != 0)
        return;
    HistoryChartView *chart = o.managementWindow->ui.historyView;
    if (running) {
        // The run's writer moves it, in order with the samples still on their way.
        m_history->moveHistoryTo(to);
    } else if (!store.renameServer(from, to)) {
        std::fprintf(stderr, "The player history stays with the old name: %s\n", qPrintable(store.problem()));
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
                                                                    const QString &whyNoHistory,
                                                                    const QString &label, bool startsEmpty)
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
    return m_supervisor->run();
}

bool LaunchController::runInProgress() const
{
    return m_launching || m_supervisor->isBusy();
}

void LaunchController::launchGame()
{
    // Asked here, not in the launch itself: an autostart launch runs unattended and must not wait.
    o.docController->warnAboutSampleRconPassword();
    if (o.state->quitPending())
        return;
    launchGameInit();
}

void LaunchController::launchGameInit()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    if (m_supervisor->gameIsRunning())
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
        dialogs.alert(o.mainWindow, QStringLiteral("Cannot launch the server"),
                      yrl::netPortMessage(ui.netPortLabel->text()), {QStringLiteral("OK")});
        return;
    }
    m_launching = true;
    m_quitRequested = false;
    state.setPhase(ProgramState::Phase::Launching);
    o.mainController->checkServMessNow();

    // The server window offers the available maps: a discovery under way is waited for, unless the
    // maps already found are what it will find (the folder has not changed).
    DocController *doc = o.docController;
    if (doc->mapDiscoveryRunning() && !doc->availableMapsCurrent()) {
        setStatusLine(ui.statusMessage, QStringLiteral("Waiting for the list of maps..."), StatusColour::Blue);
        ProgramState::NestedLoop waiting;
        QEventLoop loop;
        QTimer check;
        connect(&check, &QTimer::timeout, &loop, [&] {
            if (!doc->mapDiscoveryListing())
                loop.quit();
        });
        connect(&state, &ProgramState::quitStarted, &loop, &QEventLoop::quit);
        check.start(50);
        if (!state.quitting())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    doc->takeMapDiscoveryResult();
    if (state.quitPending() || m_quitRequested) {
        abandonLaunch();
        return;
    }

    prepareManagementControls();

    startSpinner(ui.spinner, QStringLiteral("Waiting for the server to start"));
    setStatusLine(ui.statusMessage, QStringLiteral("Launching the server..."), StatusColour::Blue);
    ui.launchButton->setEnabled(false);

    checkBotsValue();
    if (state.quitPending()) {
        abandonLaunch();
        return;
    }
    man.manSetBotsLabel->setText(QString::number(yrl::leadingInt(ui.botsLabel->text())));
    man.disconnectButton->hide();

    applyRunningState();
    man.manQuitButton->setEnabled(true);

    const QString host = Preferences::productHost();
    m_supervisor->prepareRun(yrl::serverConsoleBanner(host));
    man.theText->setPlainText(currentRun()->consoleText());
    // The new run has no players yet; the last run's rows must not be kicked or banned.
    reloadPlayerTable();

    {
        // The window keeps painting during the pause, but takes no input. A quit ends it early.
        ProgramState::NestedLoop pausing;
        QEventLoop pause;
        QTimer::singleShot(1000, &pause, &QEventLoop::quit);
        connect(&state, &ProgramState::quitStarted, &pause, &QEventLoop::quit);
        if (!state.quitting())
            pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Asked to stop or to quit during the pause: the server is never started.
    if (state.quitPending() || m_quitRequested || !writeServerConfigFile()) {
        abandonLaunch();
        return;
    }
    std::fprintf(stderr, "LAUNCHING\n");

    yrl::LaunchParameters parameters;
    parameters.gameFolder = o.docController->gameFolderPath();
    parameters.netPort = yrl::netPortNumber(ui.netPortLabel->text());
    parameters.onlineServer = ui.isOnlineServer->checkState() == Qt::Checked;
    parameters.signOn = ui.showInYRLServerList->isChecked() && parameters.onlineServer;
    parameters.serverName = ui.serverName->text();
    parameters.servMessText = ui.servMessText->toPlainText();
    parameters.productHost = host;
    const QString document = o.docController->currentFileName;
    const QString label = !parameters.serverName.trimmed().isEmpty() ? parameters.serverName.trimmed()
                          : document.isEmpty()                        ? QStringLiteral("The server")
                                                                      : QFileInfo(document).completeBaseName();
    // An unsaved document's run is charted under a key of its own, which its first save hands over.
    m_unsavedHistoryKey = document.isEmpty()
                              ? QStringLiteral("unsaved:") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                              : QString();
    parameters.observer = prepareWatching(
        document.isEmpty() ? m_unsavedHistoryKey : yrl::HistoryStore::documentKey(document),
        document.isEmpty() ? QStringLiteral("Save the settings document to keep this run's player history with it.")
                           : QString(),
        label, true);
    const bool launched = m_supervisor->launch(parameters);
    m_launching = false;
    state.setPhase(launched ? ProgramState::Phase::Running : ProgramState::Phase::Idle);
    if (m_quitRequested) {
        state.setPhase(ProgramState::Phase::EndingRun);
        m_supervisor->requestQuit();
    }
}

void LaunchController::prepareManagementControls()
{
    Ui::ManagementWindow &man = o.managementWindow->ui;
    man.mapSelector->clear();
    man.mapSelector->addItem(QStringLiteral("select a map..."));
    const QString available = o.mainWindow->ui.availableMapList->text();
    if (!available.isEmpty())
        man.mapSelector->addItems(available.split(u' '));
    man.mapSelectorButton->setEnabled(false);
    // A disconnect of the last session left these off.
    for (QPushButton *button : {man.kickButton, man.banButton, man.changeBotsButton, man.rconSendButton})
        button->setEnabled(true);
}

void LaunchController::connectToServer()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    ProgramState &state = *o.state;
    if (m_supervisor->gameIsRunning() || runInProgress() || state.phase() != ProgramState::Phase::Idle) {
        dialogs.beep();
        return;
    }
    // The host and port of the last session are remembered; the password only ever lives in the document.
    QSettings store;
    RemoteServerRequest proposal;
    proposal.host = store.value(QStringLiteral("remoteHost")).toString();
    proposal.port = store.contains(QStringLiteral("remotePort")) ? store.value(QStringLiteral("remotePort")).toInt()
                                                                 : yrl::netPortNumber(ui.netPortLabel->text());
    if (proposal.port <= 0 || proposal.port > 65535)
        proposal.port = 12203;
    proposal.password = ui.setRconPass->text();
    // A failed attempt brings the dialog back with what was typed, until a connection or Cancel.
    for (;;) {
        if (tryToConnect(proposal))
            return;
    }
}

bool LaunchController::tryToConnect(RemoteServerRequest &proposal)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    Ui::ManagementWindow &man = o.managementWindow->ui;
    Dialogs &dialogs = Dialogs::instance();
    ProgramState &state = *o.state;
    const std::optional<RemoteServerRequest> answer = dialogs.askRemoteServer(o.mainWindow, proposal);
    if (!answer || state.quitPending() || state.phase() != ProgramState::Phase::Idle || runInProgress())
        return true;
    proposal = *answer;
    const std::optional<yrl::RemoteServer> server = yrl::RemoteServer::fromParts(answer->host, answer->port);
    const QString passwordProblem = yrl::rcon::passwordProblem(answer->password);
    if (!server || !passwordProblem.isEmpty()) {
        dialogs.beep();
        dialogs.alert(o.mainWindow, QStringLiteral("Cannot connect to the server"),
                      !server ? QStringLiteral("Give the host as a name or an address, without blanks.")
                              : passwordProblem,
                      {QStringLiteral("OK")});
        return state.quitPending();
    }
    QSettings store;
    store.setValue(QStringLiteral("remoteHost"), server->host);
    store.setValue(QStringLiteral("remotePort"), server->port);

    m_launching = true;
    m_quitRequested = false;
    state.setPhase(ProgramState::Phase::Launching);
    startSpinner(ui.spinner, QStringLiteral("Waiting for the remote server's first answer"));
    setStatusLine(ui.statusMessage, QStringLiteral("Connecting to %1...").arg(server->label()), StatusColour::Blue);
    ui.launchButton->setEnabled(false);
    ui.connectMenuItem->setEnabled(false);
    // From here on this is a remote session: closing a window or quitting asks nothing of a server here.
    m_remote = server;
    const std::optional<yrl::RconProbeResult> probe = probeWhileWaiting(*server, answer->password);
    if (!probe || state.quitPending() || m_quitRequested) {
        m_remote.reset();
        abandonLaunch();
        return true;
    }
    if (probe->outcome == yrl::RconProbeResult::Cancelled) {
        m_remote.reset();
        abandonLaunch();
        setStatusLine(ui.statusMessage, QStringLiteral("Not connected."), StatusColour::Black);
        return state.quitPending();
    }
    if (probe->outcome != yrl::RconProbeResult::Connected) {
        m_remote.reset();
        abandonLaunch();
        // The line speaks of the connection tried, not of a local server nobody asked about.
        setStatusLine(ui.statusMessage, QStringLiteral("Could not connect to %1.").arg(server->label()),
                      StatusColour::Red);
        dialogs.beep();
        dialogs.alert(o.mainWindow, QStringLiteral("Cannot connect to the server"),
                      server->label() + QStringLiteral(": ") + probe->message(), {QStringLiteral("OK")});
        return state.quitPending();
    }

    o.mainController->checkServMessNow();
    prepareManagementControls();
    // Nothing of an earlier session: the server elsewhere has its own bots, and a chat line typed for
    // another server is not sent to this one.
    man.manSetBotsLabel->clear();
    man.rconCommandText->clear();
    man.noOfPlayers->setText(QStringLiteral("Waiting for the first status answer..."));
    man.manCurrentMap->setText(QStringLiteral("Waiting for the first status answer..."));
    applyRunningState();
    man.manQuitButton->setEnabled(true);
    man.disconnectButton->show();
    m_supervisor->prepareRun(QStringLiteral("Connected to %1 over its remote console. Commands and answers "
                                            "travel as clear text.\n")
                                 .arg(server->label()));
    man.theText->setPlainText(currentRun()->consoleText());
    reloadPlayerTable();

    yrl::LaunchParameters parameters;
    parameters.serverName = probe->hostName.isEmpty() ? server->label()
                                                      : QStringLiteral("%1 (%2)").arg(probe->hostName, server->label());
    parameters.remoteLabel = server->label();
    parameters.servMessText = ui.servMessText->toPlainText();
    parameters.productHost = Preferences::productHost();
    parameters.observer = prepareWatching(server->label(), QString(), parameters.serverName, false);
    // The session talks to the address that answered.
    yrl::RemoteServer answered = *server;
    answered.address = probe->address;
    const bool connected = m_supervisor->connectRemote(
        std::make_shared<yrl::RconLink>(answered, answer->password, probe->marked), parameters);
    m_launching = false;
    if (!connected) {
        m_remote.reset();
        abandonLaunch();
        return true;
    }
    state.setPhase(ProgramState::Phase::Running);
    return true;
}

std::optional<yrl::RconProbeResult> LaunchController::probeWhileWaiting(const yrl::RemoteServer &server,
                                                                        const QString &password)
{
    // Shared with the worker, which may outlive this call when the program quits meanwhile.
    struct Probe {
        std::atomic<bool> done{false};
        std::atomic<bool> cancel{false};
        yrl::RconProbeResult result;
    };
    const auto probe = std::make_shared<Probe>();
    std::thread([probe, server, password] {
        probe->result = yrl::probeRemoteServer(server, password, 3000, &probe->cancel);
        probe->done.store(true);
    }).detach();

    ProgramState &state = *o.state;
    ProgramState::NestedLoop waiting;
    // The first contact takes a few seconds at most; the administrator may end it sooner.
    QProgressDialog progress(QStringLiteral("Connecting to %1...").arg(server.label()), QStringLiteral("Cancel"), 0, 0,
                             o.mainWindow);
    progress.setObjectName(QStringLiteral("connectProgress"));
    progress.setWindowTitle(QStringLiteral("Connect to a Server"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    // Shown at once: while it is up, the main window takes no input that could start something else.
    progress.show();
    QEventLoop loop;
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (probe->done.load())
            loop.quit();
    });
    connect(&progress, &QProgressDialog::canceled, &loop, &QEventLoop::quit);
    connect(&state, &ProgramState::quitStarted, &loop, &QEventLoop::quit);
    check.start(50);
    if (!state.quitting())
        loop.exec();
    progress.hide();
    if (!probe->done.load()) {
        // Cancelled, or the program is leaving: the worker sees this within a moment and ends.
        probe->cancel.store(true);
        if (state.quitting())
            return std::nullopt;
        yrl::RconProbeResult cancelled;
        cancelled.outcome = yrl::RconProbeResult::Cancelled;
        return cancelled;
    }
    return probe->result;
}

void LaunchController::disconnectFromServer()
{
    if (!m_remote || !m_supervisor->isBusy())
        return;
    o.state->setPhase(ProgramState::Phase::EndingRun);
    // The session is ending: nothing more may be sent to the server meanwhile.
    Ui::ManagementWindow &man = o.managementWindow->ui;
    for (QPushButton *button : {man.disconnectButton, man.kickButton, man.banButton, man.manQuitButton,
                                man.mapSelectorButton, man.changeBotsButton, man.rconSendButton})
        button->setEnabled(false);
    m_supervisor->disconnectRemote();
}

void LaunchController::abandonLaunch()
{
    applyIdleState();
    ::stopSpinner(o.mainWindow->ui.spinner);
    m_launching = false;
    o.state->setPhase(ProgramState::Phase::Idle);
    // What waited for the end of this run goes on now: there will be none.
    const auto waiting = std::exchange(m_afterRun, {});
    for (const auto &then : waiting)
        then();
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

void LaunchController::checkBotsValue()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    QString bots = ui.botsLabel->text();
    const bool zeroed = yrl::LiveAdmin::checkBotsValue(bots, yrl::leadingInt(ui.maxPlayersLabel->text()),
                                                       zeroBotsQuestion(o.mainWindow));
    if (bots != ui.botsLabel->text())
        ui.botsLabel->setText(bots);
    if (zeroed)
        o.managementWindow->ui.manSetBotsLabel->setText(bots);
}

void LaunchController::rconCommand()
{
    m_supervisor->rconCommand(o.managementWindow->ui.rconCommandText->text());
}

void LaunchController::quitGame()
{
    if (!m_supervisor->gameIsRunning() && !m_supervisor->isBusy())
        return;
    if (m_remote) {
        // A server elsewhere goes down for everybody on it: only ever on an explicit answer.
        Dialogs &dialogs = Dialogs::instance();
        dialogs.beep();
        const int answer = dialogs.alert(
            o.managementWindow, QStringLiteral("Quit the server?"),
            QStringLiteral("The server at %1 stops for everybody on it, and it cannot be started from here. "
                           "Disconnect instead to leave it running.")
                .arg(m_remote->label()),
            {QStringLiteral("Cancel"), QStringLiteral("Quit Server")});
        if (answer != 1 || !m_supervisor->isBusy() || !m_remote)
            return;
        o.state->setPhase(ProgramState::Phase::EndingRun);
        m_supervisor->requestQuit();
        return;
    }
    // The run may have ended by itself while the players-connected question was open.
    if (m_supervisor->quitGame() && m_supervisor->isBusy())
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
    return dialogs.alert(parent, QStringLiteral("The server is running"),
                         QStringLiteral("Closing this window stops the server. Do you want to stop it?"),
                         {QStringLiteral("Cancel"), QStringLiteral("Stop the server")})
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
    } else if (m_remote) {
        // Leaving the program ends the session, never the server elsewhere.
        disconnectFromServer();
    } else {
        o.state->setPhase(ProgramState::Phase::EndingRun);
        m_supervisor->requestQuit();
    }
}

void LaunchController::onRunFinished()
{
    m_remote.reset();
    Ui::ManagementWindow &man = o.managementWindow->ui;
    man.disconnectButton->hide();
    man.disconnectButton->setEnabled(true);
    o.state->setPhase(ProgramState::Phase::Idle);
    emit runEnded();
    const auto waiting = std::exchange(m_afterRun, {});
    for (const auto &then : waiting)
        then();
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
    // The console needs a fixed-pitch font to keep the status columns straight. Looked up on first use,
    // since finding it costs a start-up that may never launch a server.
    QPlainTextEdit *console = o.managementWindow->ui.theText;
    if (console->font().styleHint() != QFont::TypeWriter) {
        QFont fixed(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        console->setFont(fixed);
    }
    o.managementWindow->show();
    o.managementWindow->raise();
    o.managementWindow->activateWindow();
    o.mainWindow->hide();
}

void LaunchController::hideManagementWindowNow()
{
    o.mainWindow->show();
    o.mainWindow->raise();
    Ui::ManagementWindow &man = o.managementWindow->ui;
    man.noOfPlayers->setText(QStringLiteral("Please wait while the game starts..."));
    man.manCurrentMap->setText(QStringLiteral("Please wait while the game starts..."));
    o.managementWindow->hide();
}

// --- The engine's questions and changes, carried out on the main thread ---

void LaunchController::onMainThread(const std::function<void()> &work)
{
    if (QThread::currentThread() == thread())
        work();
    else
        QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

yrl::RunOptions LaunchController::options()
{
    yrl::RunOptions options;
    onMainThread([&] {
        Ui::MainWindow &ui = o.mainWindow->ui;
        options.servMessEnabled = ui.enableServMess->isChecked();
        options.leadMessEnabled = ui.leadMessEnabled->isChecked();
        options.autoKickEnabled = ui.enableAutoKick->checkState() == Qt::Checked;
        options.servMessTime = yrl::leadingInt(ui.servMessTime->text());
        options.servMessWait = yrl::leadingInt(ui.servMessWait->text());
        options.signOnEnabled = ui.showInYRLServerList->isChecked() && ui.isOnlineServer->isChecked();
    });
    return options;
}

QString LaunchController::bannedListString()
{
    QString text;
    onMainThread([&] { text = o.docController->banListArray.join(u' '); });
    return text;
}

void LaunchController::setStatusMessage(const QString &text)
{
    onMainThread([=, this] {
        // Red only for a problem: a server that ended because its administrator asked is no news.
        const std::shared_ptr<yrl::ServerRun> run = currentRun();
        const bool asked = run && (run->weHaveToQuit() || run->weHaveToDisconnect());
        const bool good = text == QLatin1String("The server is running.") || text.startsWith(QLatin1String("Connected to "))
                          || (asked && (text == QLatin1String("The server is not running.") || text == QLatin1String("Not connected.")));
        setStatusLine(o.mainWindow->ui.statusMessage, text, good ? StatusColour::Black : StatusColour::Red);
    });
}

void LaunchController::stopSpinner()
{
    onMainThread([this] { ::stopSpinner(o.mainWindow->ui.spinner); });
}

void LaunchController::applyIdleState()
{
    onMainThread([this] {
        // Called by the engine when its run ends, and by a launch that stopped early.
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
        setStatusLine(ui.statusMessage, QStringLiteral("The server is not running."), StatusColour::Red);
    });
}

void LaunchController::setManServerName(const QString &name)
{
    onMainThread([=, this] { o.managementWindow->ui.manServerName->setText(name); });
}

void LaunchController::setManServerStatus(const QString &text, yrl::StatusColour colour)
{
    onMainThread([=, this] {
        setStatusLine(o.managementWindow->ui.manServerStatus, text, static_cast<StatusColour>(colour));
    });
}

void LaunchController::setManSpinner(bool turning)
{
    onMainThread([=, this] {
        QProgressBar *spinner = o.managementWindow->ui.manSpinner;
        turning ? startSpinner(spinner, QStringLiteral("Waiting for the server to answer")) : ::stopSpinner(spinner);
    });
}

void LaunchController::setManQuitButtonEnabled(bool enabled)
{
    onMainThread([=, this] { o.managementWindow->ui.manQuitButton->setEnabled(enabled); });
}

void LaunchController::setCurrentServMess(const QString &text)
{
    onMainThread([=, this] { o.managementWindow->ui.currentServMess->setText(text); });
}

void LaunchController::setCurrentMap(const QString &map)
{
    onMainThread([=, this] { o.managementWindow->ui.manCurrentMap->setText(map); });
}

void LaunchController::setPlayerCountText(const QString &text)
{
    onMainThread([=, this] { o.managementWindow->ui.noOfPlayers->setText(text); });
}

void LaunchController::reloadPlayerTable()
{
    onMainThread([this] {
        // The selection stays with the player (client number and name) wherever the new list puts
        // them; the row alone could name someone else after the reorder.
        QTableView *table = o.managementWindow->ui.playerTable;
        const int row = selectedPlayerRow();
        std::optional<yrl::PlayerEntry> chosen;
        if (row >= 0 && row < m_playerModel->players().size())
            chosen = m_playerModel->players().at(row);
        const auto run = currentRun();
        m_playerModel->setPlayers(run ? run->playerArray() : QList<yrl::PlayerEntry>());
        if (!chosen)
            return;
        const QList<yrl::PlayerEntry> &players = m_playerModel->players();
        for (int i = 0; i < players.size(); ++i) {
            if (players[i][0].trimmed() == (*chosen)[0].trimmed() && players[i][3] == (*chosen)[3]) {
                table->selectRow(i);
                m_selectedPlayerLeft = false;
                return;
            }
        }
        table->clearSelection();
        m_selectedPlayerLeft = true;
    });
}

void LaunchController::showManagementWindow()
{
    onMainThread([this] { showManagementWindowNow(); });
}

void LaunchController::hideManagementWindow()
{
    onMainThread([this] { hideManagementWindowNow(); });
}

void LaunchController::consoleChanged(const QString &text, bool replaceAll)
{
    onMainThread([=, this] {
        QPlainTextEdit *view = o.managementWindow->ui.theText;
        QScrollBar *bar = view->verticalScrollBar();
        // Follow the end unless the administrator has scrolled back to read.
        const bool following = bar->value() >= bar->maximum() - 2;
        if (replaceAll) {
            view->setPlainText(text);
        } else {
            QTextCursor end(view->document());
            end.movePosition(QTextCursor::End);
            end.insertText(text);
        }
        if (following || replaceAll)
            bar->setValue(bar->maximum());
    });
}

bool LaunchController::confirmQuitWithPlayers()
{
    bool confirmed = false;
    onMainThread([&] {
        Dialogs &dialogs = Dialogs::instance();
        dialogs.beep();
        confirmed = dialogs.alert(o.managementWindow, QStringLiteral("There are players connected"),
                                  QStringLiteral("Are you sure you want to kill the server?"),
                                  {QStringLiteral("Cancel"), QStringLiteral("OK")})
                    == 1;
    });
    return confirmed;
}

void LaunchController::reloadBanList()
{
    // Nothing to do: every ban of the run went into the document's list as it was confirmed.
}

void LaunchController::updateApplicationBadge(int count)
{
    onMainThread([=, this] { o.mainController->updateApplicationBadge(count); });
}
