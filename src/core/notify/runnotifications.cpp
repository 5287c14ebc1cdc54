/*
 * Picks out of a run's samples and events the few worth a desktop notification and words them.
 * Samples feed one rule, the first human on an empty server; events are mapped by kind to a text,
 * each behind a switch. The switches and the last human count are guarded by one mutex, held just
 * long enough to copy or update them and released before show() posts.
 */
#include "runnotifications.h"

#include "notify/desktopnotifier.h"

namespace yrl {

// Holds the notifier's gate, not the notifier itself, so no pointer to a deleted notifier is left
// here.
RunNotifications::RunNotifications(DesktopNotifier *notifier, const QString &serverLabel, bool startsEmpty,
                                   const NotificationSwitches &switches)
    : m_notifier(notifier ? notifier->gate() : nullptr)
    , m_label(serverLabel)
    , m_startsEmpty(startsEmpty)
    , m_switches(switches)
    , m_lastHumans(startsEmpty ? 0 : -1)
{
}

void RunNotifications::setSwitches(const NotificationSwitches &switches)
{
    std::lock_guard lock(m_mutex);
    m_switches = switches;
}

void RunNotifications::sampleTaken(const PollSample &sample)
{
    // An incomplete sample leaves the count as it was: 0, a failed poll, then 2 humans still
    // notifies.
    if (!sample.complete)
        return;
    bool firstPlayer;
    {
        std::lock_guard lock(m_mutex);
        // Must be worked out before the count is overwritten. 0 then 3 notifies; 3 then 4 does
        // not, nor does -1 then 3, since the server was not known to be empty.
        firstPlayer = m_switches.firstPlayer && m_lastHumans == 0 && sample.humans > 0;
        m_lastHumans = sample.humans;
    }
    if (!firstPlayer)
        return;
    const QString who = sample.humanNames.isEmpty() ? tr("A player") : sample.humanNames.first().trimmed();
    QString body;
    // With 3 humans the other text names the first and says 2 more joined.
    if (sample.humans == 1) {
        //: %1 is the player's name, or "A player".
        body = tr("%1 joined the empty server.").arg(who);
    } else {
        //: %1 is the first player's name, or "A player"; %2 how many more joined.
        body = tr("%1 and %2 more joined the empty server.").arg(who).arg(sample.humans - 1);
    }
    //: %1 names the server.
    show(tr("First player on %1").arg(m_label), body);
}

void RunNotifications::eventHappened(const RunEvent &event)
{
    NotificationSwitches switches;
    {
        std::lock_guard lock(m_mutex);
        switches = m_switches;
        if (event.kind == RunEventKind::Start || event.kind == RunEventKind::Restart)
            m_lastHumans = m_startsEmpty ? 0 : -1;
    }
    switch (event.kind) {
    case RunEventKind::Crash:
        if (switches.serverEnded)
            //: %1 names the server.
            show(tr("%1 has ended").arg(m_label), event.detail);
        break;
    case RunEventKind::RestartGaveUp:
        if (switches.restartGaveUp)
            //: %1 names the server.
            show(tr("%1 is not restarted").arg(m_label), event.detail);
        break;
    case RunEventKind::ScheduledRestart:
        if (switches.scheduledRestart)
            //: %1 names the server.
            show(tr("%1 restarts as scheduled").arg(m_label),
                 //: %1 describes the schedule's task.
                 tr("The schedule restarts the server (%1).").arg(event.detail));
        break;
    case RunEventKind::ScheduledQuit:
        // Shares the switch of scheduled restarts; a quit has none of its own.
        if (switches.scheduledRestart)
            //: %1 names the server.
            show(tr("%1 quits as scheduled").arg(m_label),
                 //: %1 describes the schedule's task.
                 tr("The schedule quits the server (%1).").arg(event.detail));
        break;
    case RunEventKind::AutoKick:
        if (switches.autoKick)
            //: %1 names the server.
            show(tr("Banned player kicked from %1").arg(m_label),
                 //: %1 is the kicked player.
                 tr("%1 was kicked: the address is banned.").arg(event.detail));
        break;
    default:
        break;
    }
}

void RunNotifications::show(const QString &summary, const QString &body)
{
    if (m_notifier)
        m_notifier->post(summary, body);
}

} // namespace yrl
