#pragma once

#include "history/runrecord.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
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

    // Blocks until everything queued so far is written or has failed, and stored() has been emitted for
    // what was written. For the end of a program and tests.
    void flush();

signals:
    // Emitted from the writer's thread; connect with a receiver to get it on that receiver's thread.
    void stored();
    // The history cannot be kept: said once per writer.
    void warning(const QString &line);

private:
    struct Item {
        bool isSample = true;
        PollSample sample;
        RunEvent event;
        QString moveTo; // not empty: a move of the history, neither sample nor event
    };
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
    std::thread m_thread;
};

} // namespace yrl
