#pragma once

#include "run/schedulerunner.h"
#include "run/statuspoll.h"

#include <QDateTime>

#include <QList>
#include <QString>

struct ServerSettings;

namespace yrl {

// The options the supervision loop reads at every tick.
struct RunOptions {
    bool servMessEnabled = false;
    bool leadMessEnabled = false;
    bool autoKickEnabled = false; // integer value of enableAutoKick is 1
    int servMessTime = 4;         // minutes between cycles of server messages
    int servMessWait = 8;         // seconds between the lines of one cycle
    bool signOnEnabled = false;   // showInYRLServerList and isOnlineServer both on
    ScheduleSettings schedule;
    // The normalised server messages, when they changed while the server runs (the headless mode's
    // reload); empty: the run keeps the text its launch was given (LaunchParameters::servMessText).
    QString servMessText;

    bool operator==(const RunOptions &) const = default;
};

// The run's options as a settings document holds them; the window and the headless runner both read
// them through here.
RunOptions runOptions(const ::ServerSettings &settings);

// Where a session stands. A session goes through these in order; a launch that stops before the
// server was started goes from Preparing straight back to Idle.
enum class SessionPhase {
    Idle,      // nothing under way
    Preparing, // the launch waits for the list of maps, or pauses after writing the configuration;
               // a remote session waits for the server's first answer
    Starting,  // the process is being started, or the remote console opened
    Running,   // supervised: polls, messages, the administrator's requests
    Ending,    // the run is over; the console says so
    Closing,   // the main window is back to idle and says the server is not running
    Ended,     // over: the management window goes, a new launch is possible
};

// What the status lines say about the server, whatever words they use.
enum class StatusKind {
    Running,      // the server runs and answers
    Answering,    // a request or a step is under way; the answer is awaited
    NotAnswering, // the server ended by itself, stopped answering, or never started
    Ended,        // the run ended as the administrator asked
};

// One run's state as data. The engine changes it on its own thread; a session hands each new state to
// its views on the main thread.
struct SessionState {
    SessionPhase phase = SessionPhase::Idle;
    bool remote = false; // administered over the remote console
    QString serverName;  // manServerName
    QString status;      // manServerStatus
    StatusKind statusKind = StatusKind::Answering;
    QString launchStatus; // the main window's statusMessage
    StatusKind launchStatusKind = StatusKind::Answering;
    bool serverSeenRunning = false; // the process started (or the remote console answered) in this run
    bool busy = false;              // a request or an automatic action is on its way to the server
    bool quitting = false;          // the quit was asked for: nothing more to ask of the server
    QString currentServMess;        // the server message sent last
    QString currentMap;             // the map of the newest status answer
    QString playerCountText;        // noOfPlayers; empty before the first status answer
    QList<PlayerEntry> players;     // the newest status answer, highest score first, kicks marked
    int playerCount = 0;            // the badge on the application icon
    int signOns = 0;                // announcements to the online server list (they do nothing so far)
    // The schedule's next task ("restart the server") and when it runs; while a restart waits for the
    // server to empty, that restart and the latest time it waits until.
    QString nextTask;
    QDateTime nextTaskAt;
    bool nextTaskWaits = false;

    bool operator==(const SessionState &) const = default;
};

} // namespace yrl
