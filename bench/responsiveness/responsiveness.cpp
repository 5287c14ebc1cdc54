// How long the window's event loop stalls while the real main and management windows launch and
// administer a server. The stand-in plays the server; a second stand-in plays a server on another host,
// administered over its remote console. Everything runs offscreen, in real time.
//
// A heartbeat timer fires every 2 ms on the main thread and notes the gap since its last firing. An
// idle loop keeps the gap near 2 ms; whatever holds the main thread (a pause between console lines,
// a slow redraw) shows as a longer one. Each phase begins with the action a click would start and
// ends when its result can be seen (a console line, a table change, the end of the run):
//
//   launch             the Launch button, until "The server is running."
//   first poll         until the first status answer fills the player table (the poll comes 30 s in)
//   kick               the Kick button on a player, until the server says the player was kicked
//   ban                the Ban button on another player (auto-kick off), until that one is kicked too
//   map change         a map picked and Change Map, until the server loads it
//   bots change        a bot number typed and Set Bots, until a bot enters the game
//   chat line          a line typed and Send, until the server shows it
//   quit               Quit Server (with players on it), until the run has ended
//   remote connect     Connect to a Server, until connected and the first status answer is in the table
//   remote disconnect  Disconnect, until the session has ended
//
// For each phase it prints the longest gap, how many gaps were longer than 20 ms, and how long the
// phase took. Exit status 0 when every phase reached its result, 1 when one did not (the rest are then
// skipped), 2 when the setup failed. A watchdog ends the program, and both stand-ins, should the main
// thread never come back.
//
// Usage: bench_responsiveness [--stalls]
//   --stalls  also list each stall over 20 ms: when in its phase it ended, and how long it was

#include "aids/dialogs.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/programstate.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "program/programpreferences.h"
#include "run/serverprocess.h"
#include "run/serverrun.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

constexpr int kBeatMs = 2;
constexpr double kStallMs = 20.0;
constexpr int kSettleMs = 300; // between phases, so one phase's echoes are not counted in the next
constexpr int kActionWaitMs = 15000;
constexpr int kRunWaitMs = 30000;
// The first poll comes 30 s after the server was seen running; should its answer come too late, the
// next one 30 s on still counts.
constexpr int kFirstPollWaitMs = 75000;
// Longer than every deadline together: only a main thread that never comes back gets here.
constexpr int kWatchdogSeconds = 360;

const QString kRemotePassword = QStringLiteral("Bench-Remote-4711");
const QString kLocalPassword = QStringLiteral("Bench-Local-0815");
const QString kChatText = QStringLiteral("Good game everybody");

// The heartbeat: every gap between two firings, attributed to the phase under way when it ends.
class Heartbeat
{
public:
    struct Stall {
        double atMs; // when it ended, from the start of the phase
        double lengthMs;
    };
    struct Figures {
        double longestMs = 0;
        int stalls = 0;
        QList<Stall> each; // in a phase only
    };

    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kBeatMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
        m_clock.start();
    }

    void start()
    {
        m_last = m_clock.nsecsElapsed();
        m_timer.start();
    }

    void beginPhase()
    {
        m_phase = Figures();
        m_phaseStart = m_clock.nsecsElapsed();
        m_inPhase = true;
    }

    // The gap still open counts too: a phase whose result was there the moment its action returned
    // never gave the timer a chance to fire after the stall.
    Figures endPhase()
    {
        note();
        m_inPhase = false;
        return m_phase;
    }

    // Everything outside the phases since the first one began: the settling between them.
    void beginBetween() { m_between = Figures(); }
    Figures between() const { return m_between; }

private:
    void note()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double gap = (now - m_last) / 1e6;
        m_last = now;
        Figures &f = m_inPhase ? m_phase : m_between;
        f.longestMs = std::max(f.longestMs, gap);
        if (gap > kStallMs) {
            ++f.stalls;
            if (m_inPhase)
                f.each.append({(now - m_phaseStart) / 1e6, gap});
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_phaseStart = 0;
    bool m_inPhase = false;
    Figures m_phase;
    Figures m_between;
};

