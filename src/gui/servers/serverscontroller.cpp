/*
 * Keeps a list of game servers, polls their public status and opens remote-console sessions with
 * the ones picked, showing each as a table row. The "host:port" key ties together the kept list,
 * the watch, the sessions and the model. setWatchTiming has to come before ensureStarted, which
 * builds the window, the watch and the history writer once. Poll results reach the table through
 * report, session states through showSessionState, and the program's own run through showRunHere.
 * A listed server's history has one feeder at a time: the watch gives it up when a session starts
 * and takes it back when the session ends.
 */
#include "serverscontroller.h"

#include "administeredserver.h"
#include "aids/dialogs.h"
#include "aids/logging.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "curvedelegate.h"
#include "document/fieldrules.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "history/historystore.h"
#include "history/historywriter.h"
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"
#include "program/passwordstore.h"
#include "run/session.h"
#include "run/statuswatch.h"
#include "server/historychartview.h"
#include "server/launchcontroller.h"
#include "servertablemodel.h"
#include "serverswindow.h"
#include "settings/doccontroller.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QTimer>

#include <thread>

namespace {

// The row of this program's own run; no "host:port" can look like it.
const QString kHereKey = QStringLiteral("(this program)");
// Both curveFrom and the empty rows make lists of this length, so the last index, 23, stands for
// the current hour.
constexpr int kCurveHours = 24;
// How long the end of the sessions may take at the program's end before it is forced.
constexpr int kSessionEndMs = 10000;

int botsOf(const QList<yrl::PlayerEntry> &players)
{
    // The second field of a player entry marks a bot by the exact text "bot"; whoever has
    // something else there counts as a human.
    return int(std::count_if(players.begin(), players.end(),
                             [](const yrl::PlayerEntry &entry) { return entry[1] == QLatin1String("bot"); }));
}

// The most humans of each of the last 24 whole hours, oldest first.
QList<int> curveFrom(const QList<yrl::SampleStretch> &stretches, qint64 fromMs)
{
    // Hours without a sample keep -1, which the curve's drawing shows as a gap; a 0 would claim
    // that the server was known to be empty.
    QList<int> curve(kCurveHours, -1);
    for (const yrl::SampleStretch &stretch : stretches) {
        // A stretch that begins 90 minutes after fromMs falls into index 1. Several stretches of
        // the same hour leave the greatest of their maxima there, and an index outside 0 to 23 is
        // dropped before it can reach past the list.
        const qint64 hour = (stretch.firstMs - fromMs) / yrl::HistoryStore::kHourMs;
        if (hour >= 0 && hour < kCurveHours)
            curve[hour] = std::max(curve[hour], stretch.humansMax);
    }
    return curve;
}

} // namespace

ServersController::ServersController(QObject *parent)
    : QObject(parent)
    , m_model(new ServerTableModel(this))
{
}

// The order matters: endSessions still reads the geometry of m_window, so the window is deleted
// last, and the watch goes before the history it reports into.
ServersController::~ServersController()
{
    endSessions();
    // The history reader is short; it must not outlive the program's libraries.
    if (m_curveReader.joinable())
        m_curveReader.join();
    // Nothing more is reported once the watch is gone; the history writes what it was given.
    m_watch.reset();
    m_history.reset();
    // The window was made without a parent, so nothing else deletes it. It is still null, and the
    // delete does nothing, when ensureStarted was not called.
    delete m_window;
}

// To be called once: another call would add a second set of connections, and one menu click would
// then run showServers twice.
void ServersController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    connect(o.mainWindow->ui.serversMenuItem, &QAction::triggered, this, &ServersController::showServers);
    connect(o.launchController, &LaunchController::stateShown, this, &ServersController::showRunHere);
    connect(o.launchController, &LaunchController::notificationSwitchesChanged, this,
            [this](const yrl::NotificationSwitches &switches) {
                // Reaches the notifications that observerFor registered, so a changed switch takes
                // effect without starting the watch or a session again.
                for (const auto &notifications : std::as_const(m_notifications))
                    notifications->setSwitches(switches);
            });
}

// Takes effect only before ensureStarted, which copies both figures into the watch's timing when
// it creates it.
void ServersController::setWatchTiming(int intervalMs, int answerTimeoutMs)
{
    m_intervalMs = intervalMs;
    m_answerTimeoutMs = answerTimeoutMs;
}

