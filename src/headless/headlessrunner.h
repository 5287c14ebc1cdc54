#pragma once

#include "headlesscommandline.h"
#include "headlessinput.h"
#include "headlessoutput.h"
#include "run/restartpolicy.h"
#include "document/serversettings.h"
#include "run/liveadmin.h"
#include "run/rconlink.h"
#include "run/sessionstate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace yrl {

class ConsoleReader;
class DesktopNotifier;
class HistoryWriter;
class RunNotifications;
class RunObserverList;
class HangupSignal;
class Session;
class TerminationSignals;
struct SessionQuestion;

// With --connect it administers a server that runs elsewhere instead, over the game's remote console:
// the same supervision, no process and no file of ours on that host, and !quit only disconnects.
//
// Runs one settings document on a host without a display: loads it, checks the game folder, writes
// the configuration and launches the dedicated server through the same Supervisor the window uses.
// Standard input carries the administrator's lines, SIGTERM and SIGINT quit the server like the quit
// action, SIGHUP reloads the document into the run under way, and with --restart-on-crash a server that
// ended by itself is started again. Bans made during a run are kept the moment they are made: in the
// document, or for a service (--service), whose document is root's, in a ban file of its own in its
// state folder.
//
// It is a view of one Session: the session's state changes become notice lines (each only when it
// differs from the last one), its console goes to the output, and its questions are answered by rule.
class HeadlessRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int kExitQuit = 0;
    static constexpr int kExitServerFailed = 1;
    static constexpr int kExitSetupProblem = 2;

    explicit HeadlessRunner(const HeadlessOptions &options, QObject *parent = nullptr);
    ~HeadlessRunner() override;

    // Loads and checks everything, then starts the first launch. False when the run cannot begin;
    // the reason has been printed and exitCode() holds the status.
    bool start();
    int exitCode() const { return m_exitCode; }

    // The commands typed on standard input that the runner carries out itself ("!kick 2"): the table
    // that parsing, "!help" and the dispatch read. A new command is a row of it and a handler.
    static HeadlessCommands commands();

signals:
    // The program is done; emitted once, never from inside start().
    void finished(int exitCode);

private:
    // The "More bots than players" question, as a warning line answered "Never mind".
    LiveAdmin::ZeroBotsQuestion zeroBotsWarning();
    void warnAboutBots(const QString &message);
    void onStateChanged();
    void onQuestion(const SessionQuestion &question);
    void noticeIfChanged(QString &last, const QString &text,
                         HeadlessOutput::Priority priority = HeadlessOutput::Priority::Info);
    enum class State {
        Idle,
        Launching,
        Running,
        WaitingToRestart,
        Finished
    };

    bool loadDocument();
    bool prepareRemote();
    bool checkGameFolder();
    void prepareSettings();

    void beginLaunch();
    void finishLaunch();
    void onRunFinished();
    // The player history and the desktop notifications the runs report to.
    void prepareWatching();
    // A service's configuration must be beyond its own reach; false (with the reason printed) when not.
    bool checkServiceLayout();
    // The document's bans, and a service's own bans from its state folder: the list the runs enforce.
    void prepareBans();
    // Keeps the addresses banned since the last call, at once: in a service's ban file, or in the document.
    void keepNewBans(const QString &bannedListString);
    bool writeBansIntoDocument(const QStringList &banned);
    bool writeBansIntoBanFile(const QStringList &banned);

    void onInput(const QByteArray &chunk);
    void onInputEnded();
    void handleInput(const HeadlessInput &input);
    // The handlers of the commands() table.
    void showPlayers(const HeadlessInput &input);
    void kickPlayer(const HeadlessInput &input);
    void banPlayer(const HeadlessInput &input);
    void changeMap(const HeadlessInput &input);
    void changeBots(const HeadlessInput &input);
    void showSchedule(const HeadlessInput &input);
    void quitCommand(const HeadlessInput &input);
    void showHelp(const HeadlessInput &input);
    // The replies to the outcomes any session action may have: no such row, no server, already kicked.
    void reportAdminOutcome(AdminOutcome outcome, const HeadlessInput &input);
    void onTerminationSignal(int signalNumber);
    // SIGHUP: the document is read again with the start's rules; the run takes what it can at once,
    // the rest waits for the next launch. A document that cannot be used changes nothing.
    void reloadDocument();
    // The reloaded document's ban list, plus a service's ban file read again, plus every address banned
    // while this program runs (those hold until it ends).
    void applyReloadedBans(const ServerSettings &document);
    void quitServer();
    void finish(int exitCode);

    HeadlessOptions m_options;
    ServerSettings m_document; // as the document holds it, for writing the bans back
    ServerSettings m_settings; // what the runs use: normalised like the window's launch
    QString m_gameFolder;
    std::optional<RemoteServer> m_remote; // a server elsewhere, administered over its remote console
    QString m_rconPassword;
    bool m_remoteMarked = true;
    QString m_productHost;
    QStringList m_knownBans;   // every address enforced or kept so far; a ban of another is new
    QStringList m_serviceBans; // a service's own bans, as its ban file holds them
    QString m_banFile;         // a service's ban file
    QStringList m_runBans;     // banned while this program runs: enforced until it ends
    QStringList m_unkeptBans;  // bans not written yet (a write failed): tried again with the next ban

    std::unique_ptr<HeadlessOutput> m_output;
    std::unique_ptr<Session> m_session;
    // What the notices said last in this run.
    QString m_lastStatus;
    QString m_lastMap;
    QString m_lastPlayerCount;
    QString m_lastNextTask;
    SessionState m_shownState;
    std::shared_ptr<HistoryWriter> m_history;
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::shared_ptr<RunObserverList> m_observers;
    ConsoleReader *m_input = nullptr;
    TerminationSignals *m_signals = nullptr;
    HangupSignal *m_hangup = nullptr;
    QByteArray m_inputBuffer;
    int m_savedInputFlags = -1;

    RestartPolicy m_restartPolicy;
    QTimer m_launchTimer;
    QTimer m_restartTimer;
    State m_state = State::Idle;
    bool m_quitRequested = false;
    bool m_signalled = false;
    int m_exitCode = kExitQuit;
};

} // namespace yrl
