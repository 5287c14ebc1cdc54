/*
 * Supplies time that wall-clock changes cannot shift, and blocking pauses.
 */
#include "steadyrunclock.h"

#include <QThread>

namespace yrl {

RunClock::TimePoint SteadyRunClock::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SteadyRunClock::pause(Duration duration)
{
    // A negative count would wrap to a huge unsigned sleep.
    if (duration.count() > 0)
        QThread::msleep(static_cast<unsigned long>(duration.count()));
}

} // namespace yrl
