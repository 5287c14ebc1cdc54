#include "historywriter.h"

#include "history/historystore.h"

#include <QDateTime>

#include <algorithm>
#include <map>

namespace yrl {

namespace {

// A run that somehow floods the queue (a disk that hangs) must not eat the memory: the oldest samples go.
constexpr std::size_t kQueueLimit = 10000;

} // namespace

class HistoryWriter::KeyedObserver : public RunObserver
{
public:
    KeyedObserver(std::shared_ptr<Gate> gate, const QString &key)
        : m_gate(std::move(gate))
        , m_key(key)
    {
    }
    void sampleTaken(const PollSample &sample) override { pass(Item{true, sample, {}, {}, m_key}); }
    void eventHappened(const RunEvent &event) override { pass(Item{false, {}, event, {}, m_key}); }

private:
    void pass(Item item)
    {
        std::lock_guard lock(m_gate->mutex);
        if (m_gate->writer)
            m_gate->writer->enqueue(std::move(item));
    }

    const std::shared_ptr<Gate> m_gate;
    const QString m_key;
};

HistoryWriter::HistoryWriter(const QString &databasePath, const QString &serverKey, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_serverKey(serverKey)
    , m_gate(std::make_shared<Gate>())
{
    m_gate->writer = this;
    m_thread = std::thread(&HistoryWriter::writeLoop, this);
}

HistoryWriter::~HistoryWriter()
{
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->writer = nullptr;
    }
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::shared_ptr<RunObserver> HistoryWriter::observerFor(const QString &serverKey)
{
    return std::make_shared<KeyedObserver>(m_gate, serverKey);
}

void HistoryWriter::setWallClock(WallClock clock)
{
    std::lock_guard lock(m_mutex);
    m_wallClock = std::move(clock);
}

void HistoryWriter::enqueue(Item item)
{
    {
        std::lock_guard lock(m_mutex);
        if (item.isSample && m_queue.size() >= kQueueLimit) {
            // The run's events are few and tell its story; the oldest sample goes instead.
            const auto oldest = std::find_if(m_queue.begin(), m_queue.end(), [](const Item &i) { return i.isSample; });
            m_queue.erase(oldest != m_queue.end() ? oldest : m_queue.begin());
            ++m_written;
        }
        if (!item.moveTo.isEmpty())
            m_serverKey = item.moveTo;
        m_queue.push_back(std::move(item));
        ++m_queued;
    }
    m_wake.notify_one();
}

void HistoryWriter::sampleTaken(const PollSample &sample)
{
    enqueue(Item{true, sample, {}, {}, {}});
}

void HistoryWriter::eventHappened(const RunEvent &event)
{
    enqueue(Item{false, {}, event, {}, {}});
}

void HistoryWriter::moveHistoryTo(const QString &serverKey)
{
    enqueue(Item{false, {}, {}, serverKey, {}});
}

void HistoryWriter::flush()
{
    std::unique_lock lock(m_mutex);
    const quint64 target = m_queued;
    m_drained.wait(lock, [&] { return m_written >= target; });
}

void HistoryWriter::writeLoop()
{
    // The store belongs to this thread: Qt's database connections may only be used where they were opened.
    HistoryStore store(m_databasePath);
    bool warned = false;
    bool triedOpen = false;
    qint64 retentionDue = 0;
    const auto warnOnce = [&](const QString &problem) {
        if (!std::exchange(warned, true))
            emit warning(QStringLiteral("Warning: the player history is not kept: %1.").arg(problem));
    };

    std::unique_lock lock(m_mutex);
    QString key = m_serverKey; // as far as the queue has got
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty() && m_stopping)
            break;
        std::deque<Item> batch;
        batch.swap(m_queue);
        const WallClock clock = m_wallClock;
        lock.unlock();

        // Samples and events are written in runs between moves of the history, each under its key.
        QList<PollSample> samples;
        QList<RunEvent> events;
        QList<QString> moves;
        // Other servers' reports, by key, each in the order it came.
        std::map<QString, std::pair<QList<PollSample>, QList<RunEvent>>> others;
        for (const Item &item : batch) {
            if (!item.key.isEmpty()) {
                auto &[otherSamples, otherEvents] = others[item.key];
                if (item.isSample)
                    otherSamples.append(item.sample);
                else
                    otherEvents.append(item.event);
            } else if (!item.moveTo.isEmpty()) {
                moves.append(item.moveTo);
            } else if (item.isSample) {
                samples.append(item.sample);
            } else {
                events.append(item.event);
            }
        }
        const bool ownItems = !samples.isEmpty() || !events.isEmpty() || !moves.isEmpty() || others.empty();
        // Another program may have found the file damaged and moved it aside: this run goes on in the
        // new one instead of writing where nobody looks.
        if (store.isOpen() && store.fileReplaced()) {
            emit warning(QStringLiteral("Warning: the player history %1 was moved or removed by another program; "
                                        "this run's history goes on in a new %1.")
                             .arg(store.path()));
            store.open();
            if (!store.movedAsideTo().isEmpty())
                emit warning(QStringLiteral("Warning: %1.").arg(store.problem()));
        }
        // A history that could not be opened is tried again with later batches (the disk may have
        // room again); the administrator hears of it once.
        if (!store.isOpen()) {
            const bool opened = store.open();
            // A file moved aside is always reported, also when the new one then fails.
            if (!store.movedAsideTo().isEmpty())
                emit warning(QStringLiteral("Warning: %1.").arg(store.problem()));
            else if (!opened && !triedOpen)
                warnOnce(store.problem());
            triedOpen = true;
        }
        bool written = false;
        bool ownWritten = false;
        if (!store.isOpen() && !moves.isEmpty())
            key = moves.last();
        if (store.isOpen()) {
            // A move goes first: the batch was queued around it, and what is new belongs to the new key.
            for (const QString &to : std::as_const(moves)) {
                if (!store.renameServer(key, to) && store.servers().contains(key))
                    emit warning(QStringLiteral("Warning: the player history could not go with the document: %1.")
                                     .arg(store.problem()));
                key = to;
            }
            if (ownItems) {
                ownWritten = store.add(key, samples, events);
                if (!ownWritten)
                    warnOnce(store.problem());
            }
            written = ownWritten;
            for (const auto &[otherKey, reports] : others) {
                if (store.add(otherKey, reports.first, reports.second))
                    written = true;
                else
                    warnOnce(store.problem());
            }
            // Retention goes by the history's own clock, which a system clock that jumps cannot push.
            ClockReading reading = ClockReading::now();
            if (clock)
                reading.wallMs = clock();
            if (written && reading.sinceBootMs >= retentionDue) {
                store.applyRetention(reading);
                retentionDue = reading.sinceBootMs + HistoryStore::kHourMs;
            }
        }

        // Told before the batch counts as written: whoever flush() lets go has heard of it by then.
        if (ownWritten)
            emit stored();
        lock.lock();
        m_written += batch.size();
        m_drained.notify_all();
    }
}

} // namespace yrl
