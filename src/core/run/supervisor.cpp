#include "supervisor.h"

#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "document/fieldrules.h"
#include "document/serversettings.h"
#include "history/runrecord.h"
#include "run/consolereader.h"
#include "run/consolechannel.h"
#include "run/runclock.h"
#include "run/schedulerunner.h"
#include "run/servermessages.h"
#include "run/serverprocess.h"
#include "run/serverrun.h"
#include "run/steadyrunclock.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

namespace yrl {

using std::chrono::seconds;

// Everything the supervision thread works on. Shared, so a thread left behind when the program leaves
// never touches freed memory.
struct Supervisor::Context {
    std::shared_ptr<ServerRun> run;
    std::shared_ptr<ConsoleChannel> process;
    std::shared_ptr<RunClock> clock;
    LaunchParameters parameters;
    std::atomic<bool> busy{true};

    std::mutex ownerMutex; // guards `owner` against the Supervisor going away
    Supervisor *owner = nullptr;
};

namespace {

RunClock::Duration minutesOf(int minutes)
{
    return std::chrono::duration_cast<RunClock::Duration>(std::chrono::minutes(minutes));
}

RunClock::Duration secondsOf(int secs)
{
    return std::chrono::duration_cast<RunClock::Duration>(seconds(secs));
}

} // namespace

LaunchParameters launchParameters(const ::ServerSettings &settings, const QString &gameFolder,
                                  const QString &productHost)
{
    LaunchParameters parameters;
    parameters.gameFolder = gameFolder;
    parameters.netPort = netPortNumber(settings.netPortLabel);
    parameters.onlineServer = settings.isOnlineServer;
    parameters.signOn = settings.showInYRLServerList && settings.isOnlineServer;
    parameters.serverName = settings.serverName;
    parameters.servMessText = settings.servMessText;
    parameters.productHost = productHost;
    return parameters;
}

Supervisor::Supervisor(ServerRun::Listener *listener, std::shared_ptr<RunClock> clock, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
    , m_clock(clock ? std::move(clock) : std::make_shared<SteadyRunClock>())
{
    // Writes to a server that has gone must never end the program, from whichever thread.
    ServerProcess::ignoreSigpipe();
    m_processFactory = [](const QString &program, const QStringList &arguments, const QString &workingDirectory) {
        return std::make_shared<ServerProcess>(program, arguments, workingDirectory);
    };
    // Runs on the main thread: the readers are ours and must be removed there.
    connect(this, &Supervisor::runFinished, this, [this] {
        delete m_reader.data();
        delete m_errorReader.data();
    });
}

Supervisor::~Supervisor()
{
    if (m_context) {
        const bool busy = m_context->busy.load();
        if (busy) {
            // Stopped first: the loop, woken by the detach, then finds the process gone at once.
            if (m_context->process)
                m_context->process->stop();
            m_context->run->detachListener();
        }
        {
            std::lock_guard lock(m_context->ownerMutex);
            m_context->owner = nullptr;
        }
        // The loop notices the ended process within a tick; a poll of a remote server may hold it a
        // few seconds longer, and a leaving program does not wait for that.
        for (int i = 0; i < 300 && m_context->busy.load(); ++i)
            QThread::msleep(10);
    }
    if (m_thread.joinable()) {
        if (m_context && m_context->busy.load())
            m_thread.detach();
        else
            m_thread.join();
    }
    delete m_reader.data();
    delete m_errorReader.data();
}

QString Supervisor::executablePath(const QString &gameFolder)
{
    return gameFolder + QStringLiteral("/vozar_lnxded");
}

QStringList Supervisor::serverArguments(int netPort, bool onlineServer)
{
    QStringList arguments{QStringLiteral("+exec ") + serverConfigFileName(netPort),
                          QStringLiteral("+set net_port %1").arg(netPort)};
    if (onlineServer)
        arguments << QStringLiteral("+set dedicated 2");
    return arguments;
}

void Supervisor::setProcessFactory(ProcessFactory factory)
{
    m_processFactory = std::move(factory);
}

void Supervisor::setRunOnCallingThread(bool onCallingThread)
{
    m_onCallingThread = onCallingThread;
}

bool Supervisor::isBusy() const
{
    return m_context && m_context->busy.load();
}

bool Supervisor::gameIsRunning() const
{
    return m_run && m_run->gameIsRunning();
}

std::shared_ptr<ServerRun> Supervisor::run() const
{
    return m_run;
}

void Supervisor::setOptions(const RunOptions &options)
{
    m_options = options;
    if (m_run)
        m_run->setOptions(options);
}

void Supervisor::setBannedListString(const QString &text)
{
    m_bannedListString = text;
    if (m_run)
        m_run->setBannedListString(text);
}

bool Supervisor::prepareRun(const QString &banner)
{
    if (isBusy())
        return false;
    // The views belong to the new run now; whatever the old one still says goes nowhere.
    if (m_run)
        m_run->detachListener();
    m_run = std::make_shared<ServerRun>(m_clock);
    m_run->setOptions(m_options);
    m_run->setBannedListString(m_bannedListString);
    m_run->setListener(m_listener);
    m_run->resetConsole(banner);
    return true;
}

bool Supervisor::launch(const LaunchParameters &parameters)
{
    // The front ends refuse such a port with a message; a server is never started on port 0.
    if (isBusy() || parameters.netPort < 1 || parameters.netPort > 65535)
        return false;
    std::shared_ptr<ConsoleChannel> process =
        m_processFactory(executablePath(parameters.gameFolder),
                         serverArguments(parameters.netPort, parameters.onlineServer), parameters.gameFolder);
    if (!process)
        return false;
    return begin(std::move(process), parameters);
}

bool Supervisor::connectRemote(std::shared_ptr<ConsoleChannel> channel, const LaunchParameters &parameters)
{
    if (isBusy() || !channel)
        return false;
    LaunchParameters remote = parameters;
    remote.gameFolder.clear();
    remote.signOn = false;
    remote.configFile.reset();
    return begin(std::move(channel), remote);
}

bool Supervisor::begin(std::shared_ptr<ConsoleChannel> process, const LaunchParameters &parameters)
{
    // Nothing of an earlier run is reused.
    if (!m_run || m_run->process())
        prepareRun(QString());
    const std::shared_ptr<ServerRun> run = m_run;

    const bool remote = !parameters.remoteLabel.isEmpty();
    run->update([&](SessionState &state) {
        state.phase = SessionPhase::Starting;
        state.remote = remote;
        state.serverName = parameters.serverName;
        state.status = remote ? tr("Connecting to the server...") : tr("Launching the server...");
        state.statusKind = StatusKind::Answering;
        if (parameters.signOn)
            ++state.signOns;
    });
    run->setObserver(parameters.observer);
    run->setProcess(process);

    delete m_reader.data();
    delete m_errorReader.data();
    if (process->readFd() >= 0) {
        m_reader = new ConsoleReader(process->readFd(), this);
        connect(m_reader.data(), &ConsoleReader::gotData, this,
                [run](const QByteArray &chunk) { run->appendConsoleChunk(chunk); });
    }
    if (process->errorFd() >= 0) {
        m_errorReader = new ConsoleReader(process->errorFd(), this);
        connect(m_errorReader.data(), &ConsoleReader::gotData, this,
                [run](const QByteArray &chunk) { run->appendErrorChunk(chunk); });
        connect(m_errorReader.data(), &ConsoleReader::finished, this, [run] { run->flushErrorOutput(); });
    }

    if (m_thread.joinable())
        m_thread.join(); // the previous run is over: isBusy() said so

    auto context = std::make_shared<Context>();
    context->run = run;
    context->process = process;
    context->clock = m_clock;
    context->parameters = parameters;
    context->owner = this;
    m_context = context;

    if (m_onCallingThread)
        launchGameThread(context);
    else
        m_thread = std::thread(&Supervisor::launchGameThread, context);
    return true;
}

void Supervisor::rconCommand(const QString &typed)
{
    if (isBusy())
        m_run->rconCommand(typed);
}

void Supervisor::requestQuit()
{
    if (isBusy())
        m_run->requestQuit();
}

void Supervisor::disconnectRemote()
{
    if (isBusy())
        m_run->setWeHaveToDisconnect(true);
}

void Supervisor::launchGameThread(const std::shared_ptr<Context> &context)
{
    ServerRun &run = *context->run;
    ConsoleChannel &process = *context->process;
    RunClock &clock = *context->clock;
    const LaunchParameters &parameters = context->parameters;

    // A fresh run starts with weHaveToQuit clear; a quit asked for while the launch was still under
    // way is kept rather than cleared, so a signal to leave the program is never lost.
    const bool started = process.start();
    run.setGameIsRunning(started && process.isRunning());
    const bool seenRunning = run.gameIsRunning();

    if (!started) {
        const QString reason = process.errorText();
        if (!reason.isEmpty())
            run.appendConsoleText(QStringLiteral("\n") + reason + QStringLiteral("\n"));
    }

    const bool remote = !parameters.remoteLabel.isEmpty();
    if (seenRunning) {
        run.reportEvent(RunEventKind::Start, remote ? QStringLiteral("connected to %1").arg(parameters.remoteLabel)
                                                    : QStringLiteral("launched"));
        run.update([&](SessionState &state) {
            state.phase = SessionPhase::Running;
            state.serverSeenRunning = true;
            //: %1 is the server's host:port.
            state.launchStatus =
                remote ? tr("Connected to %1.").arg(parameters.remoteLabel) : tr("The server is running.");
            state.launchStatusKind = StatusKind::Running;
            state.currentServMess = tr("[Waiting to send first message.]");
        });
        RunOptions options = run.options();
        RunClock::TimePoint now = clock.now();
        RunClock::TimePoint pollDate = now + secondsOf(kPollSeconds);
        RunClock::TimePoint messageDate = now + minutesOf(options.servMessTime);
        RunClock::TimePoint messageLineDate = messageDate;
        RunClock::TimePoint heartBeatDate = now + secondsOf(kHeartBeatSeconds);
        QString servMessText = parameters.servMessText;
        QStringList servMessLines = serverMessageLines(servMessText, parameters.productHost);
        const QString advertLine = servMessLines.last();
        qsizetype lineCounter = 0;

        const auto steadyMs = [&clock] { return qint64(clock.now().time_since_epoch().count()); };
        ScheduleRunner schedule(options.schedule, clock.timeZone(), remote);
        schedule.start(clock.wallNow(), steadyMs());
        // The state shows the next task, or the end that waits for the server to empty.
        const auto showNextTask = [&] {
            QString what;
            QDateTime at;
            const auto waiting = schedule.waiting();
            if (const auto task = waiting ? waiting : schedule.next()) {
                what = scheduleWhatText(task->first);
                at = task->second;
            }
            run.update([&](SessionState &state) {
                state.nextTask = what;
                state.nextTaskAt = at;
                state.nextTaskWaits = waiting.has_value();
            });
        };
        showNextTask();

        while (run.gameIsRunning()) {
            // A tick a second; the administrator's lines go out as soon as they come.
            run.waitForWork(seconds(1));
            run.sendQueued();
            run.setGameIsRunning(process.isRunning());
            if (!run.gameIsRunning())
                break;
            if (run.weHaveToDisconnect()) {
                // What the administrator sent before leaving still goes out.
                run.sendQueued();
                process.stop();
                break;
            }
            if (run.weHaveToQuit()) {
                // The announcement (and whatever came before it) ahead of the quit.
                run.sendQueued();
                run.talkToServer(QStringLiteral("quit"));
                continue;
            }
            options = run.options();
            if (!options.servMessText.isEmpty() && options.servMessText != servMessText) {
                // New messages go on from the same place in the cycle; a shorter cycle ends at once.
                servMessText = options.servMessText;
                servMessLines = serverMessageLines(servMessText, parameters.productHost);
                lineCounter = std::min(lineCounter, servMessLines.size());
            }

            // What became due under the settings it was due under runs first; an edit applies from now on.
            const ScheduleStep step = schedule.tick(clock.wallNow(), steadyMs(), run.humansOnServer());
            if (options.schedule != schedule.settings())
                schedule.setSettings(options.schedule, clock.wallNow());
            for (const QString &note : step.notes)
                run.appendConsoleText(QStringLiteral("\n") + note + QStringLiteral("\n"));
            for (const QString &line : step.lines)
                run.talkToServer(line);
            showNextTask();
            if (step.end != ScheduleStep::End::None) {
                run.requestScheduledEnd(step.end == ScheduleStep::End::Restart, step.endDetail);
                continue;
            }

            if (clock.hasPassed(pollDate)) {
                run.pollServer();
                // A quit or a disconnect asked for during the poll's wait comes first.
                if (run.weHaveToQuit() || run.weHaveToDisconnect()) {
                    pollDate = clock.now() + secondsOf(kPollSeconds);
                    continue;
                }
                if (options.autoKickEnabled)
                    run.autoKickPlayers();
                if (options.leadMessEnabled && run.playerCount() > 0)
                    run.sendLeaderMessages();
                pollDate = clock.now() + secondsOf(kPollSeconds);
            }

            if (options.servMessEnabled && clock.hasPassed(messageDate) && clock.hasPassed(messageLineDate)) {
                if (lineCounter >= servMessLines.size()) {
                    // The cycle has run out: the next one opens servMessTime minutes from now.
                    messageDate = clock.now() + minutesOf(options.servMessTime);
                    messageLineDate = messageDate;
                    lineCounter = 0;
                } else {
                    const QString currentLine = servMessLines.at(lineCounter++);
                    // An empty line costs a tick but no wait: the next element follows at the next tick.
                    if (!currentLine.isEmpty()) {
                        if (currentLine != advertLine)
                            run.update([&](SessionState &state) { state.currentServMess = currentLine; });
                        run.say(currentLine);
                        // Moved on from its own value, so the lines keep their rhythm when a tick runs late.
                        messageLineDate += secondsOf(options.servMessWait);
                    }
                }
            }

            if (clock.hasPassed(heartBeatDate)) {
                run.update([](SessionState &state) { ++state.signOns; });
                heartBeatDate = clock.now() + secondsOf(kHeartBeatSeconds);
            }
        }
    }

    if (seenRunning) {
        if (run.weHaveToDisconnect())
            run.reportEvent(RunEventKind::End, QStringLiteral("disconnected"));
        else if (run.scheduledEnd() == ServerRun::ScheduledEnd::Restart)
            run.reportEvent(RunEventKind::End, QStringLiteral("scheduled restart"));
        else if (run.scheduledEnd() == ServerRun::ScheduledEnd::Quit)
            run.reportEvent(RunEventKind::End, QStringLiteral("scheduled quit"));
        else if (run.weHaveToQuit())
            run.reportEvent(RunEventKind::End, QStringLiteral("quit"));
        else if (run.listenerDetached())
            run.reportEvent(RunEventKind::End, QStringLiteral("the program left"));
        else if (remote)
            run.reportEvent(
                RunEventKind::Crash,
                QStringLiteral("The server at %1 stopped answering; the session is over.").arg(parameters.remoteLabel));
        else
            run.reportEvent(RunEventKind::Crash, QStringLiteral("The server ended without being asked to quit."));
    }

    // The end of the run. Its pauses are for the eyes of the administrator; a program that is leaving
    // skips them.
    const auto endPause = [&] {
        if (!run.listenerDetached())
            clock.pause(seconds(1));
    };
    // From here on nothing more is asked of the server: a request now is refused, not left unsent.
    run.closeRequests();
    // Red only for a problem: a server that ended because its administrator asked is no news.
    const bool asked = run.weHaveToQuit() || run.weHaveToDisconnect();
    run.update([](SessionState &state) { state.phase = SessionPhase::Ending; });
    if (!remote)
        run.appendConsoleText(QStringLiteral("\nPlease wait, server is going down...\n"));
    else if (run.weHaveToDisconnect())
        run.appendConsoleText(
            QStringLiteral("\nDisconnected from %1; the server keeps running.\n").arg(parameters.remoteLabel));
    else
        run.appendConsoleText(QStringLiteral("\nThe session with %1 has ended.\n").arg(parameters.remoteLabel));
    endPause();
    // The run's configuration file goes with the run: removed, then its lock released.
    context->parameters.configFile.reset();
    run.update([&](SessionState &state) {
        state.phase = SessionPhase::Closing;
        state.launchStatus = remote ? tr("Not connected.") : tr("The server is not running.");
        state.launchStatusKind = asked ? StatusKind::Ended : StatusKind::NotAnswering;
    });
    endPause();
    run.setGameIsRunning(false);
    run.closeConsole();
    run.update([](SessionState &state) {
        state.phase = SessionPhase::Ended;
        state.busy = false;
        state.playerCount = 0;
    });

    std::lock_guard lock(context->ownerMutex);
    context->busy.store(false);
    if (context->owner)
        emit context->owner->runFinished();
}

} // namespace yrl
