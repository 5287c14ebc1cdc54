#pragma once

#include "document/scheduletask.h"
#include "run/schedule.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace yrl {

// How a run keeps its schedule, as the settings document has it.
struct ScheduleSettings {
    QList<ScheduleTask> tasks;
    QList<RestartWarning> warnings; // longest lead first
    bool waitsForEmpty = false;
    int waitLimitMinutes = 30;

    bool operator==(const ScheduleSettings &) const = default;
};

// What the schedule asks of a run at one tick, in this order: the console notes of ours, the lines
// for the server, then the end of the run.
struct ScheduleStep {
    enum class End {
        None,
        Restart, // quit, then launch again with the same settings
        Quit     // quit and start nothing
    };
    QStringList notes; // for the console log: what the schedule did, or why not
    QStringList lines; // console lines, ready to send
    End end = End::None;
    QString endDetail; // the task that ends the run, for the history: "daily at 05:00"

    bool isEmpty() const { return notes.isEmpty() && lines.isEmpty() && end == End::None; }
};

// Runs a server's schedule inside its supervision: fed the clocks and the number of people on the
// server at every tick, it says what to send and when the run ends.
//
// Restart and quit tasks warn the players first: each warning is said when its lead time before the
// end comes during the run (a warning whose moment passed before the run began, or during a clock
// jump, is not said late; of several due at one tick only the nearest is said). With the wait for an
// empty server, a task that finds people on the server waits until the last one has left, or until
// its limit is reached; the warnings then count down to that limit, since only then does the end
// reach anyone. Over the remote console a server cannot be started again from here: a restart task is
// skipped there and says so, while a quit task quits.
class ScheduleRunner
{
public:
    ScheduleRunner(ScheduleSettings settings, QTimeZone zone, bool remote);

    void start(const QDateTime &wallNow, qint64 steadyNowMs);
    // `humans`: the people on the server in the newest status answer; nullopt before the first.
    ScheduleStep tick(const QDateTime &wallNow, qint64 steadyNowMs, std::optional<int> humans);
    // Edited settings: whatever was due at or before now does not run; a waiting end goes on waiting.
    void setSettings(const ScheduleSettings &settings, const QDateTime &wallNow);
    const ScheduleSettings &settings() const { return m_settings; }

    // The next task that will run, and when; nullopt when none will.
    std::optional<std::pair<ScheduleTask, QDateTime>> next() const;
    // While an end waits for the server to empty: its task and the latest time it waits until.
    std::optional<std::pair<ScheduleTask, QDateTime>> waiting() const;

private:
    // A task that runs here: usable as it stands, and no restart over the remote console.
    bool runsHere(const ScheduleTask &task) const;
    static bool endsRun(const ScheduleTask &task);
    void warn(qint64 fromWallMs, qint64 toWallMs, qint64 fromSteadyMs, qint64 toSteadyMs, ScheduleStep &step) const;
    void endNow(const ScheduleTask &task, ScheduleStep &step);

    ScheduleSettings m_settings;
    QTimeZone m_zone;
    bool m_remote;
    ScheduleTimer m_timer;
    qint64 m_lastWallMs = 0;
    qint64 m_lastSteadyMs = 0;
    bool m_ended = false;
    QStringList m_pendingNotes; // said at the next tick
    // The wait counts on the steady clock, so a clock set meanwhile neither ends nor stretches it.
    struct Waiting {
        ScheduleTask task;
        qint64 deadlineSteadyMs = 0;
        QDateTime until; // the deadline as the wall clock showed it when the wait began
    };
    std::optional<Waiting> m_waiting;
};

// The coming runs of the schedule after `now`, as lines for people: at most `count` runs in time order,
// then the tasks that will not run here and why, then the warnings and the wait. "No scheduled tasks."
// for an empty schedule.
QString comingTasksText(const ScheduleSettings &settings, const QDateTime &now, const QTimeZone &zone, bool remote,
                        int count);

// The next task for people: "restart the server at Thu 17 Dec 05:00", or "restart the server when the
// last player has left, at the latest Thu 17 Dec 05:30"; empty when there is none. `at` is shown in its
// own zone, with the day and month names of `locale` (a window passes the locale of its translation).
QString nextTaskText(const QString &what, const QDateTime &at, bool waitingForEmpty,
                     const QLocale &locale = QLocale::c());
// The same as a notice line: "Next scheduled task: ...".
QString nextTaskLine(const QString &what, const QDateTime &at, bool waitingForEmpty);

} // namespace yrl
