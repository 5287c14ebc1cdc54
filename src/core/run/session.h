#pragma once

// One server under administration: a server started here, or one reached over its remote console.
//
//     yrl::Session session;                          // on the main thread; any number may live at once
//     session.setOptions(yrl::runOptions(settings));
//     session.setBannedListString(banList.setBanListString());
//     QObject::connect(&session, &yrl::Session::stateChanged, view, [&] { show(session.state()); });
//     session.prepareRun(banner);
//     session.launch(parameters);                    // or connectRemote(channel, parameters)
//     session.kick(row);                             // row: index into session.state().players
//
// - The session keeps the run's state as data (SessionState) and tells whoever listens through its
//   signals, always on its own thread. Any number of views may listen, or none.
// - Requests (kick, ban, map, bots, a console line, quit, disconnect) are checked at once, on the
//   caller's thread, and their console lines are queued: the supervision thread sends them in order
//   with the pauses the server needs. No request ever waits for the server.
// - Questions (a ban, zero bots, quit with players connected) go out as questionAsked. A front end
//   that listens answers with answer(), whenever it can; a session nobody listens to answers by its
//   own rule: ban, keep the bots, quit.
// - Outcome Refused means the input was unusable and nothing was sent (a window beeps). NoEntry,
//   Ignored and Cancelled are silent; Asked means the answer is still awaited.

#include "run/liveadmin.h"
#include "run/serverrun.h"
#include "run/sessionstate.h"
#include "run/supervisor.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace yrl {

class ConsoleChannel;
class RunClock;

struct SessionQuestion {
    enum class Kind {
        Ban,
        ZeroBots,
        QuitWithPlayers
    };
    int id = 0;
    Kind kind = Kind::Ban;
    QString title;
    QString message;
    QString yesButton; // the answer that goes ahead
    QString noButton;
    bool yesIsDefault = true;
};

class Session : public QObject, public ServerRun::Listener
{
    Q_OBJECT
public:
    // Without a clock the session runs in real time.
    explicit Session(std::shared_ptr<RunClock> clock = nullptr, QObject *parent = nullptr);
    // A server still running here is ended; views are told nothing more.
    ~Session() override;

    // The engine, for tests (a scripted process, the loop run inside launch()).
    Supervisor &supervisor() { return *m_supervisor; }

    // --- what the runs read ---
    void setOptions(const RunOptions &options);
    void setBannedListString(const QString &text);
    QString bannedListString() const { return m_bannedListString; }

    // --- the run ---
    // The state as last told on this thread.
    const SessionState &state() const { return m_state; }
    // A run, or the end of one, is under way.
    bool isBusy() const { return m_supervisor->isBusy(); }
    bool gameIsRunning() const { return m_supervisor->gameIsRunning(); }
    // The newest run: its console log stays readable after it has ended. Null before the first prepareRun.
    std::shared_ptr<ServerRun> run() const { return m_supervisor->run(); }
    QString consoleText() const;

    // A launch or a connection waits before the run begins (for the maps, after the configuration,
    // for the first answer): the state says so with `launchStatus`, and the wait ends with
    // prepareRun and launch, or with abandonPreparing.
    void beginPreparing(const QString &launchStatus, bool remote);
    // The wait ended without a run: back to Idle, saying `launchStatus` (the last words when empty).
    void abandonPreparing(const QString &launchStatus = QString(), StatusKind kind = StatusKind::Ended);
    // A fresh run (no players, no queued lines) whose console holds only the banner. False while busy.
    bool prepareRun(const QString &banner);
    bool launch(const LaunchParameters &parameters);
    bool connectRemote(std::shared_ptr<ConsoleChannel> channel, const LaunchParameters &parameters);

    // --- requests ---
    // "say ---- The admin is kicking NAME...", then "clientkick N"; marks the entry "------- KICKED!".
    AdminOutcome kick(qsizetype row);
    // Asks, announces the ban, kicks the player when auto-kick is off, and adds the address to the
    // ban list (banListChanged), also when the run ended while the question was open.
    AdminOutcome ban(qsizetype row);
    // "say ---- The admin is changing the current map...", then "map NAME".
    AdminOutcome changeMap(const QString &mapName);
    // The bot field's text as typed: digits only, or empty. Asks when the number fills the server;
    // botsChanged tells the numbers that were set.
    AdminOutcome changeBots(const QString &text, int maxPlayers);
    // The administrator's typed line: "/cmd" raw, anything else as chat.
    void command(const QString &typed);
    // The quit: asks first when players are connected. False when nothing runs or the answer was no.
    bool quit();
    // The quit without the question (the program leaves, a signal, a headless runner).
    void requestQuit();
    // Ends a remote session; the server keeps running.
    void disconnectRemote();

    // The answer to question `id`; an answer to a question no longer open is ignored.
    void answer(int id, bool yes);

    // The bots check of a launch: asks only when the number fills the server. `done` receives the
    // label to use ("0" after "Zero bots") and whether the answer changed it.
    void checkBotsValue(const QString &botsLabel, int maxPlayers, std::function<void(QString, bool)> done);

signals:
    void stateChanged();
    // The console log: either the whole text is replaced by `text`, or `text` is appended at its end.
    void consoleChanged(const QString &text, bool replaceAll);
    void questionAsked(const yrl::SessionQuestion &question);
    // A ban changed the one-string ban list.
    void banListChanged(const QString &bannedListString);
    // A bot change went out: the main window's number and the management window's field.
    void botsChanged(const QString &botsLabel, const QString &manSetBotsLabel);
    // The end of the run is over; a new launch is possible.
    void finished();

protected:
    // What the runs tell, from any thread; brought to this object's thread in the order it was told.
    void runStateChanged(const ServerRun &run, const SessionState &state) override;
    void runConsoleChanged(const ServerRun &run, const QString &text, bool replaceAll) override;

private:
    void setState(const SessionState &state);
    // Changes the state while no run is under way.
    void changeBetweenRuns(const std::function<void(SessionState &)> &change);
    // Asks `question` (its id is filled in here); `then` runs with the answer, now or later.
    void ask(SessionQuestion question, std::function<void(bool)> then);
    // The run a request acts on, and the entry at `row` of the players shown.
    AdminOutcome entryAt(qsizetype row, std::shared_ptr<ServerRun> &run, PlayerEntry &entry) const;
    void sendBots(const std::shared_ptr<ServerRun> &run, QString botsLabel, QString shown);
    // Marks the kicked entry in the run, and in the state shown here.
    void markKicked(const std::shared_ptr<ServerRun> &run, qsizetype row, const PlayerEntry &entry);

    std::unique_ptr<Supervisor> m_supervisor;
    SessionState m_state;
    QString m_bannedListString;
    RunOptions m_options;
    int m_nextQuestion = 1;
    QHash<int, std::function<void(bool)>> m_openQuestions;
};

} // namespace yrl

Q_DECLARE_METATYPE(yrl::SessionQuestion)
