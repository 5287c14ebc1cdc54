/*
 * Turns the calls of a run into a flat list of text lines that a test can compare. Each state call
 * is checked part by part against the state kept from the call before, and console calls are added
 * as they come, so the list keeps the order in which both kinds arrived. One mutex guards the list
 * and the kept state, and readers get a copy.
 */
#pragma once

// What a run tells its listener, as lines of text: each new state as the parts that changed, and
// each change of the console. Calls may come from the supervision thread and from the test's own.

#include "run/serverrun.h"
#include "run/sessionstate.h"

#include <QStringList>

#include <mutex>

class StateRecorder : public yrl::ServerRun::Listener
{
public:
    static QString phaseName(yrl::SessionPhase phase)
    {
        // Indexed by the enum's number with no range check: the order must follow SessionPhase,
        // and a new phase needs its name in the same place.
        static const char *names[] = {"idle", "preparing", "starting", "running", "ending", "closing", "ended"};
        return QString::fromLatin1(names[int(phase)]);
    }
    static QString kindName(yrl::StatusKind kind)
    {
        static const char *names[] = {"running", "answering", "not answering", "ended"};
        return QString::fromLatin1(names[int(kind)]);
    }

    void runStateChanged(const yrl::ServerRun &, const yrl::SessionState &now) override
    {
        std::lock_guard lock(m_mutex);
        // A reference to m_last, not a copy, so m_last may be overwritten after the last
        // comparison and no sooner.
        const yrl::SessionState &was = m_last;
        if (now.phase != was.phase)
            m_events << "phase:" + phaseName(now.phase);
        if (now.serverName != was.serverName)
            m_events << "serverName:" + now.serverName;
        if (now.launchStatus != was.launchStatus || now.launchStatusKind != was.launchStatusKind)
            m_events << "launchStatus:" + kindName(now.launchStatusKind) + ":" + now.launchStatus;
        if (now.status != was.status || now.statusKind != was.statusKind)
            m_events << "status:" + kindName(now.statusKind) + ":" + now.status;
        if (now.busy != was.busy)
            m_events << (now.busy ? "busy:on" : "busy:off");
        // Written on a change in either direction, without the value, unlike busy.
        if (now.quitting != was.quitting)
            m_events << "quitting";
        if (now.currentServMess != was.currentServMess)
            m_events << "currentServMess:" + now.currentServMess;
        if (now.currentMap != was.currentMap)
            m_events << "currentMap:" + now.currentMap;
        if (now.playerCountText != was.playerCountText)
            m_events << "noOfPlayers:" + now.playerCountText;
        if (now.players != was.players)
            m_events << "players";
        if (now.playerCount != was.playerCount)
            m_events << QStringLiteral("badge:%1").arg(now.playerCount);
        if (now.signOns != was.signOns)
            m_events << "signOn";
        m_last = now;
    }

    void runConsoleChanged(const yrl::ServerRun &, const QString &text, bool replaceAll) override
    {
        std::lock_guard lock(m_mutex);
        m_events << (replaceAll ? "console=" : "console+") + text;
    }

    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    QStringList eventsStartingWith(const QString &prefix) const
    {
        // No lock here: events() takes it, and one thread must not lock a std::mutex twice.
        QStringList out;
        for (const QString &e : events()) {
            if (e.startsWith(prefix))
                out << e;
        }
        return out;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        // m_last stays, so a state equal to the last one seen still adds no lines after this.
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
    // Starts as a default SessionState: the first call reports what differs from that.
    yrl::SessionState m_last;
};