// Answers every question the way the administrator of this run would, at once, so nothing waits on a
// modal dialog. Questions nobody expected are kept and reported.
class BenchDialogs : public Dialogs
{
public:
    BenchDialogs() { Dialogs::setInstance(this); }
    ~BenchDialogs() override { Dialogs::setInstance(nullptr); }

    void beep() override {}
    void openUrl(const QUrl &) override {}

    std::optional<RemoteServerRequest> connectAnswer; // given once; a second showing is cancelled
    QStringList unexpected;

protected:
    int showAlert(QWidget *, const QString &title, const QString &message, const QStringList &buttons) override
    {
        if (title == QLatin1String("There are players connected"))
            return int(buttons.indexOf(QStringLiteral("OK")));
        if (title.startsWith(QLatin1String("This IP (")))
            return int(buttons.indexOf(QStringLiteral("OK")));
        unexpected << title + QStringLiteral(": ") + message;
        return 0;
    }
    QString showOpenPanel(QWidget *, const QString &, const QString &) override { return {}; }
    QString showSavePanel(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString showFolderPanel(QWidget *, const QString &) override { return {}; }
    std::optional<RemoteServerRequest> showConnectDialog(QWidget *, const RemoteServerRequest &) override
    {
        return std::exchange(connectAnswer, std::nullopt);
    }
    std::optional<ServerToAdd> showAddServerDialog(QWidget *, const ServerToAdd &) override
    {
        unexpected << QStringLiteral("the Add a Server dialog");
        return std::nullopt;
    }
    std::optional<QString> showTextQuestion(QWidget *, const QString &title, const QString &, bool) override
    {
        unexpected << title;
        return std::nullopt;
    }
    std::optional<yrl::ScheduleTask> showScheduleTaskDialog(QWidget *, const QString &title, const yrl::ScheduleTask &,
                                                            const QStringList &) override
    {
        unexpected << title;
        return std::nullopt;
    }
};

// Kills the stand-ins and ends the program when the main thread has not finished in time.
class Watchdog
{
public:
    std::atomic<pid_t> localServer{0};
    std::atomic<pid_t> remoteServer{0};

    Watchdog()
        : m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(kWatchdogSeconds), [this] { return m_done; }))
            return;
        std::fprintf(stderr, "bench_responsiveness: not done after %d s; ending the stand-ins and the program\n",
                     kWatchdogSeconds);
        for (const pid_t pid : {localServer.load(), remoteServer.load()})
            if (pid > 0)
                ::kill(pid, SIGKILL);
        std::fflush(stdout);
        ::_exit(3);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// Runs the event loop until `done` holds or the deadline passes; true when it held. Checked every
// millisecond, so a phase's time is the time to its result, not to the next look.
bool waitUntil(const std::function<bool()> &done, qint64 deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    bool reached = false;
    {
        QEventLoop loop;
        QTimer check;
        check.setTimerType(Qt::PreciseTimer);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) {
                reached = true;
                loop.quit();
            } else if (clock.elapsed() >= deadlineMs) {
                loop.quit();
            }
        });
        check.start(1);
        loop.exec();
    }
    // Once the application was asked to exit (a termination signal), every new event loop ends at
    // once; the wait then goes on by hand.
    while (!reached && clock.elapsed() < deadlineMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            reached = true;
        else
            QThread::msleep(1);
    }
    return reached;
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

bool copyServer(const QString &gameFolder)
{
    const QString target = gameFolder + QStringLiteral("/vozar_lnxded");
    return QDir(gameFolder).mkpath(QStringLiteral("main"))
           && QFile::copy(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), target)
           // 0755, the mode the program's game folder check asks for.
           && QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Two UDP ports free at this moment, different from each other.
std::optional<std::pair<quint16, quint16>> twoFreePorts()
{
    QUdpSocket a;
    QUdpSocket b;
    if (!a.bind(QHostAddress::LocalHost, 0) || !b.bind(QHostAddress::LocalHost, 0))
        return std::nullopt;
    return std::make_pair(a.localPort(), b.localPort());
}

