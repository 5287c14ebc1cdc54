/*
 * Tracks the program's phase and how many nested event loops are open, and holds work back until
 * both allow it. A phase change, the end of a nested loop and a finished item each schedule a
 * drain, which runs one waiting item from the event loop. Work that needs only the loops closed
 * goes before work that also needs the idle phase.
 */
#include "programstate.h"

#include <QTimer>

namespace {
ProgramState *g_current = nullptr;
}

ProgramState::ProgramState(QObject *parent)
    : QObject(parent)
{
    g_current = this;
}

ProgramState::~ProgramState()
{
    if (g_current == this)
        g_current = nullptr;
}

ProgramState *ProgramState::current()
{
    return g_current;
}

bool ProgramState::runActive() const
{
    return m_phase == Phase::Launching || m_phase == Phase::Running || m_phase == Phase::EndingRun;
}

void ProgramState::setPhase(Phase phase)
{
    if (m_phase == phase || m_phase == Phase::Quitting)
        return;
    m_phase = phase;
    if (phase == Phase::Quitting)
        m_settledQueue.clear();
    emit phaseChanged(phase);
    if (phase == Phase::Quitting)
        emit quitStarted();
    scheduleDrain();
}

void ProgramState::whenSettled(std::function<void()> work)
{
    if (quitting())
        return;
    // The queue must be empty too, or new work would overtake items already waiting.
    if (settled() && m_settledQueue.empty()) {
        work();
        return;
    }
    m_settledQueue.push_back(std::move(work));
    scheduleDrain();
}

void ProgramState::whenUnwound(std::function<void()> work)
{
    if (unwound() && m_unwoundQueue.empty()) {
        work();
        return;
    }
    m_unwoundQueue.push_back(std::move(work));
    scheduleDrain();
}

// Waiting work runs from the event loop, one item at a time, so each sees the state the previous one
// left behind: an item that opens a question holds back the rest until it is answered.
void ProgramState::scheduleDrain()
{
    const bool ready = !m_unwoundQueue.empty() || (settled() && !m_settledQueue.empty());
    if (m_drainScheduled || m_nesting > 0 || !ready)
        return;
    m_drainScheduled = true;
    QTimer::singleShot(0, this, &ProgramState::drain);
}

void ProgramState::drain()
{
    // Cleared before the work runs, so a nested loop closing inside it can schedule the next
    // drain.
    m_drainScheduled = false;
    // A loop may have opened since the timer was set; its end schedules another drain.
    if (m_nesting > 0)
        return;
    std::function<void()> work;
    if (!m_unwoundQueue.empty()) {
        // Taken off the queue before it runs, because the work may queue more.
        work = std::move(m_unwoundQueue.front());
        m_unwoundQueue.pop_front();
    } else if (settled() && !m_settledQueue.empty()) {
        work = std::move(m_settledQueue.front());
        m_settledQueue.pop_front();
    }
    if (work)
        work();
    scheduleDrain();
}

ProgramState::NestedLoop::NestedLoop()
    : m_state(g_current)
{
    if (m_state)
        ++m_state->m_nesting;
}

ProgramState::NestedLoop::~NestedLoop()
{
    // The state may have been destroyed while the loop ran, so the pointer is compared before it
    // is used.
    if (m_state && g_current == m_state) {
        --m_state->m_nesting;
        m_state->scheduleDrain();
    }
}
