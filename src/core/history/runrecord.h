#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace yrl {

// One status poll as the history keeps it. `complete` is false when the server gave no whole status
// block; its counts are then zero and mean nothing.
struct PollSample {
    qint64 timeMs = 0; // wall-clock time, milliseconds since the epoch (UTC)
    int humans = 0;
    int bots = 0;
    QString map;
    bool complete = false;
    QStringList humanNames; // for the moment only (notifications); the history keeps no names
};

enum class RunEventKind {
    Start,     // a server of ours is running, or a remote session has begun
    AdminQuit, // the administrator asked the server to quit
    Crash,     // the server ended by itself (a remote one stopped answering)
    Restart,   // a server that ended by itself is started again
    RestartGaveUp,
    AutoKick,         // a banned address was kicked; the detail names the player
    MapChange,        // the detail is the new map
    End,              // the run or session is over as asked
    Kick,             // the administrator kicked a player; the detail names the player
    Ban,              // the administrator banned a player's address; the detail names player and address
    AdminMap,         // the administrator changed the map; the detail is the map asked for
    ScheduledRestart, // the schedule quits the server to start it again; the detail names the task's time
    ScheduledQuit,    // the schedule quits the server; the detail names the task's time
};

struct RunEvent {
    qint64 timeMs = 0;
    RunEventKind kind = RunEventKind::Start;
    QString detail;
};

// The stored name of a kind ("start", "quit", ...), and back; false for a name of no kind.
QString runEventName(RunEventKind kind);
bool runEventFromName(const QString &name, RunEventKind &kind);

// What a run reports as it goes. Called from the supervision thread and from the main thread, so an
// implementation is thread-safe, and it never blocks: the supervision tick must not wait for it.
class RunObserver
{
public:
    virtual ~RunObserver() = default;
    virtual void sampleTaken(const PollSample &sample) = 0;
    virtual void eventHappened(const RunEvent &event) = 0;
};

// Hands each report to several observers, in the order they were added. Fill it before the run starts.
class RunObserverList : public RunObserver
{
public:
    void add(std::shared_ptr<RunObserver> observer)
    {
        if (observer)
            m_observers.push_back(std::move(observer));
    }
    void sampleTaken(const PollSample &sample) override
    {
        for (const auto &o : m_observers)
            o->sampleTaken(sample);
    }
    void eventHappened(const RunEvent &event) override
    {
        for (const auto &o : m_observers)
            o->eventHappened(event);
    }

private:
    std::vector<std::shared_ptr<RunObserver>> m_observers;
};

// Control characters (and the rest of what cannot be printed) become '?': text from a player or a
// server that reaches a terminal, a tooltip or a notification stays one plain line.
QString printableLine(const QString &text);

} // namespace yrl