// Builds everything on first use; later calls return at once. Until then m_window, m_watch,
// m_passwords and m_history are null, so the methods that can run earlier check for that or call
// this one first.
void ServersController::ensureStarted()
{
    if (m_started)
        return;
    // Set before the work below, because showRunHere returns without doing anything while it is
    // false.
    m_started = true;
    m_window = new ServersWindow();
    Ui::ServersWindow &ui = m_window->ui;
    ui.serversTable->setModel(m_model);
    ui.serversTable->setItemDelegateForColumn(ServerTableModel::CurveColumn, new CurveDelegate(m_window));
    ui.serversTable->verticalHeader()->setVisible(false);
    ui.serversTable->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics(ui.serversTable->font());
    const int widths[] = {26, 22, 16, 18, 17, 17}; // in characters; the curve takes the rest
    for (int column = 0; column < 6; ++column)
        ui.serversTable->horizontalHeader()->resizeSection(column, metrics.averageCharWidth() * widths[column]);
    ui.serversNote->hide();
    connect(ui.addServerAction, &QAction::triggered, this, &ServersController::addServer);
    connect(ui.removeServerAction, &QAction::triggered, this, &ServersController::removeServers);
    connect(ui.connectServerAction, &QAction::triggered, this, &ServersController::connectServers);
    connect(ui.disconnectServerAction, &QAction::triggered, this, &ServersController::disconnectServers);
    connect(ui.openManagementAction, &QAction::triggered, this, &ServersController::openManagement);
    connect(ui.messageServersAction, &QAction::triggered, this, &ServersController::messageServers);
    connect(ui.showHistoryAction, &QAction::triggered, this, &ServersController::showHistory);
    connect(ui.addLocalServicesAction, &QAction::triggered, this, &ServersController::addLocalServices);
    connect(ui.serversTable, &QAbstractItemView::doubleClicked, this, &ServersController::openManagement);
    connect(m_window, &ServersWindow::shownChanged, m_model, &ServerTableModel::setAging);
    const QByteArray frame = yrl::ProgramPreferences::serversWindowFrame();
    if (!frame.isEmpty())
        m_window->restoreGeometry(frame);

    // The watch, the password store and the history writer have to exist before the list is read
    // further down: watch() does nothing without m_watch, and observerFor leaves the history out
    // without m_history.
    yrl::StatusWatch::Timing timing;
    timing.intervalMs = m_intervalMs;
    timing.answerTimeoutMs = m_answerTimeoutMs;
    m_watch = std::make_unique<yrl::StatusWatch>(timing);
    connect(m_watch.get(), &yrl::StatusWatch::reported, this, &ServersController::report);
    m_passwords = std::make_unique<yrl::PasswordStore>();
    m_notifier = std::make_unique<yrl::DesktopNotifier>();
    // One writer keeps the history of every watched server, on one thread.
    m_history = std::make_shared<yrl::HistoryWriter>(yrl::HistoryStore::defaultPath(), kHereKey);
    connect(m_history.get(), &yrl::HistoryWriter::warning, this, &ServersController::note);

    m_servers = yrl::ProgramPreferences::servers();
    QList<ServerRow> rows;
    for (const yrl::KeptServer &server : std::as_const(m_servers)) {
        rows.append(rowOf(server));
        watch(server, true);
    }
    m_model->appendRows(rows);
    QStringList keys;
    for (const yrl::KeptServer &server : std::as_const(m_servers))
        keys.append(server.label());
    // The rows are in the model by now, which the reader's results need: they are applied with
    // change() on existing keys.
    loadCurves(keys);
    // A run that began before the window existed has no row yet, since its earlier state changes
    // were passed over while m_started was false.
    showRunHere();
    // Services of this host that the list does not have yet come in by themselves, quietly; their
    // curves are read as they come in.
    QStringList unused;
    // The same list takes both the known and the unreadable names, as neither is shown here;
    // addLocalServices is the variant that reports them.
    addServicesOfThisHost(unused, unused);
}

