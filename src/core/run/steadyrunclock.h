#pragma once

#include "run/runclock.h"

namespace yrl {

// Real time: the monotonic clock, and pauses that sleep the calling thread.
class SteadyRunClock : public RunClock
{
public:
    TimePoint now() const override;
    void pause(Duration duration) override;
    void pauseUnlessWoken(Duration duration, std::condition_variable &changed, std::unique_lock<std::mutex> &lock,
                          const std::function<bool()> &woken) override
    {
        changed.wait_for(lock, duration, woken);
    }
};

} // namespace yrl
