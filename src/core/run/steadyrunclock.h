#pragma once

#include "run/runclock.h"

namespace yrl {

// Real time: the monotonic clock, and pauses that sleep the calling thread.
class SteadyRunClock : public RunClock
{
public:
    TimePoint now() const override;
    void pause(Duration duration) override;
};

} // namespace yrl
