#pragma once

#include "document/scheduletask.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>
#include <utility>

namespace yrl {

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
    // When task `index` is due next; nullopt before start(), or when it will not run.
    std::optional<QDateTime> dueOf(int index) const;
    // The last tick found the clock set (or the machine woken): it ran nothing.
    bool lastTickJumped() const { return m_jumped; }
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
    bool m_jumped = false;
};

} // namespace yrl
