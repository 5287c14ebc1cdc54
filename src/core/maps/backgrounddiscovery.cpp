/*
 * Runs each discovery on its own thread and posts progress and the result back to the owner's
 * event loop. A thread reaches the owner only through the shared link, under its mutex, and is
 * steered by the atomic flags of its job. Each posted call carries the generation it was started
 * with and is dropped on arrival if that is no longer current. Finished threads are joined at the
 * next start or on destruction.
 */
#include "backgrounddiscovery.h"

#include "maps/maplistingcache.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

namespace yrl {

namespace {

// How long leaving waits for a discovery that was told to stop.
constexpr int kLeaveWaitMs = 3000;

} // namespace

BackgroundDiscovery::BackgroundDiscovery(QObject *parent)
    : QObject(parent)
    , m_link(std::make_shared<Link>())
{
    qRegisterMetaType<yrl::MapDiscoveryResult>();
    m_link->owner = this;
}

// Clearing the owner under the mutex waits out a thread that is just posting; afterwards none can
// post to this object.
BackgroundDiscovery::~BackgroundDiscovery()
{
    {
        std::lock_guard lock(m_link->mutex);
        m_link->owner = nullptr;
    }
    for (const auto &job : m_jobs)
        job->stop = true;
    // One clock for all jobs: if the first takes 2900 ms to end, the rest share the remaining 100
    // ms.
    QElapsedTimer waited;
    waited.start();
    for (const auto &job : m_jobs) {
        while (!job->done && waited.elapsed() < kLeaveWaitMs)
            QThread::msleep(10);
        // Held up by a lister the kernel will not let go of: the thread ends by itself, touching only
        // what it shares.
        if (job->done)
            job->thread.join();
        else
            job->thread.detach();
    }
}

void BackgroundDiscovery::joinFinished()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void BackgroundDiscovery::start(const QString &gameFolder, int tag, MapDiscoveryOptions options,
                                const QString &cachePath)
{
    // Raises the generation once, and the line below raises it again: from 4 it goes to 6, so
    // calls posted by run 4 no longer match.
    abandon();
    joinFinished();

    auto job = std::make_shared<Job>();
    m_running = true;
    const quint64 generation = ++m_generation;
    const std::shared_ptr<Link> link = m_link;
    // Holding the job by shared pointer keeps its flags alive in a detached thread.
    options.stopRequested = [job] { return job->stop.load(); };
    options.progress = [link, job, generation](int current, int total, const QString &) {
        std::lock_guard lock(link->mutex);
        if (BackgroundDiscovery *owner = link->owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, current, total, generation] {
                    if (generation == owner->m_generation)
                        emit owner->progressed(current, total);
                },
                Qt::QueuedConnection);
        }
        return !job->stop.load();
    };
    job->thread = std::thread([link, job, generation, gameFolder, tag, options, cachePath]() mutable {
        MapListingCache cache(cachePath);
        // The flag outlives the cache, since the thread's closure holds the job.
        cache.setDiscardFlag(&job->discardCache);
        if (!cachePath.isEmpty()) {
            if (!cache.load() && !cache.problem().isEmpty() && options.log)
                options.log(cache.problem());
            options.cache = &cache;
        }
        const MapDiscoveryResult result = discoverMaps(gameFolder, tag, options);
        {
            std::lock_guard lock(link->mutex);
            if (BackgroundDiscovery *owner = link->owner) {
                QMetaObject::invokeMethod(
                    owner,
                    [owner, result, generation] {
                        // A discovery replaced by a newer one says nothing.
                        if (generation != owner->m_generation)
                            return;
                        owner->m_running = false;
                        emit owner->finished(result);
                    },
                    Qt::QueuedConnection);
            }
        }
        // Set last, after the lock is released, so whoever sees it can join with hardly any wait.
        job->done = true;
    });
    m_jobs.push_back(job);
}

void BackgroundDiscovery::stop()
{
    // The generation stays as it is, which is why the result still gets through.
    if (!m_jobs.empty())
        m_jobs.back()->stop = true;
}

void BackgroundDiscovery::abandon()
{
    for (const auto &job : m_jobs)
        job->stop = true;
    ++m_generation;
    m_running = false;
}

void BackgroundDiscovery::forgetCache()
{
    // Includes jobs already abandoned, as their threads may still be running with a loaded cache.
    for (const auto &job : m_jobs)
        job->discardCache = true;
}

} // namespace yrl
