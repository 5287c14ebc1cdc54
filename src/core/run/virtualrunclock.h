#pragma once

#include "run/runclock.h"

#include <functional>
#include <mutex>

namespace yrl {

// Virtual time for tests and simulations: a pause moves the clock on at once and then calls the
// pause hook, which lets a test act at chosen moments (a quit request, an option switched on).
class VirtualRunClock : public RunClock
{
public:
    using PauseHook = std::function<void(TimePoint now)>;

    explicit VirtualRunClock(TimePoint start = TimePoint{});

    TimePoint now() const override;
    void pause(Duration duration) override;

    void setPauseHook(PauseHook hook);
    // Moves the clock on without calling the hook.
    void advance(Duration duration);

    // The wall clock moves on with the virtual time from `wall` (now); setting it again is a clock set
    // by hand, which the steady time does not follow.
    void setWallTime(const QDateTime &wall);
    void setTimeZone(const QTimeZone &zone);
    QDateTime wallNow() const override;
    QTimeZone timeZone() const override;

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
    PauseHook m_hook;
    qint64 m_wallOffsetMs = 0; // wall time minus the virtual time
    QTimeZone m_zone = QTimeZone::utc();
};

} // namespace yrl