struct PhaseResult {
    QString name;
    Heartbeat::Figures figures;
    double tookMs = 0;
    QString problem; // empty when the result came
};

class Bench
{
public:
    Bench(Heartbeat &beat, Watchdog &watchdog, bool listStalls)
        : m_beat(beat)
        , m_watchdog(watchdog)
        , m_listStalls(listStalls)
    {
    }

    int run();

private:
    QString setUp();
    QString startRemoteServer();
    void runPhases();
    void cleanUp();
    void print() const;

    // One phase: `act` does what the click does and says what went wrong, if anything; `done` says
    // whether the result is there.
    bool measure(const QString &name, int deadlineMs, const std::function<QString()> &act,
                 const std::function<bool()> &done);

    QString console() const { return m_o->managementWindow->ui.theText->toPlainText(); }
    int consoleCount(const QString &text) const { return int(console().count(text)); }
    int rowOf(const QString &name) const;

    Heartbeat &m_beat;
    Watchdog &m_watchdog;
    const bool m_listStalls;
    QTemporaryDir m_dir;
    BenchDialogs m_dialogs;
    std::unique_ptr<MainInterface> m_iface;
    const Outlets *m_o = nullptr;
    QProcess m_remote;
    quint16 m_localPort = 0;
    quint16 m_remotePort = 0;
    bool m_runEnded = false;
    QList<PhaseResult> m_results;
    Heartbeat::Figures m_between;
};

int Bench::rowOf(const QString &name) const
{
    const QAbstractItemModel *table = m_o->managementWindow->ui.playerTable->model();
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->index(row, 3).data().toString().trimmed() == name)
            return row;
    return -1;
}

QString Bench::setUp()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    const QString game = m_dir.filePath(QStringLiteral("game"));
    if (!copyServer(game))
        return QStringLiteral("could not copy %1/vozar_lnxded into the game folder").arg(QStringLiteral(YRL_BIN_DIR));
    // Four players and a bot of their own: two are kicked and banned, two are left when the server quits.
    const QString roster = m_dir.filePath(QStringLiteral("roster.txt"));
    if (!writeFile(roster, "Kessler\t192.0.2.15:12203\t12\t48\n"
                           "Rogue\t192.0.2.66:12203\t7\t80\n"
                           "Cheater\t192.0.2.50:12203\t5\t60\n"
                           "Medic\t192.0.2.51:12203\t3\t70\n"
                           "Bot_Sarge\tbot\t1\t0\n"))
        return QStringLiteral("could not write the roster");
    qputenv("STANDIN_ROSTER", QFile::encodeName(roster));

    const auto ports = twoFreePorts();
    if (!ports)
        return QStringLiteral("no free UDP port");
    m_localPort = ports->first;
    m_remotePort = ports->second;

    // A document as an administrator keeps it: a server of this host only, auto-kick off so a ban
    // kicks at once, its own password.
    ServerSettings s = ServerSettings::defaults();
    s.serverName = QStringLiteral("Responsiveness bench");
    s.netPortLabel = QString::number(m_localPort);
    s.setRconPass = kLocalPassword;
    s.isOnlineServer = false;
    s.showInYRLServerList = false;
    s.setGameSpy = false;
    s.enableAutoKick = false;
    s.maxPlayersLabel = QStringLiteral("8");
    s.botsLabel = QStringLiteral("0");
    const QString document = m_dir.filePath(QStringLiteral("bench.yrlmoh"));
    QString error;
    if (!yrl::writeSettingsDocument(document, s, &error))
        return QStringLiteral("could not write the settings document: ") + error;

    QSettings().clear();
    QSettings().setValue(QStringLiteral("gameAppPath"), game);
    QSettings().setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
    // Nothing of this run reaches a desktop's notifications.
    yrl::ProgramPreferences::setNotificationSwitches({false, false, false, false});

    if (const QString problem = startRemoteServer(); !problem.isEmpty())
        return problem;

    m_iface = std::make_unique<MainInterface>();
    m_o = &m_iface->outlets();
    QObject::connect(m_o->launchController, &LaunchController::runEnded, [this] { m_runEnded = true; });
    m_iface->start();
    if (!waitUntil([this] { return m_o->state->settled(); }, kRunWaitMs))
        return QStringLiteral("the program did not finish starting up");
    m_o->docController->loadServerConfig(document);
    if (m_o->docController->currentFileName != QFileInfo(document).absoluteFilePath())
        return QStringLiteral("the settings document was not loaded");
    // The maps of the game folder are found in the background; the launch would wait for them.
    if (!waitUntil([this] { return m_o->state->settled() && !m_o->docController->mapDiscoveryRunning(); }, kRunWaitMs))
        return QStringLiteral("the map search did not end");
    return {};
}

