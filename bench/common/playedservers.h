#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <thread>
#include <vector>

// Game servers played on 127.0.0.1 for the benchmarks: one UDP socket each, answering getstatus in the
// dialect it was asked in, with a name, a map and four players, one of them a bot.
class PlayedServers
{
public:
    // Opens the sockets; ok() tells whether all of them could be.
    explicit PlayedServers(int count);
    ~PlayedServers();
    PlayedServers(const PlayedServers &) = delete;
    PlayedServers &operator=(const PlayedServers &) = delete;

    bool ok() const { return m_ok; }
    const std::vector<quint16> &ports() const { return m_ports; }

    // Answers on a thread of its own until destroyed.
    void start();
    // Answers on the calling thread until `stopFd` becomes readable or is closed.
    void serve(int stopFd);
    // Requests answered so far.
    quint64 answered() const { return m_answered.load(); }

    // The answer of server `index` to `request`; empty for anything but getstatus.
    static QByteArray answerTo(const QByteArray &request, int index);

private:
    std::vector<int> m_fds;
    std::vector<quint16> m_ports;
    bool m_ok = true;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_answered{0};
    std::thread m_thread;
};
