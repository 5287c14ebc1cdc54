#pragma once

#include "history/runrecord.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace yrl {

// Feeds one server's history from its run. Samples and events are queued and written by a thread of
// its own, so the supervision tick never waits for the disk. A history that cannot be opened or written
// gives one warning and the run goes on without it.
class HistoryWriter : public QObject, public RunObserver
{
    Q_OBJECT
public:
    using WallClock = std::function<qint64()>;

    HistoryWriter(const QString &databasePath, const QString &serverKey, QObject *parent = nullptr);
    // Writes what is still queued, then ends its thread.
    ~HistoryWriter() override;

    QString serverKey() const
    {
        std::lock_guard lock(m_mutex);
        return m_serverKey;
    }
    QString databasePath() const { return m_databasePath; }
    // The time used for retention; the system clock unless a test sets one. Set before the first write.
    void setWallClock(WallClock clock);

    void sampleTaken(const PollSample &sample) override;
    void eventHappened(const RunEvent &event) override;
    // The history goes on under another key, and what it holds so far goes along: a document saved under
    // a new name. In order with the samples: nothing queued before lands under the old key afterwards.
    void moveHistoryTo(const QString &serverKey);
    // Reports of another server (a watched one, under its "host:port"), written by this writer's one thread
    // and connection, in order with everything else queued here. Thread-safe; the observer may outlive
    // the writer, and what it hears after the writer has gone is dropped.
    std::shared_ptr<RunObserver> observerFor(const QString &serverKey);

    // Blocks until everything queued so far is written or has failed, and stored() has been emitted for
    // what was written. For the end of a program and tests.
    void flush();

signals:
    // Emitted from the writer's thread; connect with a receiver to get it on that receiver's thread. Told
    // for this writer's own server; what observerFor() observers bring does not wake its chart.
    void stored();
    // The history cannot be kept: said once per writer.
    void warning(const QString &line);

private:
    struct Item {
        bool isSample = true;
        PollSample sample;
        RunEvent event;
        QString moveTo; // not empty: a move of the history, neither sample nor event
        QString key;    // not empty: another server's, from observerFor()
    };
    class KeyedObserver;
    // What observerFor() observers reach the writer through: null once the writer is going.
    struct Gate {
        std::mutex mutex;
        HistoryWriter *writer = nullptr;
    };
    void enqueue(Item item);
    void writeLoop();

    const QString m_databasePath;
    QString m_serverKey;
    WallClock m_wallClock;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<Item> m_queue;
    quint64 m_queued = 0;  // items ever queued
    quint64 m_written = 0; // items ever taken off the queue and handled
    bool m_stopping = false;
    std::shared_ptr<Gate> m_gate;
    std::thread m_thread;
};

} // namespace yrl
