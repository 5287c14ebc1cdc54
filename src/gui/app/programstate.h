#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

// What the program is doing, in one place. Every action and every event that arrives from outside
// (a document handed over, a signal, the end of a run) asks this, never a widget's text.
//
// Modal questions, the launch pause, the progress of map discovery and the update check's wait all
// run nested event loops, in which other events are delivered. Work that would change the document,
// the game folder or the run is therefore handed to whenSettled(): it runs at once when the program is
// idle and no nested loop is open, and otherwise waits, in order, until it is.
class ProgramState : public QObject
{
    Q_OBJECT
public:
    enum class Phase {
        StartingUp, // the start-up sequence has not finished
        Idle,
        Launching, // from the Launch button until the server process has been started
        Running,
        EndingRun, // the server was asked to quit, or has gone; the end of the run is under way
        Quitting,  // final: nothing is launched, opened or asked any more
    };

    explicit ProgramState(QObject *parent = nullptr);
    ~ProgramState() override;

    // The program's state; one exists while the windows do.
    static ProgramState *current();

    Phase phase() const { return m_phase; }
    // Quitting is final: once there, the phase never changes again.
    void setPhase(Phase phase);
    bool quitting() const { return m_phase == Phase::Quitting; }
    // The administrator asked to quit while a question or a wait was open; it is carried out once
    // that is over. Meanwhile nothing new is launched.
    void setQuitPending() { m_quitPending = true; }
    void clearQuitPending() { m_quitPending = false; }
    bool quitPending() const { return m_quitPending || quitting(); }
    // A server is being launched, runs, or its run is ending.
    bool runActive() const;
    // Idle, and no question or other nested event loop is open.
    bool settled() const { return m_phase == Phase::Idle && m_nesting == 0; }
    // No nested event loop is open (whatever the phase).
    bool unwound() const { return m_nesting == 0; }

    // Runs `work` now when settled, else once the program is. Dropped when the program quits first.
    void whenSettled(std::function<void()> work);
    // Runs `work` now when no nested loop is open, else as soon as none is (in any phase).
    void whenUnwound(std::function<void()> work);
    int waitingCount() const { return int(m_settledQueue.size()); }

    // Held while a nested event loop runs (a modal question, a pause, a progress dialog).
    class NestedLoop
    {
    public:
        NestedLoop();
        ~NestedLoop();
        NestedLoop(const NestedLoop &) = delete;
        NestedLoop &operator=(const NestedLoop &) = delete;

    private:
        ProgramState *m_state;
    };

signals:
    void phaseChanged(ProgramState::Phase phase);
    // The program started quitting: open questions and waits are to end at once.
    void quitStarted();

private:
    void scheduleDrain();
    void drain();

    Phase m_phase = Phase::StartingUp;
    int m_nesting = 0;
    bool m_quitPending = false;
    bool m_drainScheduled = false;
    std::deque<std::function<void()>> m_settledQueue;
    std::deque<std::function<void()>> m_unwoundQueue;
};
