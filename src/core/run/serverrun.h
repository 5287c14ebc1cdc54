#pragma once

#include "run/consolelog.h"
#include "run/statuspoll.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace yrl {

class ConsoleChannel;
class RunClock;
class RunHost;
class RunObserver;
struct RunEvent;
enum class RunEventKind;

// The state of one server run, shared by the main thread and the supervision thread, and the console
// channel with the administrator's actions that sit on it. Each launch makes a new one.
class ServerRun
{
public:
    static constexpr int kTalkPauseMs = 250;
    static constexpr int kAnswerCheckMs = 100;

    ServerRun(RunHost &host, std::shared_ptr<RunClock> clock);
    ~ServerRun();

    ServerRun(const ServerRun &) = delete;
    ServerRun &operator=(const ServerRun &) = delete;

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
    // Marks the row as kicked ("------- KICKED!"); false when the row no longer exists.
    bool markPlayerKicked(qsizetype row, const QString &mark);
    // The leading number of the count text last shown (0 while "Please wait while the game starts...").
    int shownPlayerCount() const;

    // --- run flags ---
    bool gameIsRunning() const { return m_gameIsRunning.load(); }
    void setGameIsRunning(bool running) { m_gameIsRunning.store(running); }
    bool weHaveToQuit() const { return m_weHaveToQuit.load(); }
    void setWeHaveToQuit(bool quit) { m_weHaveToQuit.store(quit); }
    bool banListChanged() const { return m_banListChanged.load(); }
    // The administrator leaves a remote server: the session ends and the server keeps running.
    bool weHaveToDisconnect() const { return m_weHaveToDisconnect.load(); }
    void setWeHaveToDisconnect(bool disconnect) { m_weHaveToDisconnect.store(disconnect); }
    void setBanListChanged(bool changed = true) { m_banListChanged.store(changed); }

    // Told of each poll and of the run's events. Set before the supervision thread starts.
    void setObserver(std::shared_ptr<RunObserver> observer) { m_observer = std::move(observer); }
    // Reports an event of the run, stamped now, to the observer if there is one.
    void reportEvent(RunEventKind kind, const QString &detail = QString());

    void setProcess(std::shared_ptr<ConsoleChannel> process);
    std::shared_ptr<ConsoleChannel> process() const;

    // --- the console channel ---
    // Writes one command line, then pauses the calling thread 0.25 s, also when the line is dropped.
    void talkToServer(const QString &line);
    // "say " + the text made harmless for the console.
    void say(const QString &text);

    // The status poll: sends "status", parses the newest status block and shows what changed.
    void pollServer();
    // Kicks the players whose address is in bannedListString. Acts only on a player list the last poll
    // rebuilt, and only once on it: an old list may name slots that new players have taken since.
    void autoKickPlayers();
    // The leading and last players, after a poll.
    void sendLeaderMessages();

    // The administrator's typed line: "/cmd" raw, anything else as chat.
    void rconCommand(const QString &typed);
    // The quit action: asks the host first when players are connected. False when the answer was no.
    bool quitGame();
    // The same quit without the question (a signal to end the program, a headless runner).
    void requestQuit();

    // From now on host calls go nowhere: the program is leaving and its windows are going away.
    void detachHost();
    bool hostDetached() const { return m_hostDetached.load(); }
    RunHost &host();

private:
    RunHost *m_host;
    std::atomic<bool> m_hostDetached{false};
    std::shared_ptr<RunClock> m_clock;

    // One lock guards the console log and the player array, so the status poll on the supervision
    // thread never sees them half changed by the main thread. Never held while calling the host.
    mutable std::mutex m_mutex;
    ConsoleLog m_console;
    QByteArray m_errorLine; // the server's error output since its last line end
    QList<PlayerEntry> m_players;
    // m_players came from the newest status answer and auto-kick has not acted on it yet.
    bool m_playersFresh = false;
    bool m_consoleOpen = true;

    std::atomic<int> m_shownPlayerCount{0};
    std::atomic<bool> m_gameIsRunning{false};
    std::atomic<bool> m_weHaveToQuit{false};
    std::atomic<bool> m_banListChanged{false};
    std::atomic<bool> m_weHaveToDisconnect{false};

    std::shared_ptr<RunObserver> m_observer;
    QString m_lastMap; // the map of the newest complete poll; touched by the supervision thread only

    mutable std::mutex m_processMutex;
    std::shared_ptr<ConsoleChannel> m_process;
};

} // namespace yrl
