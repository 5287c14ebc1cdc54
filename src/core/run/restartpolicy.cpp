/*
 * Remembers just the latest unexpected end and measures the next one against it.
 */
#include "restartpolicy.h"

namespace yrl {

RestartPolicy::RestartPolicy(Duration delay, Duration window)
    : m_delay(delay)
    , m_window(window)
{
}

RestartPolicy::Decision RestartPolicy::unexpectedEnd(Clock::time_point when)
{
    const std::optional<Clock::time_point> previous = m_lastUnexpectedEnd;
    m_lastUnexpectedEnd = when;
    // Strictly less: with the default window, ends exactly 60000 ms apart still restart.
    if (previous && when - *previous < m_window)
        return Decision::GiveUp;
    return Decision::Restart;
}

} // namespace yrl
