/*
 * Time here is a stored value that only pause() and advance() move, so no thread sleeps. One mutex
 * guards the time, the hook, the wall offset and the zone.
 */
#include "virtualrunclock.h"

#include <utility>

namespace yrl {

VirtualRunClock::VirtualRunClock(TimePoint start)
    : m_now(start)
{
}

RunClock::TimePoint VirtualRunClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void VirtualRunClock::pause(Duration duration)
{
    PauseHook hook;
    TimePoint reached;
    {
        std::lock_guard lock(m_mutex);
        m_now += duration;
        // Kept so that the hook gets the time this pause reached, even if another thread moves the
        // clock first.
        reached = m_now;
        hook = m_hook;
    }
    // Called without the lock, so the hook may read the clock or pause in turn.
    if (hook)
        hook(reached);
}

void VirtualRunClock::setPauseHook(PauseHook hook)
{
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

void VirtualRunClock::advance(Duration duration)
{
    std::lock_guard lock(m_mutex);
    m_now += duration;
}

void VirtualRunClock::setWallTime(const QDateTime &wall)
{
    std::lock_guard lock(m_mutex);
    // Set to 5000 ms at virtual time 2000, the offset is 3000; after advancing by 500, wallNow()
    // gives 5500.
    m_wallOffsetMs = wall.toMSecsSinceEpoch() - m_now.time_since_epoch().count();
}

void VirtualRunClock::setTimeZone(const QTimeZone &zone)
{
    std::lock_guard lock(m_mutex);
    m_zone = zone;
}

QDateTime VirtualRunClock::wallNow() const
{
    std::lock_guard lock(m_mutex);
    return QDateTime::fromMSecsSinceEpoch(m_wallOffsetMs + m_now.time_since_epoch().count(), Qt::UTC);
}

QTimeZone VirtualRunClock::timeZone() const
{
    std::lock_guard lock(m_mutex);
    return m_zone;
}

} // namespace yrl
