/*
 * Turns the clocks and the player count, fed in at every tick, into what a supervised run does
 * next: notes to log, console lines to send, and whether the run ends. A ScheduleTimer decides
 * which tasks are due; the runner adds the warnings, the wait for an empty server and the choice
 * between a restart and a quit. start() belongs before the ticks, since it sets where the first
 * warning span begins. Once an end is chosen, m_ended makes later ticks hand out pending notes
 * only. The free functions at the end keep no state and word the schedule for people.
 */
#include "run/schedulerunner.h"

#include "run/saytext.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace yrl {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

QString endName(ScheduleTask::Action action)
{
    return action == ScheduleTask::Action::Quit ? QStringLiteral("quit") : QStringLiteral("restart");
}

QString shownTime(const QDateTime &at)
{
    return at.toString(QStringLiteral("ddd d MMM HH:mm"));
}

} // namespace

// m_timer is built from m_zone, not from `zone`, which has been moved from by then; this relies on
// m_zone being declared before m_timer. The invalid time is passed because no clock has been read
// yet: start() brings the first one.
ScheduleRunner::ScheduleRunner(ScheduleSettings settings, QTimeZone zone, bool remote)
    : m_settings(std::move(settings))
    , m_zone(std::move(zone))
    , m_remote(remote)
    , m_timer({}, m_zone)
{
    setSettings(m_settings, QDateTime());
}

bool ScheduleRunner::runsHere(const ScheduleTask &task) const
{
    return task.enabled && scheduleTaskProblem(task).isEmpty()
           && !(m_remote && task.action == ScheduleTask::Action::Restart);
}

bool ScheduleRunner::endsRun(const ScheduleTask &task)
{
    return task.action == ScheduleTask::Action::Restart || task.action == ScheduleTask::Action::Quit;
}

void ScheduleRunner::setSettings(const ScheduleSettings &settings, const QDateTime &wallNow)
{
    m_settings = settings;
    // The timer keeps the tasks' places, so its indices are the settings' own; what does not run here
    // is switched off in its copy.
    QList<ScheduleTask> timed = m_settings.tasks;
    bool restartsSkipped = false;
    for (ScheduleTask &task : timed) {
        if (!runsHere(task)) {
            restartsSkipped = restartsSkipped || (task.enabled && task.action == ScheduleTask::Action::Restart);
            task.enabled = false;
        }
    }
    m_timer.setTasks(timed, wallNow);
    // Notes from an earlier edit that no tick has picked up yet describe a schedule that has been
    // replaced.
    m_pendingNotes.clear();
    // A wait whose task was switched off or removed is over; the rest of an edit leaves it as it is.
    if (m_waiting) {
        const bool stillThere =
            std::any_of(m_settings.tasks.begin(), m_settings.tasks.end(),
                        [this](const ScheduleTask &t) { return t == m_waiting->task && runsHere(t); });
        if (!stillThere) {
            m_pendingNotes << QStringLiteral("The waiting scheduled %1 was taken off the schedule: it does not happen.")
                                  .arg(endName(m_waiting->task.action));
            m_waiting.reset();
        }
    }
    if (restartsSkipped && m_remote)
        m_pendingNotes << QStringLiteral("The schedule's restart tasks do not run in this session: a server "
                                         "administered over its remote console cannot be started again from "
                                         "here. A quit task quits a server that something else, such as its "
                                         "service, starts again.");
}

void ScheduleRunner::start(const QDateTime &wallNow, qint64 steadyNowMs)
{
    m_timer.start(wallNow, steadyNowMs);
    // The first tick looks for warnings after these two times, so a warning whose moment lies
    // before the start is not said.
    m_lastWallMs = wallNow.toMSecsSinceEpoch();
    m_lastSteadyMs = steadyNowMs;
}

