#pragma once

// Real time made faster: a run whose pauses and timers last a hundredth of their length (or any
// other share) while its threads really wait on each other. Tests that need the supervision thread of
// a real run, and no half a minute for its first poll, run on this; setScale(1) makes it real time
// from then on. Given a wall time, the wall clock runs at the same pace from it.

#include "run/runclock.h"

#include <chrono>
#include <mutex>
#include <thread>

class FastRunClock : public yrl::RunClock
{
public:
    explicit FastRunClock(int scale = 100)
        : m_scale(scale)
        , m_realBase(std::chrono::steady_clock::now())
    {
    }

    void setScale(int scale)
    {
        std::lock_guard lock(m_mutex);
        m_base = nowLocked();
        m_realBase = std::chrono::steady_clock::now();
        m_scale = scale;
    }

    TimePoint now() const override
    {
        std::lock_guard lock(m_mutex);
        return nowLocked();
    }

    // Setting the wall time is setting the host's clock: a run notices the jump.
    void setWallTime(const QDateTime &wall)
    {
        std::lock_guard lock(m_mutex);
        m_wallOffsetMs = wall.toMSecsSinceEpoch() - nowLocked().time_since_epoch().count();
        m_wallSet = true;
    }
    void setTimeZone(const QTimeZone &zone)
    {
        std::lock_guard lock(m_mutex);
        m_zone = zone;
    }
    QDateTime wallNow() const override
    {
        std::lock_guard lock(m_mutex);
        if (!m_wallSet)
            return RunClock::wallNow();
        return QDateTime::fromMSecsSinceEpoch(m_wallOffsetMs + nowLocked().time_since_epoch().count(), Qt::UTC);
    }
    QTimeZone timeZone() const override
    {
        std::lock_guard lock(m_mutex);
        return m_zone.isValid() ? m_zone : RunClock::timeZone();
    }

    void pause(Duration duration) override { std::this_thread::sleep_for(realOf(duration)); }

    void pauseUnlessWoken(Duration duration, std::condition_variable &changed, std::unique_lock<std::mutex> &lock,
                          const std::function<bool()> &woken) override
    {
        changed.wait_for(lock, realOf(duration), woken);
    }

private:
    TimePoint nowLocked() const
    {
        const auto real = std::chrono::steady_clock::now() - m_realBase;
        return m_base + std::chrono::duration_cast<Duration>(real * m_scale);
    }
    std::chrono::microseconds realOf(Duration duration) const
    {
        std::lock_guard lock(m_mutex);
        return std::chrono::duration_cast<std::chrono::microseconds>(duration) / m_scale;
    }

    mutable std::mutex m_mutex;
    int m_scale;
    TimePoint m_base{};
    std::chrono::steady_clock::time_point m_realBase;
    qint64 m_wallOffsetMs = 0;
    bool m_wallSet = false; // until then, the real wall clock
    QTimeZone m_zone;       // invalid: the host's
};
