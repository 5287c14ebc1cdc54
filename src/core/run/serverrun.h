#pragma once

#include "run/consolelog.h"
#include "run/runclock.h"
#include "run/sessionstate.h"
#include "run/statuspoll.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace yrl {

class ConsoleChannel;
class RunObserver;
struct RunEvent;
enum class RunEventKind;

// One console line on its way to the server, and the pause that follows it before the next one.
struct OutgoingLine {
    QString line;
    int pauseAfterMs = 250;
};

// One server run: its state as data, its console log, and the console channel with the lines queued
// for it. Each launch makes a new one.
//
// Threads: the supervision thread alone writes to the server; every other thread (the window's, a
// headless runner's) queues its lines, which the supervision thread sends in order with their pauses.
// So no caller ever waits for the server. The state, the log and the queue have locks of their own.
class ServerRun
{
    Q_DECLARE_TR_FUNCTIONS(ServerRun)

public:
    static constexpr int kTalkPauseMs = 250;
    static constexpr int kAnswerCheckMs = 100;

    // Told of each new state and each change of the console log, on the thread that made it, in the
    // order they happened (the run's lock is held meanwhile: hand the news on, never call back).
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void runStateChanged(const ServerRun &run, const SessionState &state) = 0;
        // Either the whole log is replaced by `text`, or `text` is appended at its end.
        virtual void runConsoleChanged(const ServerRun &run, const QString &text, bool replaceAll) = 0;
    };

    explicit ServerRun(std::shared_ptr<RunClock> clock);
    ~ServerRun();

    ServerRun(const ServerRun &) = delete;
    ServerRun &operator=(const ServerRun &) = delete;

    // Each run has a number of its own, never used again in this process.
    quint64 id() const { return m_id; }

    // Set before the supervision thread starts.
    void setListener(Listener *listener);
    // From now on nobody is told anything: the program is leaving, or a newer run took the views.
    // Once this has returned, no call to the listener is under way.
    void detachListener();
    bool listenerDetached() const { return m_listenerDetached.load(); }

    // --- state ---
    SessionState state() const;
    // Changes the state and tells the listener, when the change changed anything.
    void update(const std::function<void(SessionState &)> &change);

    // --- what the run reads, set by whoever owns the document ---
    void setOptions(const RunOptions &options);
    RunOptions options() const;
    // The one-string form of the ban list (addresses joined by single blanks), read by auto-kick and bans.
    void setBannedListString(const QString &text);
    QString bannedListString() const;

    // --- console log (Latin-1, bounded) ---
    void resetConsole(const QString &banner);
    // Server output; dropped once the console has been closed at the end of the run.
    void appendConsoleChunk(const QByteArray &chunk);
    // The server's standard error: each whole line goes into the log as "stderr: LINE", on a line of
    // its own. A last line without its end comes with flushErrorOutput(), when the stream closes.
    void appendErrorChunk(const QByteArray &chunk);
    void flushErrorOutput();
    // Lines of our own ("Please wait, server is going down...", a start failure).
    void appendConsoleText(const QString &text);
    QString consoleText() const;
    void closeConsole();

    // --- players of the newest status answer, highest score first ---
    QList<PlayerEntry> playerArray() const;
    qsizetype playerCount() const;
    std::optional<PlayerEntry> playerAt(qsizetype row) const;
    // Marks the entry as kicked, when the row still holds it; false otherwise.
    bool markPlayerKicked(qsizetype row, const PlayerEntry &entry, const QString &mark);
    // The leading number of the count text last shown (0 before the first status answer).
    int shownPlayerCount() const;

    // --- run flags ---
    bool gameIsRunning() const { return m_gameIsRunning.load(); }
    void setGameIsRunning(bool running) { m_gameIsRunning.store(running); }
    bool weHaveToQuit() const { return m_weHaveToQuit.load(); }
    bool banListChanged() const { return m_banListChanged.load(); }
    void setBanListChanged(bool changed = true) { m_banListChanged.store(changed); }
    // The administrator leaves a remote server: the session ends and the server keeps running.
    bool weHaveToDisconnect() const { return m_weHaveToDisconnect.load(); }
    void setWeHaveToDisconnect(bool disconnect);

    // Told of each poll and of the run's events. Set before the supervision thread starts.
    void setObserver(std::shared_ptr<RunObserver> observer) { m_observer = std::move(observer); }
    // Reports an event of the run, stamped now, to the observer if there is one.
    void reportEvent(RunEventKind kind, const QString &detail = QString());

    void setProcess(std::shared_ptr<ConsoleChannel> process);
    std::shared_ptr<ConsoleChannel> process() const;

    // --- requests, from any thread ---
    // The run takes requests from its start until its supervision is over; then closeRequests().
    bool acceptsRequests() const { return !m_requestsClosed.load(); }
    // Queues lines for the supervision thread. The state says busy until they are sent. Dropped once
    // the run takes no more requests.
    void queueLines(const QList<OutgoingLine> &lines);
    // The administrator's typed line: "/cmd" raw, anything else as chat.
    void rconCommand(const QString &typed);
    // Announces the quit and has the supervision thread end the server after the lines queued before.
    void requestQuit();
    // The schedule ends the run (its warnings were the announcement): quit, and for a restart the front
    // end launches again when the run is over. Ignored when the run is already quitting.
    void requestScheduledEnd(bool restart, const QString &detail);
    enum class ScheduledEnd {
        None,
        Restart,
        Quit
    };
    ScheduledEnd scheduledEnd() const { return ScheduledEnd(m_scheduledEnd.load()); }
    // The people (not bots) in the newest status answer of this run; nullopt before the first.
    std::optional<int> humansOnServer() const;

    // --- the supervision thread ---
    // The supervision is over: what is still queued is dropped, and requests are refused from now on.
    void closeRequests();
    // Pauses for `duration`, or less when lines are queued or the run is asked to end meanwhile.
    void waitForWork(RunClock::Duration duration);
    // Sends what is queued, each line followed by its pause.
    void sendQueued();
    // Writes one command line, then pauses 0.25 s, also when the line is dropped.
    void talkToServer(const QString &line);
    // "say " + the text made harmless for the console.
    void say(const QString &text);
    // The status poll: sends "status", parses the newest status block and shows what changed.
    void pollServer();
    // Kicks the players whose address is in the ban list. Acts only on a player list the last poll
    // rebuilt, and only once on it: an old list may name slots that new players have taken since.
    void autoKickPlayers();
    // The leading and last players, after a poll.
    void sendLeaderMessages();