void ServersController::showServers()
{
    ensureStarted();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Shows one line of text in the window, replacing the one before; an empty text hides the line.
// Without a window the text is dropped.
void ServersController::note(const QString &text)
{
    if (!m_window)
        return;
    m_window->ui.serversNote->setText(text);
    m_window->ui.serversNote->setVisible(!text.isEmpty());
}

void ServersController::addRow(const yrl::KeptServer &server)
{
    m_model->setRow(rowOf(server));
}

// A fresh row claims nothing: it is in the state Asking, and its 24 unknown hours are filled by
// loadCurves from the database and by report from new answers. The full length matters, since
// loadCurves takes the last entry for the current hour.
ServerRow ServersController::rowOf(const yrl::KeptServer &server)
{
    ServerRow row;
    row.key = server.label();
    row.name = server.name;
    row.address = server.label();
    row.kind = ServerRow::Kind::Watched;
    row.state = ServerRow::State::Asking;
    row.curve = QList<int>(kCurveHours, -1);
    return row;
}

// Bundles what listens to a server's polls: the history, when there is one, and the desktop
// notifications. It is called anew whenever the feeding side changes, by watch() for the watch and
// by connectWith for a session.
std::shared_ptr<yrl::RunObserver> ServersController::observerFor(const yrl::KeptServer &server)
{
    auto observers = std::make_shared<yrl::RunObserverList>();
    if (m_history)
        observers->add(m_history->observerFor(server.label()));
    auto notifications = std::make_shared<yrl::RunNotifications>(m_notifier.get(), server.name, false,
                                                                 yrl::ProgramPreferences::notificationSwitches());
    // Replaces the server's earlier entry, so that changes of the notification switches reach the
    // observer now in use.
    m_notifications.insert(server.label(), notifications);
    observers->add(notifications);
    return observers;
}

// Starts watching a server, or is called again for the same key to hand its history over: true
// gives the watch an observer, false a null one. Feeding from both the watch and a session would
// report the same players twice. A host or port that fromParts rejects leaves the server
// unwatched, without a message.
void ServersController::watch(const yrl::KeptServer &server, bool feedHistory)
{
    const std::optional<yrl::RemoteServer> remote = yrl::RemoteServer::fromParts(server.host, server.port);
    if (!remote || !m_watch)
        return;
    // While a session administers the server, its own polls keep the history and tell the
    // notifications; the watch then only times the answers.
    m_watch->watch(server.label(), *remote, feedHistory ? observerFor(server) : nullptr);
}

void ServersController::saveList()
{
    yrl::ProgramPreferences::setServers(m_servers);
}

// Finds a list entry by its "host:port", or returns null. The pointer goes into m_servers and may
// dangle once the list changes, so code that waits for an answer keeps the key or a copy and looks
// again.
const yrl::KeptServer *ServersController::kept(const QString &key) const
{
    for (const yrl::KeptServer &server : m_servers)
        if (server.label() == key)
            return &server;
    return nullptr;
}

// Takes one result of the watch into its row. For a row under a session, the session's own polls
// own the map and the player counts, and an answer here adds the answer time, the round trip and
// the maximum.
void ServersController::report(const yrl::WatchReport &report)
{
    m_model->change(report.key, [&](ServerRow &row) {
        const yrl::ServerStatus &status = report.status;
        const bool session = row.kind == ServerRow::Kind::Administered;
        switch (status.outcome) {
        case yrl::ServerStatus::Answered:
            row.lastAnswerMs = report.timeMs;
            row.roundTripMs = status.roundTripMs;
            row.problem.clear();
            // When the session has lost contact but the public status still answers, these figures
            // are the fresher ones and are taken.
            if (!session || row.state == ServerRow::State::NotAnswering) {
                row.map = status.map;
                row.humans = int(status.humanNames.size());
                row.bots = status.bots;
            }
            row.maxPlayers = status.maxPlayers;
            // An answer to the public status does not prove that the remote console works, so the
            // state of a session's row is left to showSessionState.
            if (!session)
                row.state = ServerRow::State::Watched;
            // Under a session this is the count showSessionState last wrote, so the curve goes on
            // growing while the session runs.
            row.addToCurve(row.humans, QDateTime::currentMSecsSinceEpoch());
            break;
        case yrl::ServerStatus::HostNotFound:
            row.state = ServerRow::State::Unreachable;
            row.problem = status.message();
            break;
        case yrl::ServerStatus::NothingListens:
            // The host is there and says so at once: the server on it is down.
            row.state = ServerRow::State::NotAnswering;
            row.problem = status.message();
            break;
        case yrl::ServerStatus::NoAnswer:
            // One lost answer is no news; a server that misses again is shown as it is.
            if (report.missed >= 2 || row.lastAnswerMs == 0)
                row.state = ServerRow::State::NotAnswering;
            // The reason is stored from the first miss on. A server that answered before keeps its
            // state for that one miss, and changes to NotAnswering when report.missed reaches 2.
            row.problem = status.message();
            break;
        }
        if (AdministeredServer *administered = m_administered.value(report.key))
            administered->setMaxPlayers(status.maxPlayers);
    });
}

// Mirrors the open document's run into its own row and removes the row when the run is over. It
// runs on the launch controller's stateShown signal and once from ensureStarted.
void ServersController::showRunHere()
{
    LaunchController *launch = o.launchController;
    if (!launch || !m_started)
        return;
    const yrl::SessionState &state = launch->session()->state();
    const bool active = state.phase != yrl::SessionPhase::Idle && state.phase != yrl::SessionPhase::Ended;
    // A server of the list that the open document's session administers: that session keeps its
    // history, so the watch only times its answers meanwhile.
    const QString administeredThere = active && launch->isRemoteSession() ? launch->remoteLabel() : QString();
    // Entered only when the administered address changes, as this method runs on many state
    // changes. The server left behind gets its history observer back, and the new one gives its
    // own up. When the run ends the address becomes empty, which returns the former server to
    // plain watching.
    if (administeredThere != m_administeredByRun) {
        if (const yrl::KeptServer *server = kept(m_administeredByRun))
            watch(*server, true);
        m_administeredByRun = administeredThere;
        if (const yrl::KeptServer *server = kept(m_administeredByRun))
            watch(*server, false);
    }
    if (!active) {
        m_model->removeRow(kHereKey);
        // Forgotten with the row, so that the next run's players are not compared with those of
        // this one.
        m_herePlayers.clear();
        return;
    }
    const ServerRow *was = m_model->row(kHereKey);
    // Starting from the existing row carries over what is not set again below: the address, the
    // maximum, the time of the last answer and the curve.
    ServerRow row = was ? *was : ServerRow();
    if (!was) {
        // Where the run listens and its maximum stay as they were at its start.
        const ServerSettings settings = o.docController->currentSettings();
        row.key = kHereKey;
        row.kind = ServerRow::Kind::Here;
        row.address = launch->isRemoteSession()
                          ? launch->remoteLabel()
                          : QStringLiteral("127.0.0.1:%1").arg(yrl::netPortNumber(settings.netPortLabel));
        row.maxPlayers = yrl::leadingInt(settings.maxPlayersLabel);
        row.curve = QList<int>(kCurveHours, -1);
    }
    const QString document = o.docController->currentFileName;
    // The name the server itself gives comes first, then the document's file name without folder
    // and suffix, then a general text for a document not yet saved.
    row.name = !state.serverName.isEmpty() ? state.serverName
               : document.isEmpty()        ? tr("This program's server")
                                           : QFileInfo(document).completeBaseName();
    row.map = state.currentMap;
    // Only a new status answer is an answer: the state also changes while a request is on its way.
    if (!state.playerCountText.isEmpty() && (state.players != m_herePlayers || row.lastAnswerMs == 0)) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        row.bots = botsOf(state.players);
        // The list holds humans and bots together: 9 entries with 3 bots make 6 humans.
        row.humans = int(state.players.size()) - row.bots;
        row.lastAnswerMs = now;
        row.addToCurve(row.humans, now);
    }
    m_herePlayers = state.players;
    const bool answering = state.statusKind != yrl::StatusKind::NotAnswering;
    const bool starting = state.phase == yrl::SessionPhase::Preparing || state.phase == yrl::SessionPhase::Starting;
    // Starting is tested first, so a server still coming up is not shown as failing to answer. The
    // remote and the local run differ only in the name of the state: Connecting or Starting,
    // Administered or RunningHere.
    row.state = starting     ? (launch->isRemoteSession() ? ServerRow::State::Connecting : ServerRow::State::Starting)
                : !answering ? ServerRow::State::NotAnswering
                : launch->isRemoteSession() ? ServerRow::State::Administered
                                            : ServerRow::State::RunningHere;
    row.problem = answering ? QString() : state.status;
    m_model->setRow(row, 0);
}