ScheduleStep ScheduleRunner::tick(const QDateTime &wallNow, qint64 steadyNowMs, std::optional<int> humans)
{
    ScheduleStep step;
    // Pending notes leave before the check below, so an edit made after the run's end is still
    // reported, though nothing else is.
    step.notes = std::exchange(m_pendingNotes, {});
    if (m_ended || !wallNow.isValid())
        return step;
    // The timer goes first: warn() asks it for due times, and by then a task that fired in this
    // tick shows its following run, so no warning is said for an end that is already here.
    const QList<int> fired = m_timer.tick(wallNow, steadyNowMs);
    const bool jumped = m_timer.lastTickJumped();
    const qint64 wallMs = wallNow.toMSecsSinceEpoch();
    if (!jumped)
        warn(m_lastWallMs, wallMs, m_lastSteadyMs, steadyNowMs, step);
    m_lastWallMs = wallMs;
    m_lastSteadyMs = steadyNowMs;

    for (int i : fired) {
        const ScheduleTask &task = m_settings.tasks.at(i);
        // The notes go into the console log, which is English whatever the window's language.
        const QString when = scheduleWhenText(task, TaskWording::English);
        if (!endsRun(task)) {
            step.notes << QStringLiteral("Scheduled (%1): %2").arg(when, scheduleWhatText(task, TaskWording::English));
            step.lines << scheduleTaskLine(task);
            continue;
        }
        // One end at a time: a second restart due meanwhile is the same restart, and a quit takes the
        // place of a restart (the server is meant to stay down).
        const bool quits = task.action == ScheduleTask::Action::Quit;
        // A quit takes over the wait as it stands, deadline included: with a restart waiting since
        // 05:00 for at most 30 minutes, a quit due at 05:10 still has 05:30 as its limit. Any
        // other end due meanwhile is dropped.
        if (m_waiting) {
            if (quits && m_waiting->task.action != ScheduleTask::Action::Quit) {
                m_waiting->task = task;
                step.notes
                    << QStringLiteral("Scheduled (%1): quit the server, in place of the restart that waits.").arg(when);
            }
            continue;
        }
        // Reached when an earlier task of this same tick has ended the run. A restart and a quit
        // both due at 05:00 give a quit in either order, because a restart does not replace a
        // quit.
        if (step.end != ScheduleStep::End::None) {
            if (quits && step.end == ScheduleStep::End::Restart)
                endNow(task, step);
            continue;
        }
        // Before the first status answer the count is unknown, and value_or(1) treats that as
        // someone being there, so the task waits instead of cutting players off.
        if (m_settings.waitsForEmpty && humans.value_or(1) > 0) {
            // 30 minutes give 1,800,000 ms. A negative limit counts as 0, which puts the deadline
            // at this very tick, so the check after the loop ends the run at once.
            const qint64 limitMs = qint64(qMax(0, m_settings.waitLimitMinutes)) * kMinuteMs;
            m_waiting = Waiting{task, steadyNowMs + limitMs, wallNow.addMSecs(limitMs).toTimeZone(m_zone)};
            step.notes << QStringLiteral("Scheduled %1 (%2): it waits for the last player to leave, at the latest "
                                         "until %3.")
                              .arg(endName(task.action), when, shownTime(m_waiting->until));
            // A warning as long as the whole wait is due right now.
            for (const RestartWarning &warning : m_settings.warnings)
                if (qint64(warning.leadSeconds) * 1000 == limitMs)
                    step.lines << QStringLiteral("say ") + neutraliseSayText(warning.text);
            continue;
        }
        endNow(task, step);
    }

    if (m_waiting && step.end == ScheduleStep::End::None) {
        // A copy, since endNow() resets m_waiting and a reference into it would dangle from then
        // on.
        const ScheduleTask task = m_waiting->task;
        // Only a known count of 0 is an empty server; while the count is unknown, just the
        // deadline can end the wait.
        if (humans && *humans == 0) {
            step.notes << QStringLiteral("The server is empty: the scheduled %1 goes ahead.").arg(endName(task.action));
            endNow(task, step);
        } else if (steadyNowMs >= m_waiting->deadlineSteadyMs) {
            step.notes
                << QStringLiteral("The scheduled %1 waited long enough: it goes ahead.").arg(endName(task.action));
            endNow(task, step);
        }
    }
    return step;
}

