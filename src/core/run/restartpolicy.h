#pragma once

#include <chrono>
#include <optional>

namespace yrl {

// When a server that ended without the administrator's quit is started again: after a delay, unless
// the previous unexpected end lies less than a window ago, so a server that keeps crashing at start
// is not restarted without end.
class RestartPolicy
{
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    static constexpr Duration kDefaultDelay{5000};
    static constexpr Duration kDefaultWindow{60000};

    enum class Decision {
        Restart,
        GiveUp
    };

    explicit RestartPolicy(Duration delay = kDefaultDelay, Duration window = kDefaultWindow);

    Duration delay() const { return m_delay; }
    Duration window() const { return m_window; }

    // Records an unexpected end at `when` and answers what to do about it.
    Decision unexpectedEnd(Clock::time_point when);

private:
    Duration m_delay;
    Duration m_window;
    std::optional<Clock::time_point> m_lastUnexpectedEnd;
};

} // namespace yrl