// Reads the last day's curves of the given servers on a worker thread and puts them into their
// rows later. Calls made while a reader is at work only queue their keys; the finished reader
// calls this again with an empty list to start on them.
void ServersController::loadCurves(const QStringList &keys)
{
    m_curvesWanted.append(keys);
    // One reader at a time; what is asked for meanwhile waits for it, so the program's end has only one
    // to wait for.
    if (m_curveReader.joinable() || m_curvesWanted.isEmpty())
        return;
    // Empties the queue in the same step, so keys asked for from now on belong to the next reader.
    const QStringList wanted = std::exchange(m_curvesWanted, {});
    const QString database = yrl::HistoryStore::defaultPath();
    const std::weak_ptr<void> alive = m_alive;
    // Reading a day of many servers is a few database rows each, but never on the window's thread.
    m_curveReader = std::thread([this, alive, database, wanted] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 hour = now / yrl::HistoryStore::kHourMs;
        // Counts 23 hours back from the current one, which makes 24 with it. If the current hour
        // is number 1000, the curve begins with hour 977, and index 23 is hour 1000.
        const qint64 from = (hour - (kCurveHours - 1)) * yrl::HistoryStore::kHourMs;
        QHash<QString, QList<int>> curves;
        {
            yrl::HistoryStore store(database);
            // A database that does not open leaves the result empty: the rows keep their curves,
            // and the block below still runs to release the reader.
            if (store.open(false)) {
                for (const QString &key : wanted)
                    curves.insert(key, curveFrom(store.sampleStretches(key, from, now + 1, yrl::HistoryStore::kHourMs,
                                                                       yrl::HistoryStore::kHourMs),
                                                 from));
            }
        }
        // The rows belong to the window's thread, so the result is queued to the application
        // object. That object may outlive this controller, which is why the weak pointer is tested
        // before anything of the controller is touched.
        QMetaObject::invokeMethod(
            qApp,
            [this, alive, curves, hour] {
                if (!alive.lock())
                    return;
                // The worker has nothing left to do but return, so this hardly waits. Without the
                // join the thread would stay joinable, and loadCurves would start no further
                // reader.
                m_curveReader.join();
                for (auto it = curves.begin(); it != curves.end(); ++it)
                    m_model->change(it.key(), [&](ServerRow &row) {
                        // What arrived meanwhile stays: the newer figure of the same hour wins.
                        const int meanwhile = row.curveHour == hour && !row.curve.isEmpty() ? row.curve.last() : -1;
                        row.curve = it.value();
                        row.curveHour = hour;
                        // The database may lag behind the answers of the current hour: a stored 5
                        // and a live 7 give 7. The -1 of a row without such a figure loses against
                        // any known count.
                        row.curve.last() = std::max(row.curve.last(), meanwhile);
                    });
                // Starts the next reader if keys were queued meanwhile; otherwise it returns at
                // once.
                loadCurves({});
            },
            Qt::QueuedConnection);
    });
}

// The keys are a copy, so callers can remove rows or open dialogs while they go through them. The
// result is empty before the window exists.
QStringList ServersController::selectedKeys() const
{
    QStringList keys;
    if (!m_window)
        return keys;
    const QModelIndexList rows = m_window->ui.serversTable->selectionModel()->selectedRows();
    for (const QModelIndex &index : rows)
        keys.append(index.data(ServerTableModel::KeyRole).toString());
    // In the table's order, whatever order they were picked in.
    std::sort(keys.begin(), keys.end(),
              [this](const QString &a, const QString &b) { return m_model->rowOf(a) < m_model->rowOf(b); });
    return keys;
}