// The second server, as if on another host: started on its own, with a remote console on a free port.
QString Bench::startRemoteServer()
{
    const QString roster = m_dir.filePath(QStringLiteral("remote-roster.txt"));
    if (!writeFile(roster, "Steiner\t192.0.2.81:12203\t9\t55\n"
                           "Dupont\t192.0.2.82:12203\t4\t90\n"
                           "Bot_Hans\tbot\t2\t0\n"))
        return QStringLiteral("could not write the remote roster");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STANDIN_ROSTER"), roster);
    m_remote.setProcessEnvironment(env);
    m_remote.setProcessChannelMode(QProcess::MergedChannels);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            const auto ports = twoFreePorts();
            if (!ports)
                return QStringLiteral("no free UDP port");
            m_remotePort = ports->first != m_localPort ? ports->first : ports->second;
        }
        m_remote.start(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"),
                       {QStringLiteral("+set net_port %1").arg(m_remotePort),
                        QStringLiteral("+set rconPassword ") + kRemotePassword,
                        QStringLiteral("+set sv_hostname Far Away"), QStringLiteral("+map dm/mohdm1")});
        if (!m_remote.waitForStarted(10000))
            return QStringLiteral("the remote stand-in did not start: ") + m_remote.errorString();
        m_watchdog.remoteServer = pid_t(m_remote.processId());
        QByteArray out;
        const bool said = waitUntil(
            [&] {
                out += m_remote.readAll();
                return out.contains("remote console on UDP") || out.contains("no remote console")
                       || m_remote.state() == QProcess::NotRunning;
            },
            10000);
        if (said && out.contains("remote console on UDP"))
            return {};
        m_remote.kill();
        m_remote.waitForFinished(5000);
        m_watchdog.remoteServer = 0;
    }
    return QStringLiteral("the remote stand-in found no free port for its remote console");
}

bool Bench::measure(const QString &name, int deadlineMs, const std::function<QString()> &act,
                    const std::function<bool()> &done)
{
    PhaseResult result;
    result.name = name;
    QElapsedTimer took;
    m_beat.beginPhase();
    took.start();
    QString problem = act();
    bool reached = false;
    if (problem.isEmpty()) {
        reached = waitUntil([&] { return done() || m_o->state->quitting(); }, deadlineMs);
        if (m_o->state->quitting())
            problem = QStringLiteral("the program was asked to quit");
        else if (!reached)
            problem = QStringLiteral("no result within %1 s").arg(deadlineMs / 1000);
    }
    result.tookMs = took.nsecsElapsed() / 1e6;
    result.figures = m_beat.endPhase();
    result.problem = problem;
    m_results.append(result);
    if (!problem.isEmpty())
        return false;
    settle(kSettleMs);
    return true;
}

