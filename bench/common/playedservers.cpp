/*
 * Plays game servers on loopback UDP sockets, all served by one poll loop. The constructor binds
 * the sockets; serve() runs the loop on the caller's thread or, through start(), on one of its
 * own, and answerTo() builds each reply from the datagram and its socket's index alone. The
 * destructor joins that thread before it closes the sockets.
 */
#include "playedservers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PlayedServers::PlayedServers(int count)
{
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Port 0 from the zeroed struct lets the kernel pick a free one, which getsockname() then
        // reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            // This socket isn't in m_fds yet, so the destructor wouldn't close it.
            if (fd >= 0)
                ::close(fd);
            m_ok = false;
            return;
        }
        m_fds.push_back(fd);
        m_ports.push_back(ntohs(address.sin_port));
    }
}

PlayedServers::~PlayedServers()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : m_fds)
        ::close(fd);
}

void PlayedServers::start()
{
    m_thread = std::thread([this] { serve(-1); });
}

QByteArray PlayedServers::answerTo(const QByteArray &request, int index)
{
    // "\xff\xff\xff\xff" [0x02] "getstatus CHALLENGE"
    if (!request.startsWith("\xff\xff\xff\xff"))
        return {};
    QByteArray text = request.mid(4);
    const bool marked = text.startsWith('\x02');
    if (marked)
        text.remove(0, 1);
    if (!text.startsWith("getstatus"))
        return {};
    // Skips the nine letters and one separator: "getstatus abc" gives "abc", while a bare
    // "getstatus" gives nothing and so no challenge key.
    const QByteArray challenge = text.mid(10).trimmed();
    QByteArray answer("\xff\xff\xff\xff");
    if (marked)
        answer += '\x01';
    answer += "statusResponse\n\\sv_hostname\\Server " + QByteArray::number(index)
              + "\\mapname\\dm/mohdm1\\sv_maxclients\\16\\g_gametype\\1";
    if (!challenge.isEmpty())
        answer += "\\challenge\\" + challenge;
    answer += "\n0 50 \"Pvt.Ryan\"\n3 61 \"Sgt_Barnes\"\n1 44 \"Lt.Moreau\"\n2 0 \"Kessler\"\n";
    return answer;
}

void PlayedServers::serve(int stopFd)
{
    std::vector<pollfd> fds;
    for (const int fd : m_fds)
        fds.push_back({fd, POLLIN, 0});
    // Last, so that fds[i] stays server i: with three servers the stop entry is fds[3].
    if (stopFd >= 0)
        fds.push_back({stopFd, POLLIN, 0});
    const size_t servers = m_fds.size();
    char buffer[2048];
    while (!m_stop.load()) {
        // The timeout bounds the wait for m_stop to be seen, and so the destructor's join, to
        // about 100 ms.
        if (::poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
            continue;
        // poll() also reports a hang-up unasked, so a closed writing end stops the loop just as
        // data does.
        if (stopFd >= 0 && fds.back().revents)
            return;
        for (size_t i = 0; i < servers; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                ::recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
            if (n <= 0)
                continue;
            const QByteArray answer = answerTo(QByteArray(buffer, int(n)), int(i));
            if (!answer.isEmpty()) {
                ::sendto(fds[i].fd, answer.constData(), size_t(answer.size()), 0, reinterpret_cast<sockaddr *>(&from),
                         length);
                ++m_answered;
            }
        }
    }
}
