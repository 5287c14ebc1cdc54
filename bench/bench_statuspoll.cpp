#include "run/consolelog.h"
#include "run/statuspoll.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

template <typename... Args>
QByteArray format(const char *pattern, Args... args)
{
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return QByteArray(buffer, qMin(n, int(sizeof buffer) - 1));
}

// A console log as a poll meets it at its fullest: just past the bound, with one more chunk that
// ends in a status block of 64 players.
QString fullLog(bool withStatusBlock = true)
{
    const QString banner = QStringLiteral("yrlmoh console\n");
    QByteArray chatter;
    for (int i = 0;; ++i) {
        const QByteArray line =
            format("Player_%02d killed Player_%02d with a Kar98 rifle (%d)\n", i % 64, (i + 7) % 64, i);
        if (banner.size() + chatter.size() + line.size() > yrl::ConsoleLog::kBound)
            break;
        chatter += line;
    }
    QByteArray answer("map: obj/obj_team2\n"
                      "num score ping name            lastmsg address               qport rate\n"
                      "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    for (int i = 0; i < 64; ++i) {
        const QByteArray name = format("Player_%02d", i);
        if (i % 8 == 7)
            answer += format("%3d %5d %4d %-16s%7d %21s %5d %5d\n", i, (i * 37) % 23 - 5, 0, name.constData(), 0, "bot",
                             0, 5000);
        else
            answer += format("%3d %5d %4d %-16s%7d %21s %5d %5d\n", i, (i * 37) % 23 - 5, 40 + i, name.constData(), 50,
                             format("10.0.%d.%d:12203", i, i + 1).constData(), 12203, 25000);
    }
    answer += '\n';
    if (!withStatusBlock)
        answer = QByteArray(answer.size(), 'x') + '\n';

    yrl::ConsoleLog log;
    log.reset(banner);
    log.appendChunk(chatter);
    log.appendChunk(answer);
    return log.text();
}

void BM_ParseStatusLog(benchmark::State &state)
{
    const QString log = fullLog();
    for (auto _ : state) {
        yrl::StatusPollResult r = yrl::parseStatusLog(log);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseStatusLog)->Unit(benchmark::kMicrosecond);

// The walk's worst case: no start line anywhere, so every line of the log is looked at.
void BM_ParseStatusLogWithoutBlock(benchmark::State &state)
{
    const QString log = fullLog(false);
    for (auto _ : state) {
        yrl::StatusPollResult r = yrl::parseStatusLog(log);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_ParseStatusLogWithoutBlock)->Unit(benchmark::kMicrosecond);

// The cost of the plain split into a line list alone, for comparison with the whole parse.
void BM_SplitLogAtLineBreaks(benchmark::State &state)
{
    const QString log = fullLog();
    for (auto _ : state) {
        QStringList lines = log.split(u'\n');
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * log.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_SplitLogAtLineBreaks)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
