#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace yrl {

// A task of a server's schedule. Times are local clock readings in the server's zone, to the minute.
//
// On the days the clocks change, every local reading is resolved the same way:
// - a reading the clock skips (spring) runs once, at the first minute after the gap
//   (Europe/Berlin 2026-03-29 02:30 runs at 03:00 CEST);
// - a reading the clock shows twice (autumn) runs once, the first time it is shown.
struct ScheduleTask {
    enum class Repeat {
        Daily,
        Weekdays,
        EveryHours
    };
    enum class Action {
        Restart,
        ChangeMap,
        Say,
        Console
    };

    Repeat repeat = Repeat::Daily;
    // Daily, Weekdays: the local time of day. EveryHours: the first run of each day. Seconds are ignored.
    QTime time;
    // Weekdays: bit (1 << (Qt::DayOfWeek - 1)), Monday is bit 0.
    quint8 weekdays = 0;
    // EveryHours, 1..24: runs at the local readings time, time + N h, ... before midnight, counted afresh
    // from `time` each day (every 5 h from 01:00 runs 01:00, 06:00, ... 21:00, then 01:00 the next day).
    // The runs keep to the clock face: across a clock change every 1 h runs 23 times in spring (the skipped
    // hour's run falls on the one after the gap) and 24 times in autumn (the repeated hour runs once, so
    // two real hours pass between its run and the next).
    int everyHours = 0;
    Action action = Action::Say;
    // The map name, the text or the console line.
    QString argument;
    bool enabled = true;

    bool operator==(const ScheduleTask &) const = default;
};

// The next time `task` is due strictly after `after` (a UTC instant), in the local time of `zone`;
// nullopt for a task that never runs (off, no weekday chosen, no valid time or hour count, unknown zone).
std::optional<QDateTime> nextRun(const ScheduleTask &task, const QDateTime &after, const QTimeZone &zone);

// Decides which tasks are due as time passes, fed the wall clock and a steady clock at every tick of the
// engine (about once a second, any spacing works).
//
// A tick whose wall clock moved more than kClockJumpToleranceMs off the steady clock since the
// previous tick means the clock was set (or the machine slept): that tick runs nothing and the timer goes
// on from the new wall time. Forward, what was passed over is not run late. Backward, the re-lived span up
// to the latest wall time seen is not run again, unless the clock went back more than kReplayLimitMs (a
// wrong date put right), when the timer simply starts over from the new time.
class ScheduleTimer
{
public:
    static constexpr qint64 kClockJumpToleranceMs = 2 * 60 * 1000;
    static constexpr qint64 kReplayLimitMs = 24 * 60 * 60 * 1000;

    ScheduleTimer(QList<ScheduleTask> tasks, QTimeZone zone);

    // The first tick: nothing due at or before `wallNow` is ever run (no late runs for what was missed
    // while the program was not running).
    void start(const QDateTime &wallNow, qint64 steadyNowMs);
    // Indices of the tasks that became due since the last tick, by due time, in list order for the same
    // minute. A task due several times since the last tick (a stalled event loop) is listed once.
    // A tick before start() starts the timer.
    QList<int> tick(const QDateTime &wallNow, qint64 steadyNowMs);
    // The next due task and its time, in the timer's zone; nullopt before start() or when nothing will run.
    std::optional<std::pair<int, QDateTime>> next() const;
    // An edited schedule: nothing due at or before `wallNow` runs.
    void setTasks(QList<ScheduleTask> tasks, const QDateTime &wallNow);

private:
    void reschedule();

    QList<ScheduleTask> m_tasks;
    QTimeZone m_zone;
    QList<std::optional<QDateTime>> m_due;
    bool m_started = false;
    qint64 m_wallMs = 0;
    qint64 m_steadyMs = 0;
    // Nothing due at or before this wall time runs: the start, the latest wall time seen.
    qint64 m_floorMs = 0;
};

} // namespace yrl
