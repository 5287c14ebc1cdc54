#include "backgrounddiscovery.h"

#include "maps/maplistingcache.h"

#include <QMetaObject>

namespace yrl {

BackgroundDiscovery::BackgroundDiscovery(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<yrl::MapDiscoveryResult>();
}

BackgroundDiscovery::~BackgroundDiscovery()
{
    if (m_job)
        m_job->stop = true;
    joinFinished();
}

void BackgroundDiscovery::joinFinished()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundDiscovery::start(const QString &gameFolder, int tag, MapDiscoveryOptions options, const QString &cachePath)
{
    // One discovery at a time: the one under way is told to stop and is gone before the next begins.
    if (m_job)
        m_job->stop = true;
    joinFinished();

    auto job = std::make_shared<Job>();
    m_job = job;
    m_running = true;
    const quint64 generation = ++m_generation;
    options.stopRequested = [job] { return job->stop.load(); };
    options.progress = [this, job](int current, int total, const QString &) {
        // Queued to the owner's thread; the job's flag, not the object, is read here.
        QMetaObject::invokeMethod(this, [this, current, total, job] {
            if (job == m_job)
                emit progressed(current, total);
        }, Qt::QueuedConnection);
        return !job->stop.load();
    };
    m_thread = std::thread([this, job, generation, gameFolder, tag, options, cachePath]() mutable {
        MapListingCache cache(cachePath);
        if (!cachePath.isEmpty()) {
            if (!cache.load() && !cache.problem().isEmpty() && options.log)
                options.log(cache.problem());
            options.cache = &cache;
        }
        const MapDiscoveryResult result = discoverMaps(gameFolder, tag, options);
        QMetaObject::invokeMethod(this, [this, result, generation] {
            // A discovery replaced by a newer one says nothing.
            if (generation != m_generation)
                return;
            m_running = false;
            emit finished(result);
        }, Qt::QueuedConnection);
    });
}

void BackgroundDiscovery::stop()
{
    if (m_job)
        m_job->stop = true;
}

} // namespace yrl
