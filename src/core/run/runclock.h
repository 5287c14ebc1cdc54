#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace yrl {

// Where the run engine takes "now" and its pauses from. The real clock sleeps; a virtual clock lets
// tests walk through hours of supervision in an instant.
class RunClock
{
public:
    using Duration = std::chrono::milliseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~RunClock() = default;

    virtual TimePoint now() const = 0;
    // Blocks the calling thread for the duration (a virtual clock only moves its time on).
    virtual void pause(Duration duration) = 0;
    // Pauses like pause(), but a real clock ends the pause as soon as `woken` holds; `changed` is
    // notified whenever it may have come to hold, under `lock`. A virtual clock pauses all of it:
    // whatever woke the pause is taken up at its end.
    virtual void pauseUnlessWoken(Duration duration, std::condition_variable &changed,
                                  std::unique_lock<std::mutex> &lock, const std::function<bool()> &woken)
    {
        (void)changed;
        (void)woken;
        lock.unlock();
        pause(duration);
        lock.lock();
    }

    // The wall clock and the host's time zone, for the schedule: its tasks are due at local times.
    virtual QDateTime wallNow() const { return QDateTime::currentDateTimeUtc(); }
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }

    // A timer has passed when its point in time lies strictly before the present moment.
    bool hasPassed(TimePoint due) const { return due < now(); }
};

} // namespace yrl
