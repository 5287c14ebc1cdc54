#pragma once

#include "history/runrecord.h"
#include "run/rconlink.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace yrl {

// One look at a watched server: what its public status said, or that it said nothing.
struct WatchReport {
    QString key;         // the key it is watched under (the server's "host:port" label)
    ServerStatus status; // outcome, address, hostName, map, players, bots, maxPlayers, roundTripMs, humanNames
    qint64 timeMs = 0;   // wall clock (ms since epoch) of the answer, or of giving up
    int missed = 0;      // looks in a row without an answer; 0 when answered
};

// Keeps an eye on many servers elsewhere: each gets the public getstatus (no password) every interval.
// One thread of its own asks them all over two UDP sockets (one per address family); host names are
// resolved by a second, which only starts when a name needs it. Use it from the thread it lives on. The
// reports come there; once unwatch() has returned none comes for the key, and once a new watch() of a
// key has returned none comes from the server it replaced.
class StatusWatch : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        int intervalMs = 30000;
        // A look without an answer by then has missed; the request goes out a second time halfway.
        int answerTimeoutMs = 3000;
        // A server that answered is taken to have stopped after this many looks in a row without an answer.
        int missesUntilGone = 2;
    };

    explicit StatusWatch(QObject *parent = nullptr);
    StatusWatch(Timing timing, QObject *parent = nullptr);
    // Ends its thread; nothing is reported afterwards.
    ~StatusWatch() override;

    StatusWatch(const StatusWatch &) = delete;
    StatusWatch &operator=(const StatusWatch &) = delete;

    // Watches `server` under `key`; the same key again replaces the entry. The first look comes soon (many
    // servers added at once are spread over a second or two, not sent in one burst). The observer is called
    // from the watch's thread, and may be until it has taken an unwatch(): it must be thread-safe and
    // never block. It hears each answer as a complete sample, Crash once when a server that answered has
    // missed `missesUntilGone` looks, and Start when it answers again after that.
    void watch(const QString &key, const RemoteServer &server, std::shared_ptr<RunObserver> observer = nullptr);
    void unwatch(const QString &key);
    // A look at once (the administrator's refresh), unless one is under way.
    void lookNow(const QString &key);
    // Sorted.
    QStringList keys() const;

signals:
    // Queued to this object's thread, in order.
    void reported(const yrl::WatchReport &report);

private:
    class Worker;
    void deliver(quint64 entry, const WatchReport &report);

    std::unique_ptr<Worker> m_worker;
    QHash<QString, quint64> m_entries; // key -> the entry it has now; this object's thread only
    quint64 m_lastEntry = 0;
};

} // namespace yrl

Q_DECLARE_METATYPE(yrl::WatchReport)
