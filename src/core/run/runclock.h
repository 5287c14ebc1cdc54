#pragma once

#include <chrono>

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

    // A timer has passed when its point in time lies strictly before the present moment.
    bool hasPassed(TimePoint due) const { return due < now(); }
};

} // namespace yrl