void ScheduleRunner::warn(qint64 fromWallMs, qint64 toWallMs, qint64 fromSteadyMs, qint64 toSteadyMs,
                          ScheduleStep &step) const
{
    // The nearest warning whose moment came during this tick.
    const RestartWarning *chosen = nullptr;
    // The span leaves out its start and includes its end, so back-to-back ticks say a warning
    // once. With an end at 05:00:00 and a lead of 300 seconds the moment is 04:55:00: a tick from
    // 04:54:59 to 04:55:00 says it, the one from 04:55:00 on does not. A lead of 0 is not said
    // here, because its moment is the end itself.
    const auto consider = [&](qint64 endMs, qint64 fromMs, qint64 toMs) {
        for (const RestartWarning &warning : m_settings.warnings) {
            const qint64 moment = endMs - qint64(warning.leadSeconds) * 1000;
            if (moment > fromMs && moment <= toMs && moment < endMs
                && (!chosen || warning.leadSeconds < chosen->leadSeconds))
                chosen = &warning;
        }
    };
    if (m_waiting) {
        // Only the end of the wait can reach anyone.
        consider(m_waiting->deadlineSteadyMs, fromSteadyMs, toSteadyMs);
    } else if (!m_settings.waitsForEmpty) {
        // Reached only without the wait for an empty server: with it, a due task either finds
        // nobody to warn or begins a wait that has its own countdown.
        for (int i = 0; i < m_settings.tasks.size(); ++i) {
            if (!endsRun(m_settings.tasks.at(i)))
                continue;
            // Tasks that do not run here are off in the timer's copy, so they have no due time and
            // warn nobody.
            if (const std::optional<QDateTime> due = m_timer.dueOf(i))
                consider(due->toMSecsSinceEpoch(), fromWallMs, toWallMs);
        }
    }
    if (chosen)
        step.lines << QStringLiteral("say ") + neutraliseSayText(chosen->text);
}

void ScheduleRunner::endNow(const ScheduleTask &task, ScheduleStep &step)
{
    step.end = task.action == ScheduleTask::Action::Quit ? ScheduleStep::End::Quit : ScheduleStep::End::Restart;
    // For the history and the console log: English.
    step.endDetail = scheduleWhenText(task, TaskWording::English);
    step.notes
        << QStringLiteral("Scheduled (%1): %2").arg(step.endDetail, scheduleWhatText(task, TaskWording::English));
    m_waiting.reset();
    // Stops the schedule for good: nothing in the class clears it, so a new run needs a new
    // runner.
    m_ended = true;
}

std::optional<std::pair<ScheduleTask, QDateTime>> ScheduleRunner::next() const
{
    if (m_ended)
        return std::nullopt;
    const std::optional<std::pair<int, QDateTime>> due = m_timer.next();
    if (!due)
        return std::nullopt;
    return std::make_pair(m_settings.tasks.at(due->first), due->second);
}

std::optional<std::pair<ScheduleTask, QDateTime>> ScheduleRunner::waiting() const
{
    if (!m_waiting)
        return std::nullopt;
    return std::make_pair(m_waiting->task, m_waiting->until);
}