private:
    void tellConsole(const QString &text, bool replaceAll);
    void wake();

    const quint64 m_id;
    std::shared_ptr<RunClock> m_clock;
    std::atomic<Listener *> m_listener{nullptr};
    std::atomic<bool> m_listenerDetached{false};

    // Guards the state, the options and the ban list.
    mutable std::mutex m_stateMutex;
    SessionState m_state;
    RunOptions m_options;
    QString m_bannedListString;
    // state.players came from the newest status answer and auto-kick has not acted on it yet.
    bool m_playersFresh = false;

    // Guards the console log; the status poll parses a copy, so output is never held up by it.
    mutable std::mutex m_consoleMutex;
    ConsoleLog m_console;
    QByteArray m_errorLine; // the server's error output since its last line end
    bool m_consoleOpen = true;

    // The lines on their way, and the wake-up of the supervision thread's pause.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<OutgoingLine> m_queue;
    bool m_woken = false;
    std::atomic<bool> m_requestsClosed{false};

    std::atomic<int> m_shownPlayerCount{0};
    std::atomic<bool> m_gameIsRunning{false};
    std::atomic<bool> m_weHaveToQuit{false};
    std::atomic<bool> m_banListChanged{false};
    std::atomic<bool> m_weHaveToDisconnect{false};
    std::atomic<int> m_scheduledEnd{int(ScheduledEnd::None)};
    // Whose end it is: the administrator's quit and the schedule's end decide under this lock.
    std::mutex m_endMutex;

    std::shared_ptr<RunObserver> m_observer;
    QString m_lastMap; // the map of the newest complete poll; touched by the supervision thread only

    mutable std::mutex m_processMutex;
    std::shared_ptr<ConsoleChannel> m_process;
};

} // namespace yrl
