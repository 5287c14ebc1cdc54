// `yrlmoh --status` of many servers at once. A thread of this program plays the servers: one UDP socket
// each on 127.0.0.1, answering getstatus in the game's dialect with a name, a map and four players. The
// figure is the wall time of the whole command, from its start to its exit (target: under 2 s for 200).
//
//   bench_statusmany [servers] [rounds]      (default 200 servers, 5 rounds)

#include "playedservers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    PlayedServers servers(count);
    if (!servers.ok()) {
        std::fprintf(stderr, "bench_statusmany: cannot open %d UDP sockets\n", count);
        return 2;
    }
    servers.start();

    QStringList arguments{QStringLiteral("--status")};
    for (const quint16 port : servers.ports())
        arguments << QStringLiteral("127.0.0.1:%1").arg(port);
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
    std::sort(times.begin(), times.end());
    std::printf("status of %d servers (yrlmoh --status, %d rounds): median %lld ms, slowest %lld ms; every server "
                "answered: %s (target: under 2000 ms)\n",
                count, rounds, static_cast<long long>(times[times.size() / 2]), static_cast<long long>(times.back()),
                allAnswered ? "yes" : "NO");
    return allAnswered ? 0 : 1;
}
