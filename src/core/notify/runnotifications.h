#pragma once

#include "history/runrecord.h"
#include "notify/desktopnotifier.h"
#include "program/programpreferences.h"

#include <memory>

#include <QCoreApplication>
#include <QString>

#include <mutex>

namespace yrl {

// Turns what a run reports into the desktop notifications the administrator asked for: the server
// ended by itself, restarting it was given up, a banned address was auto-kicked, an empty server got
// its first player, the schedule restarts or quits it. Called from any thread; the notifier is reached on its own
// thread.
class RunNotifications : public RunObserver
{
    Q_DECLARE_TR_FUNCTIONS(RunNotifications)

public:
    // The notifier may go before the run does (the program leaving); nothing is shown after that.
    // `serverLabel` names the server in the texts. A server of ours starts empty; one administered
    // remotely may already have players when the session begins (`startsEmpty` false).
    RunNotifications(DesktopNotifier *notifier, const QString &serverLabel, bool startsEmpty,
                     const NotificationSwitches &switches);

    void setSwitches(const NotificationSwitches &switches);

    void sampleTaken(const PollSample &sample) override;
    void eventHappened(const RunEvent &event) override;

private:
    void show(const QString &summary, const QString &body);

    std::shared_ptr<DesktopNotifier::Gate> m_notifier; // null: no notifications
    const QString m_label;
    const bool m_startsEmpty;
    std::mutex m_mutex;
    NotificationSwitches m_switches;
    int m_lastHumans = -1; // humans in the last complete sample of this run; -1 when unknown
};

} // namespace yrl
