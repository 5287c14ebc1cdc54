#include "run/schedule.h"

#include <algorithm>

namespace yrl {

namespace {

constexpr qint64 kSecsPerDay = 24 * 60 * 60;
constexpr int kMinutesPerDay = 24 * 60;
constexpr quint8 kAllWeekdays = 0x7f;

int offsetAt(const QTimeZone &zone, qint64 utcSecs)
{
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(utcSecs, Qt::UTC));
}

// The UTC instant (seconds) a local clock reading stands for: the first of two in autumn, the end of the
// gap in spring. Qt's own choice in a gap moves the reading on by the gap's length, which is not what an
// admin expects of "02:30".
qint64 resolveLocal(const QTimeZone &zone, QDate date, QTime time)
{
    const qint64 local = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    // Real zones change offset at most once within two days, so the offsets a day apart are the candidates.
    const int before = offsetAt(zone, local - kSecsPerDay);
    const int after = offsetAt(zone, local + kSecsPerDay);
    std::optional<qint64> best;
    for (int offset : {before, after}) {
        const qint64 utc = local - offset;
        if (offsetAt(zone, utc) == offset && (!best || utc < *best))
            best = utc;
    }
    if (best)
        return *best;

    // In the gap: the offset changes between the two readings' instants; find where.
    qint64 lo = local - std::max(before, after);
    qint64 hi = local - std::min(before, after);
    const int oldOffset = offsetAt(zone, lo);
    if (offsetAt(zone, hi) == oldOffset)
        return QDateTime(date, time, zone).toSecsSinceEpoch();
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (offsetAt(zone, mid) == oldOffset ? lo : hi) = mid;
    }
    return (hi + 59) / 60 * 60;
}

bool runsOn(const ScheduleTask &task, QDate date)
{
    return task.repeat != ScheduleTask::Repeat::Weekdays || (task.weekdays & (1 << (date.dayOfWeek() - 1)));
}

// The minutes of the day the task runs at, in order.
QList<int> minutesOfDay(const ScheduleTask &task)
{
    const int first = task.time.hour() * 60 + task.time.minute();
    if (task.repeat != ScheduleTask::Repeat::EveryHours)
        return {first};
    QList<int> minutes;
    for (int m = first; m < kMinutesPerDay; m += task.everyHours * 60)
        minutes.append(m);
    return minutes;
}

bool everRuns(const ScheduleTask &task)
{
    if (!task.enabled || !task.time.isValid())
        return false;
    switch (task.repeat) {
    case ScheduleTask::Repeat::Daily:
        return true;
    case ScheduleTask::Repeat::Weekdays:
        return (task.weekdays & kAllWeekdays) != 0;
    case ScheduleTask::Repeat::EveryHours:
        return task.everyHours >= 1 && task.everyHours <= 24;
    }
    return false;
}

} // namespace

std::optional<QDateTime> nextRun(const ScheduleTask &task, const QDateTime &after, const QTimeZone &zone)
{
    if (!everRuns(task) || !after.isValid() || !zone.isValid())
        return std::nullopt;
    const qint64 afterMs = after.toMSecsSinceEpoch();
    const QDate today = after.toTimeZone(zone).date();
    // Local readings map to instants in order, so the first one past `after` is the answer. A week and a
    // day covers every weekday; the day before covers a reading shown twice around midnight.
    for (QDate date = today.addDays(-1); date <= today.addDays(8); date = date.addDays(1)) {
        if (!runsOn(task, date))
            continue;
        for (int minute : minutesOfDay(task)) {
            const qint64 utc = resolveLocal(zone, date, QTime(minute / 60, minute % 60));
            if (utc * 1000 > afterMs)
                return QDateTime::fromSecsSinceEpoch(utc, zone);
        }
    }
    return std::nullopt;
}

ScheduleTimer::ScheduleTimer(QList<ScheduleTask> tasks, QTimeZone zone)
    : m_tasks(std::move(tasks))
    , m_zone(std::move(zone))
{
}

void ScheduleTimer::start(const QDateTime &wallNow, qint64 steadyNowMs)
{
    m_started = true;
    m_wallMs = wallNow.toMSecsSinceEpoch();
    m_steadyMs = steadyNowMs;
    m_floorMs = m_wallMs;
    reschedule();
}

QList<int> ScheduleTimer::tick(const QDateTime &wallNow, qint64 steadyNowMs)
{
    if (!wallNow.isValid())
        return {};
    if (!m_started) {
        start(wallNow, steadyNowMs);
        return {};
    }
    const qint64 wallMs = wallNow.toMSecsSinceEpoch();
    const qint64 drift = (wallMs - m_wallMs) - (steadyNowMs - m_steadyMs);
    m_wallMs = wallMs;
    m_steadyMs = steadyNowMs;
    m_jumped = drift > kClockJumpToleranceMs || drift < -kClockJumpToleranceMs;

    if (m_jumped) {
        if (m_floorMs - wallMs > kReplayLimitMs)
            m_floorMs = wallMs;
        m_floorMs = std::max(m_floorMs, wallMs);
        reschedule();
        return {};
    }

    m_floorMs = std::max(m_floorMs, wallMs);
    QList<std::pair<qint64, int>> fired;
    for (int i = 0; i < m_due.size(); ++i) {
        if (m_due[i] && m_due[i]->toMSecsSinceEpoch() <= wallMs)
            fired.append({m_due[i]->toMSecsSinceEpoch(), i});
    }
    std::sort(fired.begin(), fired.end());
    QList<int> indices;
    const QDateTime floor = QDateTime::fromMSecsSinceEpoch(m_floorMs, Qt::UTC);
    for (const auto &[due, i] : fired) {
        indices.append(i);
        m_due[i] = nextRun(m_tasks[i], floor, m_zone);
    }
    return indices;
}

std::optional<std::pair<int, QDateTime>> ScheduleTimer::next() const
{
    std::optional<std::pair<int, QDateTime>> best;
    for (int i = 0; i < m_due.size(); ++i) {
        if (m_due[i] && (!best || *m_due[i] < best->second))
            best = std::make_pair(i, *m_due[i]);
    }
    return best;
}

std::optional<QDateTime> ScheduleTimer::dueOf(int index) const
{
    if (index < 0 || index >= m_due.size())
        return std::nullopt;
    return m_due.at(index);
}

void ScheduleTimer::setTasks(QList<ScheduleTask> tasks, const QDateTime &wallNow)
{
    m_tasks = std::move(tasks);
    if (!m_started)
        return;
    if (wallNow.isValid()) {
        const qint64 wallMs = wallNow.toMSecsSinceEpoch();
        if (m_floorMs - wallMs > kReplayLimitMs)
            m_floorMs = wallMs;
        m_floorMs = std::max(m_floorMs, wallMs);
    }
    reschedule();
}

void ScheduleTimer::reschedule()
{
    const QDateTime floor = QDateTime::fromMSecsSinceEpoch(m_floorMs, Qt::UTC);
    m_due.clear();
    for (const ScheduleTask &task : m_tasks)
        m_due.append(nextRun(task, floor, m_zone));
}

} // namespace yrl
