#pragma once

#include "run/serverrun.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <thread>

struct ServerSettings;

namespace yrl {

class ConsoleReader;
class RunConfigFile;
class RunObserver;
class ConsoleChannel;
class RunClock;

// What the launch hands to the engine, read from the main window's settings.
struct LaunchParameters {
    QString gameFolder;        // working directory; the server is gameFolder + "/vozar_lnxded"
    int netPort = 0;           // integer value of setNetPort
    bool onlineServer = false; // integer value of isOnlineServer is 1: adds "+set dedicated 2"
    bool signOn = false;       // showInYRLServerList and isOnlineServer both on
    QString serverName;        // shown in manServerName
    QString servMessText;      // the normalised server messages, read once per run
    QString productHost;       // host of the product web address, for the advert line
    QString remoteLabel;       // "host:port" of a server administered over its remote console; empty for ours
    std::shared_ptr<RunObserver> observer; // told of each poll and of the run's events; may be null
    // The run's own configuration file, main/yrlmoh-PORT.cfg, written and locked by the front end; the
    // supervisor drops it (removed, then unlocked) when the run ends. Null for a remote server.
    std::shared_ptr<RunConfigFile> configFile;
};

// The parameters of a launch here, from the settings as the launch normalised them.
LaunchParameters launchParameters(const ::ServerSettings &settings, const QString &gameFolder,
                                  const QString &productHost);

// Runs the dedicated server: the launch's process steps, the supervision thread with its timers,
// and the end of the run. Lives on the main thread, inside a Session; each run tells the session's
// listener of its state.
class Supervisor : public QObject
{
    Q_OBJECT
public:
    using ProcessFactory = std::function<std::shared_ptr<ConsoleChannel>(
        const QString &program, const QStringList &arguments, const QString &workingDirectory)>;

    static constexpr int kPollSeconds = 30;
    static constexpr int kHeartBeatSeconds = 28800;

    // Without a clock the engine runs in real time. The listener (may be null) hears of every run.
    explicit Supervisor(ServerRun::Listener *listener, std::shared_ptr<RunClock> clock = nullptr,
                        QObject *parent = nullptr);
    // If a server still runs (the program is leaving), it is ended and the listener is told no more.
    ~Supervisor() override;

    static QString executablePath(const QString &gameFolder);
    // "+exec yrlmoh-PORT.cfg", the port, and the online server's switch.
    static QStringList serverArguments(int netPort, bool onlineServer);

    // Tests: a scripted process instead of a real one, and the loop run inside launch() itself.
    void setProcessFactory(ProcessFactory factory);
    void setRunOnCallingThread(bool onCallingThread);

    // A run or its end-of-run sequence is still under way; a launch is refused until it is over.
    bool isBusy() const;
    bool gameIsRunning() const;

    // What every run reads, handed to the run under way and to each one prepared after.
    void setOptions(const RunOptions &options);
    void setBannedListString(const QString &text);

    // Launch steps 4 and 9: a fresh run (empty player list, banListChanged cleared) whose console
    // holds only the banner. False while busy.
    bool prepareRun(const QString &banner);
    // Launch steps 13 to 20: the process with its pipes, the console reader, the supervision thread.
    // Uses the run prepared last (prepares one with an empty banner if there is none). False while busy.
    bool launch(const LaunchParameters &parameters);
    // Administers a server that runs elsewhere through `channel` (not yet started): the same supervision
    // as for a launched server, with no process and no configuration file of ours. False while busy.
    bool connectRemote(std::shared_ptr<ConsoleChannel> channel, const LaunchParameters &parameters);

    // The newest run: its console log, player list and flags stay readable after it has ended.
    // Null before the first prepareRun.
    std::shared_ptr<ServerRun> run() const;

    // Requests to the run under way, queued for its supervision thread; nothing while none runs.
    void rconCommand(const QString &typed);
    // Announces the quit, then ends the server. Wait for runFinished before leaving.
    void requestQuit();
    // Ends a remote session and leaves the server running.
    void disconnectRemote();

signals:
    // The end-of-run sequence is over; a new launch is possible. Emitted on the supervision thread:
    // connect it with a receiver object on the main thread so it arrives there.
    void runFinished();

private:
    struct Context;
    static void launchGameThread(const std::shared_ptr<Context> &context);
    void onConsoleData(const QByteArray &chunk);
    bool begin(std::shared_ptr<ConsoleChannel> channel, const LaunchParameters &parameters);

    ServerRun::Listener *m_listener;
    std::shared_ptr<RunClock> m_clock;
    RunOptions m_options;
    QString m_bannedListString;
    ProcessFactory m_processFactory;
    bool m_onCallingThread = false;

    std::shared_ptr<ServerRun> m_run;
    std::shared_ptr<Context> m_context; // the run the supervision thread works on
    QPointer<ConsoleReader> m_reader;
    QPointer<ConsoleReader> m_errorReader;
    std::thread m_thread;
};

} // namespace yrl
