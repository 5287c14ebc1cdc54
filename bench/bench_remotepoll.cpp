// One status poll, from the request to the parsed player table, against the stand-in: over the remote
// console on 127.0.0.1, and over the pipes of a server of our own. Google Benchmark reports the mean;
// the median and the 99th percentile of the single polls are added as counters.

#include "run/rconlink.h"
#include "run/serverprocess.h"
#include "run/statuspoll.h"
#include "run/supervisor.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace yrl;

namespace {

constexpr quint16 kRemotePort = 12399;
const QString kPassword = QStringLiteral("bench-remote-console");

// Reads the console until a whole status block has come, then parses it.
StatusPollResult readPoll(int fd, QByteArray &pending)
{
    for (;;) {
        const qsizetype map = pending.lastIndexOf("\nmap: ");
        if (map >= 0 && pending.indexOf("\n\n", map + 1) >= 0) {
            const StatusPollResult result = parseStatusLog(QString::fromLatin1(pending));
            // The next answer may come first in what is read next: keep it at a line's start.
            pending = "\n";
            return result;
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return {};
        char buffer[8192];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return {};
        pending.append(buffer, n);
    }
}

void report(benchmark::State &state, std::vector<double> &ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void BM_RemotePoll(benchmark::State &state)
{
    QTemporaryDir folder;
    // The server's limit of one command per half second would measure the limit, not the poll.
    qputenv("STANDIN_RCON_RATE_MS", "0");
    ServerProcess server(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"),
                         {QStringLiteral("+set net_port %1").arg(kRemotePort),
                          QStringLiteral("+set rconPassword ") + kPassword, QStringLiteral("+map dm/mohdm1")},
                         folder.path());
    if (!server.start()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const RemoteServer address{QStringLiteral("127.0.0.1"), kRemotePort, {}};
    // The stand-in opens its port a moment after it starts; until then the port is refused.
    RconProbeResult::Outcome outcome = RconProbeResult::NothingListens;
    for (int attempt = 0; attempt < 50 && outcome == RconProbeResult::NothingListens; ++attempt) {
        outcome = probeRemoteServer(address, kPassword).outcome;
        if (outcome == RconProbeResult::NothingListens)
            ::usleep(100 * 1000);
    }
    if (outcome != RconProbeResult::Connected) {
        state.SkipWithError("the stand-in did not answer its remote console");
        return;
    }
    RconLink::Timing timing;
    timing.spacingMs = 0;
    RconLink link(address, kPassword, true, timing);
    link.start();
    QByteArray pending = "\n";
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        link.writeLine(QStringLiteral("status"));
        const StatusPollResult result = readPoll(link.readFd(), pending);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.rebuilt) {
            state.SkipWithError("no status answer");
            break;
        }
        benchmark::DoNotOptimize(result.players.size());
    }
    link.stop();
    server.stop();
    report(state, ms);
}

void BM_LocalPoll(benchmark::State &state)
{
    QTemporaryDir folder;
    ServerProcess server(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"),
                         {QStringLiteral("+set net_port %1").arg(kRemotePort + 1), QStringLiteral("+map dm/mohdm1")},
                         folder.path());
    if (!server.start()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    QByteArray pending = "\n";
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        server.writeLine(QStringLiteral("status"));
        const StatusPollResult result = readPoll(server.readFd(), pending);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!result.rebuilt) {
            state.SkipWithError("no status answer");
            break;
        }
        benchmark::DoNotOptimize(result.players.size());
    }
    server.stop();
    report(state, ms);
}

} // namespace

BENCHMARK(BM_RemotePoll)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(BM_LocalPoll)->Unit(benchmark::kMillisecond)->Iterations(500)->UseRealTime();
BENCHMARK_MAIN();