// Works from nextRun() alone, without a timer, so it can list a schedule that is not running. The
// checks for tasks left out mirror ScheduleRunner::runsHere(); change both together, or the
// listing promises runs that do not happen.
QString comingTasksText(const ScheduleSettings &settings, const QDateTime &now, const QTimeZone &zone, bool remote,
                        int count)
{
    // The headless output's listing: English.
    constexpr TaskWording english = TaskWording::English;
    if (settings.tasks.isEmpty())
        return QStringLiteral("No scheduled tasks.\n");
    QStringList lines;
    QStringList idle;
    // Each task's runs in turn, merged by time; equal times keep the list's order.
    QList<std::pair<QDateTime, int>> coming;
    for (int i = 0; i < settings.tasks.size(); ++i) {
        const ScheduleTask &task = settings.tasks.at(i);
        const QString problem = scheduleTaskProblem(task);
        if (!task.enabled) {
            idle << QStringLiteral("  %1 (off)")
                        .arg(scheduleWhenText(task, english) + QStringLiteral(": ") + scheduleWhatText(task, english));
            continue;
        }
        if (!problem.isEmpty()) {
            idle << QStringLiteral("  %1: %2 - %3")
                        .arg(scheduleWhenText(task, english), scheduleWhatText(task, english), problem);
            continue;
        }
        if (remote && task.action == ScheduleTask::Action::Restart) {
            idle << QStringLiteral("  %1: %2 - not over the remote console; a quit task quits a server that its "
                                   "service starts again")
                        .arg(scheduleWhenText(task, english), scheduleWhatText(task, english));
            continue;
        }
        QDateTime after = now;
        // Each task is asked for `count` runs, as one task alone may fill the listing. With count
        // 3 and, from Monday 04:00, daily tasks at 05:00 and 06:00, six runs are gathered and the
        // cut leaves Monday 05:00, Monday 06:00 and Tuesday 05:00.
        for (int n = 0; n < count; ++n) {
            const std::optional<QDateTime> due = nextRun(task, after, zone);
            if (!due)
                break;
            coming.append({*due, i});
            after = *due;
        }
    }
    std::stable_sort(coming.begin(), coming.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (coming.size() > count)
        coming.resize(count);
    lines << (coming.isEmpty() ? QStringLiteral("No scheduled task will run.") : QStringLiteral("Coming:"));
    for (const auto &[due, i] : coming)
        lines << QStringLiteral("  %1  %2")
                     .arg(shownTime(due.toTimeZone(zone)), scheduleWhatText(settings.tasks.at(i), english));
    if (!idle.isEmpty())
        lines << QStringLiteral("Not running:") << idle;
    QStringList leads;
    for (const RestartWarning &warning : settings.warnings)
        leads << leadTimeText(warning.leadSeconds);
    lines << QStringLiteral("Warnings before a restart or quit: %1.")
                 .arg(leads.isEmpty() ? QStringLiteral("none") : leads.join(QStringLiteral(", ")));
    if (settings.waitsForEmpty)
        lines << QStringLiteral("A restart or quit waits for an empty server, at most %1 %2.")
                     .arg(settings.waitLimitMinutes)
                     .arg(settings.waitLimitMinutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
    lines << QStringLiteral("Times are local (%1).").arg(QString::fromUtf8(zone.id()));
    return lines.join(u'\n') + u'\n';
}

QString nextTaskText(const QString &what, const QDateTime &at, bool waitingForEmpty, const QLocale &locale)
{
    // No task or no valid time gives an empty text, which nextTaskLine() passes on without its
    // prefix.
    if (what.isEmpty() || !at.isValid())
        return {};
    //: The date and time format of the next scheduled task (QDateTime format: day name, day, month name, time).
    const QString shown = locale.toString(at, QCoreApplication::translate("ScheduleRunner", "ddd d MMM HH:mm"));
    if (waitingForEmpty) {
        //: %1 is the next task of the schedule ("restart the server"), %2 the latest time it waits until.
        return QCoreApplication::translate("ScheduleRunner", "%1 when the last player has left, at the latest %2")
            .arg(what, shown);
    }
    //: %1 is the next task of the schedule ("restart the server"), %2 when it runs.
    return QCoreApplication::translate("ScheduleRunner", "%1 at %2").arg(what, shown);
}

QString nextTaskLine(const QString &what, const QDateTime &at, bool waitingForEmpty)
{
    const QString text = nextTaskText(what, at, waitingForEmpty);
    return text.isEmpty() ? text : QStringLiteral("Next scheduled task: ") + text;
}

} // namespace yrl
