#pragma once

#include "maps/mapdiscovery.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace yrl {

// Runs map discovery on a thread of its own, with the listing cache, so the window never waits for it.
// Progress and the result arrive as signals on the thread that owns this object. A new start stops the
// discovery under way; its result is never delivered.
class BackgroundDiscovery : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundDiscovery(QObject *parent = nullptr);
    // Stops a discovery under way and waits for its thread.
    ~BackgroundDiscovery() override;

    // `options.progress` and `options.stopRequested` are this object's own; `cachePath` empty: no cache.
    void start(const QString &gameFolder, int tag, MapDiscoveryOptions options, const QString &cachePath);
    // Stops the discovery under way; its result (the maps found so far, cancelled) still arrives.
    void stop();
    // Started and its result not yet delivered.
    bool running() const { return m_running; }

signals:
    void progressed(int current, int total);
    void finished(const yrl::MapDiscoveryResult &result);

private:
    struct Job {
        std::atomic<bool> stop{false};
        std::atomic<int> lastShown{0};
    };
    void joinFinished();

    std::shared_ptr<Job> m_job;
    std::thread m_thread;
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace yrl
