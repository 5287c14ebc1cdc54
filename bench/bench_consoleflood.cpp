// A server that floods its console: the stand-in writes 50 MB as fast as it can into the console
// reader and the bounded console log on a Qt event loop. Reports how fast the output is absorbed,
// the longest the event loop went without serving a 5 ms timer, and whether the log bound held.

#include "run/consolelog.h"
#include "run/consolereader.h"
#include "run/serverprocess.h"
#include "run/serverrun.h"
#include "run/steadyrunclock.h"
#include "run/supervisor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace yrl;

namespace {

constexpr qint64 kFloodBytes = 50'000'000;

void BM_ConsoleFlood(benchmark::State &state)
{
    QTemporaryDir gameFolder;
    // Removed after the loop, which a failed start also leaves by break, so the variable doesn't
    // outlast this benchmark.
    qputenv("STANDIN_FLOOD_BYTES", QByteArray::number(kFloodBytes));
    // The stall and the log length are maxima over all iterations, while bytes and seconds are
    // sums.
    double worstStallMs = 0;
    qsizetype longestLog = 0;
    qint64 absorbed = 0;
    double seconds = 0;

    for (auto _ : state) {
        ServerRun run(std::make_shared<SteadyRunClock>());
        auto process = std::make_shared<ServerProcess>(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"),
                                                       Supervisor::serverArguments(12203, false), gameFolder.path());
        run.setProcess(process);
        // The reader takes the descriptor and gets its handlers before process->start(), so no
        // output comes before there is someone to count it.
        ConsoleReader reader(process->readFd());
        QEventLoop loop;
        qint64 received = 0;
        QObject::connect(&reader, &ConsoleReader::gotData, [&](const QByteArray &chunk) {
            run.appendConsoleChunk(chunk);
            received += chunk.size();
            longestLog = std::max(longestLog, run.consoleText().size());
            if (received >= kFloodBytes)
                loop.quit();
        });
        // Output that ends early must also leave the loop, or exec() would wait for bytes that
        // never come.
        QObject::connect(&reader, &ConsoleReader::finished, &loop, &QEventLoop::quit);

        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The gap includes the timer's own 5 ms: an idle loop shows about 5 here, one held up
            // for 20 ms at least 20.
            worstStallMs = std::max(worstStallMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });

        QElapsedTimer elapsed;
        elapsed.start();
        sinceTick.start();
        ticker.start();
        if (!process->start()) {
            state.SkipWithError(qPrintable(process->errorText()));
            break;
        }
        loop.exec();
        seconds += elapsed.nsecsElapsed() / 1e9;
        absorbed += received;
        ticker.stop();
        // The process must be gone before the next iteration starts another with the same
        // arguments and game folder.
        process->writeLine(QStringLiteral("quit"));
        while (process->isRunning())
            QThread::msleep(5);
    }
    qunsetenv("STANDIN_FLOOD_BYTES");

    state.counters["MB_per_s"] = seconds > 0 ? absorbed / 1e6 / seconds : 0;
    state.counters["worst_stall_ms"] = worstStallMs;
    state.counters["longest_log_chars"] = static_cast<double>(longestLog);
    // The length is taken right after an append, so one chunk above the bound is allowed; a single
    // longer reading in any iteration gives 0.
    state.counters["bound_held"] = longestLog <= ConsoleLog::kBound + ConsoleReader::kMaxChunk ? 1 : 0;
}
// Wall-clock time, because the CPU time of this thread would leave out the waits for the child's
// output.
BENCHMARK(BM_ConsoleFlood)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
