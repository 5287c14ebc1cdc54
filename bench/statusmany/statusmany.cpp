// `yrlmoh --status` of many servers at once. A thread of this program plays the servers: one UDP socket
// each on 127.0.0.1, answering getstatus in the game's dialect with a name, a map and four players. The
// figure is the wall time of the whole command, from its start to its exit (target: under 2 s for 200).
//
//   bench_statusmany [servers] [rounds]      (default 200 servers, 5 rounds)

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Server {
    int fd = -1;
    quint16 port = 0;
};

QByteArray answerTo(const QByteArray &request, int index)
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

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    std::vector<Server> servers(static_cast<size_t>(count));
    for (Server &s : servers) {
        s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (s.fd < 0 || ::bind(s.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::getsockname(s.fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            std::fprintf(stderr, "bench_statusmany: cannot open %d UDP sockets\n", count);
            return 2;
        }
        s.port = ntohs(address.sin_port);
    }

    std::atomic<bool> stop{false};
    std::thread player([&] {
        std::vector<pollfd> fds;
        for (const Server &s : servers)
            fds.push_back({s.fd, POLLIN, 0});
        char buffer[2048];
        while (!stop.load()) {
            if (::poll(fds.data(), nfds_t(fds.size()), 100) <= 0)
                continue;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN))
                    continue;
                sockaddr_in from{};
                socklen_t length = sizeof from;
                const ssize_t n =
                    ::recvfrom(fds[i].fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length);
                if (n <= 0)
                    continue;
                const QByteArray answer = answerTo(QByteArray(buffer, int(n)), int(i));
                if (!answer.isEmpty())
                    ::sendto(fds[i].fd, answer.constData(), size_t(answer.size()), 0,
                             reinterpret_cast<sockaddr *>(&from), length);
            }
        }
    });

    QStringList arguments{QStringLiteral("--status")};
    for (const Server &s : servers)
        arguments << QStringLiteral("127.0.0.1:%1").arg(s.port);
    std::vector<qint64> times;
    bool allAnswered = true;
    for (int round = 0; round < rounds; ++round) {
        QProcess status;
        QElapsedTimer timer;
        timer.start();
        status.start(QStringLiteral(YRL_BIN_DIR "/yrlmoh"), arguments);
        status.waitForFinished(60000);
        times.push_back(timer.elapsed());
        const QByteArray out = status.readAllStandardOutput();
        if (status.exitCode() != 0 || out.count('\n') != count)
            allAnswered = false;
    }
    stop = true;
    player.join();
    for (const Server &s : servers)
        ::close(s.fd);

    std::sort(times.begin(), times.end());
    std::printf("status of %d servers (yrlmoh --status, %d rounds): median %lld ms, slowest %lld ms; every server "
                "answered: %s (target: under 2000 ms)\n",
                count, rounds, static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()),
                allAnswered ? "yes" : "NO");
    return allAnswered ? 0 : 1;
}