// Selects the rows of the given keys in place of the present selection; keys without a row are
// passed over.
void ServersController::select(const QStringList &keys)
{
    ensureStarted();
    QItemSelectionModel *selection = m_window->ui.serversTable->selectionModel();
    selection->clearSelection();
    for (const QString &key : keys) {
        const int row = m_model->rowOf(key);
        if (row >= 0)
            selection->select(m_model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Asks until the entry is acceptable or the dialog is cancelled, then lists, saves and watches the
// server. Storing the password comes last and does not hold up the rest.
void ServersController::addServer()
{
    ensureStarted();
    Dialogs &dialogs = Dialogs::instance();
    ServerToAdd proposal;
    proposal.port = 12203;
    for (;;) {
        const std::optional<ServerToAdd> answer = dialogs.askServerToAdd(m_window, proposal);
        if (!answer)
            return;
        // The next round of the dialog opens with what was typed, so a mistake costs only its
        // correction.
        proposal = *answer;
        const std::optional<yrl::RemoteServer> server = yrl::RemoteServer::fromParts(answer->host, answer->port);
        QString problem;
        if (!server)
            problem = tr("Give the host as a name or an address, without blanks.");
        else if (!answer->password.isEmpty())
            problem = yrl::rcon::passwordProblem(answer->password);
        // The key is compared in the form fromParts gives it, the same form the entry is stored in
        // below.
        if (server && problem.isEmpty() && kept(server->label()))
            //: %1: the server's host:port.
            problem = tr("%1 is in the list already.").arg(server->label());
        if (problem.isEmpty())
            break;
        dialogs.beep();
        dialogs.alert(m_window, tr("Cannot add the server"), problem, {tr("OK")});
    }
    // The loop is left only when fromParts accepted exactly these values, so the result can be
    // dereferenced without a test.
    const yrl::RemoteServer server = *yrl::RemoteServer::fromParts(proposal.host, proposal.port);
    yrl::KeptServer entry;
    entry.host = server.host;
    entry.port = server.port;
    entry.name = proposal.name.isEmpty() ? server.label() : proposal.name;
    m_servers.append(entry);
    saveList();
    addRow(entry);
    watch(entry, true);
    loadCurves({entry.label()});
    if (proposal.password.isEmpty())
        return;
    const QString key = entry.label();
    // The server is already listed, so a failing store costs only the password. The callback may
    // come after the list has changed, so it holds the key and searches again.
    m_passwords->write(key, proposal.password, [this, key](const QString &problem) {
        if (!problem.isEmpty()) {
            //: %1: the server's host:port, %2: why the secret store did not keep it.
            note(tr("The password of %1 was not kept: %2").arg(key, problem));
            return;
        }
        // Removed from the list while the store was still writing: the password goes too.
        if (!kept(key)) {
            m_passwords->remove(key, [](const QString &) {});
            return;
        }
        // Set only after the store confirmed the write. Until then withPassword goes by the false
        // flag and asks the user.
        for (yrl::KeptServer &server : m_servers)
            if (server.label() == key)
                server.passwordKept = true;
        saveList();
    });
}

// Adds the services whose settings documents lie in the service folder and returns the keys of the
// new ones. Names already listed go to known, names of documents that could not be read to closed.
QStringList ServersController::addServicesOfThisHost(QStringList &known, QStringList &closed)
{
    const QDir folder(m_serviceFolder);
    const QFileInfoList documents =
        folder.entryInfoList({QStringLiteral("*.yrlmoh")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    QStringList added;
    for (const QFileInfo &document : documents) {
        const yrl::DocumentReadResult read =
            yrl::readSettingsDocumentFile(document.filePath(), ServerSettings::defaults());
        if (read.status != yrl::DocumentReadResult::Ok) {
            closed.append(document.completeBaseName());
            continue;
        }
        // The document holds the service's remote-console password too: only the port is taken.
        yrl::KeptServer entry;
        entry.host = QStringLiteral("127.0.0.1");
        entry.port = yrl::netPortNumber(read.settings.netPortLabel);
        entry.name = document.completeBaseName();
        // Without a usable port there is no address to watch; the document is passed over and
        // appears in neither list.
        if (entry.port <= 0)
            continue;
        // As m_servers grows within this loop, a second document with the same port is found here
        // too and reported as known.
        if (kept(entry.label())) {
            known.append(entry.name);
            continue;
        }
        m_servers.append(entry);
        addRow(entry);
        watch(entry, true);
        added.append(entry.label());
    }
    // Saved once for the whole batch, and not at all when nothing new was found.
    if (!added.isEmpty()) {
        saveList();
        loadCurves(added);
    }
    return added;
}

// Looks for services on request and tells the outcome, whereas the search in ensureStarted stays
// silent. Readable, known and unreadable documents can occur together, so up to three lines are
// collected for one message.
void ServersController::addLocalServices()
{
    ensureStarted();
    QStringList known;
    QStringList closed;
    const QStringList added = addServicesOfThisHost(known, closed);
    QStringList lines;
    if (!added.isEmpty())
        //: %1: the servers added to the list, by host:port.
        lines.append(tr("Added: %1.").arg(added.join(QStringLiteral(", "))));
    if (!known.isEmpty())
        //: %1: the names of the services already in the list.
        lines.append(tr("In the list already: %1.").arg(known.join(QStringLiteral(", "))));
    if (!closed.isEmpty())
        //: %1: the names of the services whose documents cannot be read. "Add..." is the window's action.
        lines.append(tr("Not readable here: %1. A service's document is readable to root and the group yrlmoh "
                        "only; add such a server with Add..., by its port on 127.0.0.1.")
                         .arg(closed.join(QStringLiteral(", "))));
    // An unreadable folder gives an empty listing, just like an empty one. Asking for its
    // permissions keeps the message from claiming that there are no services.
    if (lines.isEmpty() && QFileInfo(m_serviceFolder).isDir() && !QFileInfo(m_serviceFolder).isReadable())
        //: %1: the folder the services' documents are looked for in.
        lines.append(tr("The services' folder %1 is readable to root and the group yrlmoh only; add their servers "
                        "with Add..., by their ports on 127.0.0.1.")
                         .arg(m_serviceFolder));
    if (lines.isEmpty())
        //: %1: the folder the services' documents are looked for in.
        lines.append(tr("No service of this host was found in %1.").arg(m_serviceFolder));
    Dialogs::instance().alert(m_window, tr("Local services"), lines.join(u'\n'), {tr("OK")});
}

// Takes the selected servers off the list after a confirmation. The servers themselves go on
// running; what ends is the watching, the kept password and a session if there is one.
void ServersController::removeServers()
{
    QStringList keys = selectedKeys();
    // The program's own run is not an entry of the list; its row goes away when the run ends.
    keys.removeAll(kHereKey);
    if (keys.isEmpty()) {
        Dialogs::instance().beep();
        return;
    }
    QStringList names;
    for (const QString &key : keys)
        if (const yrl::KeptServer *server = kept(key))
            names.append(server->name);
    const int answer = Dialogs::instance().alert(
        m_window, tr("Remove from the list?"),
        //: %1: the names of the servers to remove.
        tr("%1 will no longer be watched; a session with it ends. The servers keep running, and their "
           "player history is kept.")
            .arg(names.join(QStringLiteral(", "))),
        {Dialogs::cancelButtonText(), tr("Remove")});
    // The answer is the index of the button: 0 is Cancel, 1 is Remove.
    if (answer != 1)
        return;
    for (const QString &key : keys) {
        // Looked up again for each key, because the dialog and the removals in this loop can
        // change the list and make earlier pointers invalid.
        const yrl::KeptServer *server = kept(key);
        if (!server)
            continue;
        // Also when none is known to be kept: a write may have landed after the list was saved.
        const bool passwordKept = server->passwordKept;
        // Together with the check in addServer's callback this covers a write that is still on its
        // way: whichever comes later removes the password. A failure is told only if the list had
        // the password as kept.
        m_passwords->remove(key, [this, key, passwordKept](const QString &problem) {
            if (!problem.isEmpty() && passwordKept) {
                //: %1: the server's host:port, %2: why the secret store did not remove it.
                note(tr("The password of %1 stays in the secret store: %2").arg(key, problem));
            }
        });
        // From here on the server pointer is not used any more; the flag the callback needs was
        // copied before.
        m_servers.removeIf([&](const yrl::KeptServer &entry) { return entry.label() == key; });
        m_watch->unwatch(key);
        m_notifications.remove(key);
        m_model->removeRow(key);
        // A session ends the way Disconnect ends it, without the window waiting for the server.
        if (AdministeredServer *administered = m_administered.take(key))
            retire(administered);
    }
    saveList();
}

// Begins a session with each selected server that has none. Servers already active or waiting for
// their password are passed over, and a beep tells when that leaves nothing to do.
void ServersController::connectServers()
{
    const QStringList keys = selectedKeys();
    bool acted = false;
    for (const QString &key : keys) {
        const yrl::KeptServer *server = kept(key);
        const AdministeredServer *administered = m_administered.value(key);
        if (!server || (administered && administered->isActive()))
            continue;
        if (key == m_administeredByRun) {
            Dialogs::instance().alert(m_window, tr("Already administered"),
                                      //: %1: the server's host:port.
                                      tr("%1 is administered by the open document's session.").arg(key), {tr("OK")});
            acted = true;
            continue;
        }
        if (m_fetchingPassword.contains(key))
            continue;
        acted = true;
        // A copy, since the password may arrive long after this loop, when the pointer into the
        // list could be stale.
        const yrl::KeptServer entry = *server;
        // Marked before the fetch begins, so a second Connect during a slow read or an open
        // password dialog does not ask twice.
        m_fetchingPassword.insert(key);
        withPassword(entry, [this, entry](const QString &password) { connectWith(entry, password); });
    }
    if (!acted)
        Dialogs::instance().beep();
}

// Gets the password from the secret store or, failing that, from the user, and passes it to
// fetched. After Cancel fetched is not called. A failed read becomes the reason shown in the
// dialog.
void ServersController::withPassword(const yrl::KeptServer &server, std::function<void(const QString &)> fetched)
{
    // However it ends (a password, Cancel, a failed read), the next Connect may ask again.
    const QString key = server.label();
    auto then = [this, key, fetched](const QString &password) {
        m_fetchingPassword.remove(key);
        fetched(password);
    };
    QObject *guard = new QObject(this);
    // On Cancel the function then is not called, so the mark in m_fetchingPassword would stay and
    // block later attempts. The guard's destruction clears it on that path; after a password was
    // given it finds the mark already gone.
    connect(guard, &QObject::destroyed, this, [this, key] { m_fetchingPassword.remove(key); });
    auto ask = [this, server, then, guard](const QString &why) {
        askPasswordThen(server, why, then);
        guard->deleteLater();
    };
    if (!server.passwordKept) {
        ask(tr("No password is kept for this server."));
        return;
    }
    m_passwords->read(server.label(), [then, ask, guard](const yrl::PasswordLookup &lookup) {
        switch (lookup.outcome) {
        case yrl::PasswordLookup::Found:
            guard->deleteLater();
            then(lookup.password);
            return;
        case yrl::PasswordLookup::NotStored:
            ask(tr("The secret store has no password for this server."));
            return;
        case yrl::PasswordLookup::NoSecretStore:
        case yrl::PasswordLookup::Failed:
            ask(lookup.problem);
            return;
        }
    });
}

void ServersController::askPasswordThen(const yrl::KeptServer &server, const QString &why,
                                        std::function<void(const QString &)> then)
{
    const std::optional<QString> password =
        //: %1: the server's name.
        Dialogs::instance().askPassword(m_window, tr("Connect to %1").arg(server.name),
                                        //: %1: why the password is asked for, %2: the server's host:port.
                                        tr("%1\nRcon password of %2:").arg(why, server.label()));
    // Cancel gives no value and ends the attempt here, without a message.
    if (password)
        then(*password);
}

// Opens the session once the password is there. Time has passed since connectServers made its
// checks, so the two that matter are repeated: the server may have been removed from the list, or
// a session may have begun.
void ServersController::connectWith(const yrl::KeptServer &server, const QString &password)
{
    const QString key = server.label();
    if (!kept(key))
        return;
    AdministeredServer *administered = m_administered.value(key);
    if (administered && administered->isActive())
        return;
    if (!administered) {
        // The object stays in m_administered after its session ends and serves the next Connect.
        // That is why the signals are connected only here, at its creation; otherwise each new
        // session would add another set.
        administered = new AdministeredServer(server, this);
        m_administered.insert(key, administered);
        connect(administered, &AdministeredServer::stateChanged, this,
                [this, key](const yrl::SessionState &state) { showSessionState(key, state); });
        connect(administered, &AdministeredServer::ended, this, [this, key] { sessionEnded(key); });
        connect(administered, &AdministeredServer::failed, this, [this, key](const QString &message) {
            Dialogs &dialogs = Dialogs::instance();
            dialogs.beep();
            dialogs.alert(m_window, tr("Cannot connect to the server"), key + QStringLiteral(": ") + message,
                          {tr("OK")});
        });
        placeWindow(administered);
        connect(administered, &AdministeredServer::connected, this, [this, key] {
            m_model->change(key, [](ServerRow &row) {
                row.kind = ServerRow::Kind::Administered;
                row.state = ServerRow::State::Administered;
            });
        });
        // A ban in any session goes into the open document's list, which every session acts on.
        connect(administered, &AdministeredServer::banListChanged, this, [this](const QString &text) {
            if (o.docController)
                o.docController->getBanlistFromBanlistString(text);
        });
    }
    // Shown at once, since the first contact runs on a worker thread and may take a while. The
    // signals connected above, or sessionEnded, replace this state.
    m_model->change(key, [](ServerRow &row) { row.state = ServerRow::State::Connecting; });
    AdministeredServer::Setup setup;
    if (o.docController) {
        const QString maps = o.docController->availableMapListString;
        // Splitting an empty string would give a list with one empty name, and the map selector
        // would offer it.
        setup.maps = maps.isEmpty() ? QStringList() : maps.split(u' ');
        const ServerSettings settings = o.docController->currentSettings();
        // Auto-kick and the ban list are the administrator's; the document's timed messages belong to
        // its own server and are not sent to every other one.
        setup.options.autoKickEnabled = yrl::runOptions(settings).autoKickEnabled;
        setup.bannedListString = settings.banList.join(u' ');
    }
    if (const ServerRow *row = m_model->row(key))
        setup.maxPlayers = row->maxPlayers;
    setup.observer = observerFor(server);
    setup.clock = m_clock;
    // The session's polls feed the history now; the watch goes on timing the answers.
    watch(server, false);
    // Last, so that the observer has changed hands and the row says Connecting before any signal
    // of the new attempt can arrive.
    administered->connectWith(password, setup);
}

void ServersController::placeWindow(AdministeredServer *administered)
{
    if (!m_window)
        return;
    // Each new window a step down and to the right of the one before, so none hides another completely.
    const QPoint step(40, 40);
    // The first window appears 60 to the right of and 80 below the corner of the Servers window,
    // the second at 100 and 120, the eighth at 340 and 360. The ninth starts over at the first
    // place, which keeps the steps from running off the screen.
    administered->setPlacement(m_window->frameGeometry().topLeft() + QPoint(60, 80) + step * (m_placed++ % 8));
}

// Takes a session's state into its row. An empty map or player count text means that there is no
// figure yet, so the last known ones stay.
void ServersController::showSessionState(const QString &key, const yrl::SessionState &state)
{
    m_model->change(key, [&](ServerRow &row) {
        if (!state.currentMap.isEmpty())
            row.map = state.currentMap;
        if (!state.playerCountText.isEmpty()) {
            row.bots = botsOf(state.players);
            row.humans = int(state.players.size()) - row.bots;
        }
        const bool answering = state.statusKind != yrl::StatusKind::NotAnswering;
        // In the other phases, such as the end of a session, the state is left alone; sessionEnded
        // then sets the one that follows.
        if (state.phase == yrl::SessionPhase::Running || state.phase == yrl::SessionPhase::Starting)
            row.state = answering ? ServerRow::State::Administered : ServerRow::State::NotAnswering;
        row.problem = answering ? QString() : state.status;
    });
}

// Turns the row back into a watched one after a session, or after a first contact that gave up.
// The AdministeredServer stays in m_administered for the next Connect.
void ServersController::sessionEnded(const QString &key)
{
    const yrl::KeptServer *server = kept(key);
    if (!server)
        return;
    m_model->change(key, [](ServerRow &row) {
        row.kind = ServerRow::Kind::Watched;
        // Without an answer so far the row goes back to Asking. NotAnswering is left as it is,
        // since the end of the session says nothing new about the server; the look asked for below
        // does.
        if (row.state == ServerRow::State::Administered || row.state == ServerRow::State::Connecting)
            row.state = row.lastAnswerMs > 0 ? ServerRow::State::Watched : ServerRow::State::Asking;
    });
    // Watched again, with the history fed by the watch; a fresh look says where the server stands.
    watch(*server, true);
    m_watch->lookNow(key);
}

void ServersController::disconnectServers()
{
    bool acted = false;
    for (const QString &key : selectedKeys()) {
        // A first contact still under way counts as active too, so Disconnect also serves to give
        // up a connection attempt.
        if (AdministeredServer *administered = m_administered.value(key); administered && administered->isActive()) {
            administered->disconnectFromServer();
            acted = true;
        }
    }
    if (!acted)
        Dialogs::instance().beep();
}

// Brings up the management windows of the selected rows; a double click on a row comes here as
// well. For the own run that is the program's management window, for other servers the one of
// their session.
void ServersController::openManagement()
{
    bool acted = false;
    for (const QString &key : selectedKeys()) {
        if (key == kHereKey && o.managementWindow && o.launchController->runInProgress()) {
            o.managementWindow->show();
            o.managementWindow->raise();
            acted = true;
        } else if (AdministeredServer *administered = m_administered.value(key);
                   administered && administered->window()) {
            administered->present();
            acted = true;
        }
    }
    if (!acted)
        Dialogs::instance().beep();
}

// Sends one text to the selected servers that have a session with a game running. The others are
// named in the window's note afterwards, so that a partly delivered message does not pass for a
// complete one.
void ServersController::messageServers()
{
    QList<yrl::Session *> sessions;
    QStringList watchedOnly;
    for (const QString &key : selectedKeys()) {
        yrl::Session *session = nullptr;
        if (key == kHereKey)
            session = o.launchController->session();
        else if (AdministeredServer *administered = m_administered.value(key); administered && administered->isActive())
            session = administered->session();
        // The session is still null while the first contact is under way; such a server counts
        // among those not reached.
        if (session && session->gameIsRunning())
            sessions.append(session);
        else if (const ServerRow *row = m_model->row(key))
            watchedOnly.append(row->name);
    }
    Dialogs &dialogs = Dialogs::instance();
    if (sessions.isEmpty()) {
        dialogs.beep();
        dialogs.alert(m_window, tr("No session to send it through"),
                      tr("A message needs the remote console: connect to the servers first."), {tr("OK")});
        return;
    }
    const std::optional<QString> text = dialogs.askText(
        //: %1: the number of servers the message goes to.
        m_window, tr("Message to %1 servers").arg(sessions.size()), tr("Message:"));
    if (!text || text->trimmed().isEmpty())
        return;
    // A leading "/" would make it a raw console command; a message is always said.
    QString message = text->trimmed();
    // Removes all leading slashes, not just one: "//hello" becomes "hello", where a single removal
    // would leave "/hello", still a command.
    while (message.startsWith(u'/'))
        message.remove(0, 1);
    for (yrl::Session *session : sessions)
        session->command(message);
    if (!watchedOnly.isEmpty())
        //: %1: the names of the servers the message did not go to.
        note(tr("Not sent to %1: only watched, without a session.").arg(watchedOnly.join(QStringLiteral(", "))));
}

// Opens a chart window for each selected server, or brings the one already open to the front.
void ServersController::showHistory()
{
    const QStringList keys = selectedKeys();
    if (keys.isEmpty()) {
        Dialogs::instance().beep();
        return;
    }
    for (const QString &key : keys) {
        const ServerRow *row = m_model->row(key);
        if (!row)
            continue;
        // For a listed server the history is stored under the row's key. The own run's row key is
        // only a marker, so its history is found under the remote address or the document's key; a
        // document not yet saved has none, and the chart gets a hint to show instead.
        QString historyKey = key;
        if (key == kHereKey) {
            const QString document = o.docController->currentFileName;
            historyKey = o.launchController->isRemoteSession() ? o.launchController->remoteLabel()
                         : document.isEmpty()                  ? QString()
                                                               : yrl::HistoryStore::documentKey(document);
        }
        // Windows are kept by row key. Closing one deletes it, which sets its QPointer to null, so
        // the next request makes a new window and does not touch a deleted one.
        QPointer<QMainWindow> &shown = m_historyWindows[key];
        if (!shown) {
            shown = new QMainWindow();
            shown->setAttribute(Qt::WA_DeleteOnClose);
            shown->setObjectName(QStringLiteral("serverHistoryWindow"));
            auto *chart = new HistoryChartView(shown);
            shown->setCentralWidget(chart);
            shown->resize(760, 420);
            chart->showServer(yrl::HistoryStore::defaultPath(), historyKey,
                              historyKey.isEmpty()
                                  ? tr("Save the settings document to keep this run's player history with it.")
                                  : QString());
        }
        //: Window title; %1: the server's name.
        shown->setWindowTitle(tr("Player History — %1").arg(yrl::printableLine(row->name)));
        shown->show();
        shown->raise();
    }
}

// Passes changed settings on to the servers administered here. Later sessions read the document
// afresh in connectWith.
void ServersController::settingsChanged(const yrl::RunOptions &options, const QString &bannedListString)
{
    for (AdministeredServer *administered : std::as_const(m_administered)) {
        // Built from defaults, with only auto-kick copied, as in connectWith: the document's other
        // run options, such as its timed messages, do not reach these servers.
        yrl::RunOptions sessionOptions;
        sessionOptions.autoKickEnabled = options.autoKickEnabled;
        administered->setOptions(sessionOptions);
        administered->setBannedListString(bannedListString);
    }
}

// Lets a session end in its own time and deletes the object afterwards. The caller has already
// taken it out of m_administered, so from here on only m_retiring knows it.
void ServersController::retire(AdministeredServer *administered)
{
    // The row may be gone or belong to a new entry, so the late signals of this session must not
    // reach showSessionState or sessionEnded.
    administered->disconnect(this);
    if (administered->window())
        administered->window()->hide();
    // Without a session or first contact there would be no ended signal to wait for, so the object
    // can go now.
    if (!administered->isActive()) {
        administered->deleteLater();
        return;
    }
    connect(administered, &AdministeredServer::ended, administered, &QObject::deleteLater);
    m_retiring.append(administered);
    // The last one to go runs what endSessionsThenDo left waiting. The pointer serves only for
    // finding the entry, since the object is already being destroyed.
    connect(administered, &QObject::destroyed, this, [this, administered] {
        m_retiring.removeAll(administered);
        if (m_retiring.isEmpty()) {
            // Taken out before the calls, so that the timer in endSessionsThenDo finds nothing
            // left to run, and a callback may add new waiting work without disturbing this loop.
            const auto waiting = std::exchange(m_afterSessions, {});
            for (const auto &then : waiting)
                then();
        }
    });
    // Comes after the connections, so that the end is noticed even if it follows at once.
    administered->disconnectFromServer();
}

// Sessions that are still ending count too, though they are no longer in m_administered.
bool ServersController::hasSessions() const
{
    if (!m_retiring.isEmpty())
        return true;
    return std::any_of(m_administered.cbegin(), m_administered.cend(),
                       [](const AdministeredServer *administered) { return administered->isActive(); });
}

// Ends the sessions without blocking and then calls the function: at once if none was active,
// otherwise when the last has gone or when the time limit is reached.
void ServersController::endSessionsThenDo(std::function<void()> then)
{
    for (AdministeredServer *administered : std::exchange(m_administered, {}))
        retire(administered);
    if (m_retiring.isEmpty()) {
        then();
        return;
    }
    m_afterSessions.append(std::move(then));
    // A session that cannot end within this time is ended here and now.
    QTimer::singleShot(kSessionEndMs, this, [this] {
        if (m_afterSessions.isEmpty())
            return;
        // Taken before endSessions, which clears the waiting list; otherwise the callbacks would
        // be lost and whoever waits for them would wait on.
        const auto waiting = std::exchange(m_afterSessions, {});
        endSessions();
        for (const auto &then : waiting)
            then();
    });
}

// Ends everything at once, for the destructor and for a time limit that has passed. Waiting
// callbacks are dropped without being called; the time limit's caller takes them out first.
void ServersController::endSessions()
{
    // Each one's end leaves its server running; what is still ending now ends here, at once.
    const auto administered = std::exchange(m_administered, {});
    qDeleteAll(administered);
    const auto retiring = std::exchange(m_retiring, {});
    for (AdministeredServer *ending : retiring) {
        // Cuts off the destroyed handler from retire, so the deletions here do not set off the
        // waiting callbacks.
        ending->disconnect(this);
        delete ending;
    }
    m_afterSessions.clear();
    // The history windows have no parent, so they are deleted here; for one that was already
    // closed the QPointer is null and the delete does nothing.
    for (const QPointer<QMainWindow> &shown : std::as_const(m_historyWindows))
        delete shown.data();
    m_historyWindows.clear();
    // Saved while the window still exists; ensureStarted restores the geometry the next time.
    if (m_window)
        yrl::ProgramPreferences::setServersWindowFrame(m_window->saveGeometry());
}