void Bench::runPhases()
{
    Ui::MainWindow &ui = m_o->mainWindow->ui;
    Ui::ManagementWindow &man = m_o->managementWindow->ui;
    QAbstractItemModel *table = man.playerTable->model();
    m_beat.beginBetween();

    if (!measure(
            QStringLiteral("launch"), kRunWaitMs,
            [&] {
                ui.launchButton->click();
                if (const auto run = m_o->launchController->currentRun())
                    if (const auto process = std::dynamic_pointer_cast<yrl::ServerProcess>(run->process()))
                        m_watchdog.localServer = process->pid();
                return QString();
            },
            [&] { return ui.statusMessage->text() == QLatin1String("The server is running."); }))
        return;
    // Should the pid not have been there right after the click, it is now.
    if (const auto run = m_o->launchController->currentRun())
        if (const auto process = std::dynamic_pointer_cast<yrl::ServerProcess>(run->process()))
            m_watchdog.localServer = process->pid();

    if (!measure(
            QStringLiteral("first poll"), kFirstPollWaitMs, [] { return QString(); },
            [&] { return table->rowCount() > 0; }))
        return;

    int before = 0;
    const auto pick = [&](const QString &name) {
        const int row = rowOf(name);
        if (row >= 0)
            man.playerTable->selectRow(row);
        return row >= 0;
    };

    if (!pick(QStringLiteral("Rogue"))) {
        m_results.append({QStringLiteral("kick"), {}, 0, QStringLiteral("Rogue is not in the player table")});
        return;
    }
    before = consoleCount(QStringLiteral("Rogue was kicked"));
    if (!measure(
            QStringLiteral("kick"), kActionWaitMs,
            [&] {
                man.kickButton->click();
                return QString();
            },
            [&] { return consoleCount(QStringLiteral("Rogue was kicked")) > before; }))
        return;

    if (!pick(QStringLiteral("Cheater"))) {
        m_results.append({QStringLiteral("ban"), {}, 0, QStringLiteral("Cheater is not in the player table")});
        return;
    }
    before = consoleCount(QStringLiteral("Cheater was kicked"));
    if (!measure(
            QStringLiteral("ban"), kActionWaitMs,
            [&] {
                man.banButton->click();
                return QString();
            },
            [&] { return consoleCount(QStringLiteral("Cheater was kicked")) > before; }))
        return;

    // Any map but the one running.
    int mapIndex = -1;
    for (int i = 1; i < man.mapSelector->count() && mapIndex < 0; ++i)
        if (man.mapSelector->itemText(i) != man.manCurrentMap->text())
            mapIndex = i;
    if (mapIndex < 0) {
        m_results.append({QStringLiteral("map change"), {}, 0, QStringLiteral("no other map to change to")});
        return;
    }
    man.mapSelector->setCurrentIndex(mapIndex);
    const QString loading = QStringLiteral("Server: ") + man.mapSelector->itemText(mapIndex);
    before = consoleCount(loading);
    if (!measure(
            QStringLiteral("map change"), kActionWaitMs,
            [&] {
                man.mapSelectorButton->click();
                return QString();
            },
            [&] { return consoleCount(loading) > before; }))
        return;

    // Two players and a bot of the roster are left: six fills up with three bots the server manages.
    man.manSetBotsLabel->setText(QStringLiteral("6"));
    before = consoleCount(QStringLiteral(" entered the game"));
    if (!measure(
            QStringLiteral("bots change"), kActionWaitMs,
            [&] {
                man.changeBotsButton->click();
                return QString();
            },
            [&] { return consoleCount(QStringLiteral(" entered the game")) > before; }))
        return;

    man.rconCommandText->setText(kChatText);
    const QString shown = QStringLiteral("console: ") + kChatText;
    before = consoleCount(shown);
    if (!measure(
            QStringLiteral("chat line"), kActionWaitMs,
            [&] {
                man.rconSendButton->click();
                return QString();
            },
            [&] { return consoleCount(shown) > before; }))
        return;

    m_runEnded = false;
    if (!measure(
            QStringLiteral("quit"), kRunWaitMs,
            [&] {
                man.manQuitButton->click();
                return QString();
            },
            [&] { return m_runEnded && !m_o->launchController->runInProgress(); }))
        return;
    m_watchdog.localServer = 0;

    m_dialogs.connectAnswer = RemoteServerRequest{QStringLiteral("127.0.0.1"), m_remotePort, kRemotePassword};
    if (!measure(
            QStringLiteral("remote connect"), kFirstPollWaitMs,
            [&] {
                ui.connectMenuItem->trigger();
                if (!m_o->launchController->isRemoteSession())
                    return QStringLiteral("not connected")
                           + (m_dialogs.unexpected.isEmpty()
                                  ? QString()
                                  : QStringLiteral(" (") + m_dialogs.unexpected.last() + u')');
                return QString();
            },
            [&] {
                return m_o->launchController->isRemoteSession()
                       && man.noOfPlayers->text() != QLatin1String("Waiting for the first status answer...")
                       && table->rowCount() > 0;
            }))
        return;

    m_runEnded = false;
    measure(
        QStringLiteral("remote disconnect"), kRunWaitMs,
        [&] {
            man.disconnectButton->click();
            return QString();
        },
        [&] { return m_runEnded && !m_o->launchController->runInProgress(); });
}

