#pragma once

#include "maps/mapdiscovery.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace yrl {

// Runs map discovery on a thread of its own, with the listing cache, so the window never waits for it.
// Progress and the result arrive as signals on the thread that owns this object. A new start stops the
// discovery under way, whose result is then never delivered; nothing here waits for it.
class BackgroundDiscovery : public QObject
{
    Q_OBJECT
public:
    explicit BackgroundDiscovery(QObject *parent = nullptr);
    // Stops what runs and waits a moment for it; a discovery held up longer is left to end by itself.
    ~BackgroundDiscovery() override;

    // `options.progress` and `options.stopRequested` are this object's own; `cachePath` empty: no cache.
    void start(const QString &gameFolder, int tag, MapDiscoveryOptions options, const QString &cachePath);
    // Stops the discovery under way; its result (the maps found so far, cancelled) still arrives.
    void stop();
    // Drops the discovery under way: it is stopped and its result never arrives.
    void abandon();
    // The cache is being forgotten: discoveries under way write none of what they loaded back.
    void forgetCache();
    // Started and its result not yet delivered.
    bool running() const { return m_running; }

signals:
    void progressed(int current, int total);
    void finished(const yrl::MapDiscoveryResult &result);

private:
    // How the discovery threads reach this object, which may be gone by the time they finish.
    struct Link {
        std::mutex mutex;
        BackgroundDiscovery *owner = nullptr;
    };
    struct Job {
        std::atomic<bool> stop{false};
        std::atomic<bool> discardCache{false};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    void joinFinished();

    std::shared_ptr<Link> m_link;
    std::vector<std::shared_ptr<Job>> m_jobs; // the newest last
    quint64 m_generation = 0;
    bool m_running = false;
};

} // namespace yrl
