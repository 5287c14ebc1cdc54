/*
 * Runs the blocking probe on a detached thread, then queues its result to the application object's
 * thread.
 */
#include "firstcontact.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <thread>

void probeInBackground(const yrl::RemoteServer &server, const QString &password,
                       std::shared_ptr<std::atomic<bool>> cancel, std::weak_ptr<void> alive,
                       std::function<void(const yrl::RconProbeResult &)> done)
{
    // Captures copies because the thread outlives this call; holding `cancel` keeps the raw
    // pointer passed to the probe valid.
    std::thread([server, password, cancel, alive, done = std::move(done)] {
        const yrl::RconProbeResult result = yrl::probeRemoteServer(server, password, 3000, cancel.get());
        QMetaObject::invokeMethod(
            qApp,
            [alive, cancel, done, result] {
                // Tested only on delivery, so a cancel set while the result was queued still drops
                // it.
                if (alive.lock() && !cancel->load())
                    done(result);
            },
            Qt::QueuedConnection);
    }).detach();
}