void Bench::cleanUp()
{
    if (m_o && m_o->launchController->runInProgress()) {
        m_o->launchController->quitServerThenDo([] {});
        if (!waitUntil([this] { return !m_o->launchController->runInProgress(); }, kRunWaitMs)) {
            m_o->launchController->endServerNow();
            waitUntil([this] { return !m_o->launchController->runInProgress(); }, 10000);
        }
    }
    // The windows go first; a server still running is ended with its supervisor.
    m_iface.reset();
    m_o = nullptr;
    m_watchdog.localServer = 0;
    if (m_remote.state() != QProcess::NotRunning) {
        m_remote.kill();
        m_remote.waitForFinished(5000);
    }
    m_watchdog.remoteServer = 0;
}

void Bench::print() const
{
    std::printf("Main-thread stalls while the windows administer the stand-in server (heartbeat every %d ms; "
                "target: at most %.0f ms per phase)\n\n",
                kBeatMs, kStallMs);
    std::printf("%-18s %14s %16s %10s\n", "phase", "longest stall", "stalls > 20 ms", "took");
    for (const PhaseResult &r : m_results) {
        std::printf("%-18s %11.1f ms %16d %8.2f s  %s%s\n", qPrintable(r.name), r.figures.longestMs, r.figures.stalls,
                    r.tookMs / 1000.0, r.figures.longestMs <= kStallMs ? "ok" : "OVER",
                    r.problem.isEmpty() ? "" : qPrintable(QStringLiteral("  FAILED: ") + r.problem));
        if (m_listStalls)
            for (const Heartbeat::Stall &stall : r.figures.each)
                std::printf("    %8.1f ms, ended %.3f s into the phase\n", stall.lengthMs, stall.atMs / 1000.0);
    }
    std::printf("\nbetween phases (settling, no action): longest stall %.1f ms, %d over 20 ms\n", m_between.longestMs,
                m_between.stalls);
    for (const QString &question : m_dialogs.unexpected)
        std::printf("unexpected question: %s\n", qPrintable(question));
    std::fflush(stdout);
}

int Bench::run()
{
    const QString problem = setUp();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bench_responsiveness: %s\n", qPrintable(problem));
        cleanUp();
        return 2;
    }
    runPhases();
    // The clean-up quits servers itself; that is no longer settling between phases.
    m_between = m_beat.between();
    cleanUp();
    print();
    const bool complete =
        m_results.size() == 10
        && std::all_of(m_results.begin(), m_results.end(), [](const PhaseResult &r) { return r.problem.isEmpty(); });
    return complete ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Settings, history and caches of this run only, so nothing of a developer's own is touched.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "bench_responsiveness: no temporary folder\n");
        return 2;
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.filePath(QStringLiteral("state"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");

    QApplication app(argc, argv);
    yrl::ProgramPreferences::identifyProgram();
    const QStringList arguments = app.arguments().mid(1);
    for (const QString &argument : arguments) {
        if (argument != QLatin1String("--stalls")) {
            std::fprintf(stderr, "usage: bench_responsiveness [--stalls]\n");
            return 2;
        }
    }

    Watchdog watchdog;
    Heartbeat beat;
    beat.start();
    int status = 0;
    {
        Bench bench(beat, watchdog, arguments.contains(QStringLiteral("--stalls")));
        status = bench.run();
    }
    return status;
}
