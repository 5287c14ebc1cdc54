// Map discovery over a game folder of 500 add-on archives (20 members each), against the bare shell
// loop "for f in *.pk3; do unzip -Z -1 "$f"; done" over the same folder, in one run and interleaved so
// both see the same machine load (BM_DiscoveryToShellLoop):
//   first     a discovery with an empty listing cache: every archive listed, in parallel (goal: at most
//             0.6 times the loop on 2 cores)
//   unchanged a repeat with nothing changed: all from the cache (goal: at most 20 ms, or 0.02 times the loop)
//   changed10 a repeat after 10 archives were rewritten
// and, for comparison, the loop run with as many listers at once as there are cores (xargs -P).

#include "maps/mapdiscovery.h"
#include "maps/maplistingcache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kArchives = 500;
constexpr int kChanged = 10;
constexpr int kMembersPerArchive = 20;
const QString kSystemUnzip = QStringLiteral("/usr/bin/unzip");
const QString kFallbackUnzip = QStringLiteral(YRL_BIN_DIR "/unzip");

std::unique_ptr<QTemporaryDir> g_game;

QString archiveFolder()
{
    return g_game->filePath(QStringLiteral("main"));
}

bool makeGameFolder()
{
    g_game = std::make_unique<QTemporaryDir>();
    QTemporaryDir staging;
    QStringList members;
    for (int m = 0; m < kMembersPerArchive; ++m) {
        const QString member =
            m % 4 == 0 ? QStringLiteral("maps/dm/map%1.bsp").arg(m) : QStringLiteral("textures/set/tex%1.jpg").arg(m);
        QDir().mkpath(QFileInfo(staging.filePath(member)).absolutePath());
        QFile file(staging.filePath(member));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray(64, 'x'));
        members.append(member);
    }
    if (!QDir(g_game->path()).mkdir(QStringLiteral("main")))
        return false;
    for (int a = 0; a < kArchives; ++a) {
        QProcess zip;
        zip.setWorkingDirectory(staging.path());
        zip.start(QStringLiteral("/usr/bin/zip"),
                  QStringList{QStringLiteral("-q"), archiveFolder() + QStringLiteral("/addon%1.pk3").arg(a)} + members);
        if (!zip.waitForFinished() || zip.exitCode() != 0)
            return false;
    }
    return true;
}

std::unique_ptr<QTemporaryDir> g_cacheDir;

QString cachePath()
{
    return g_cacheDir->filePath(QStringLiteral("map-listings.cache"));
}

// One discovery as the program runs it: the cache loaded from its file, used, and saved.
qsizetype runDiscovery(const QString &tool, bool withCache = false)
{
    yrl::MapDiscoveryOptions options;
    options.unzipTools = {tool};
    yrl::MapListingCache cache(cachePath());
    if (withCache) {
        cache.load();
        options.cache = &cache;
    }
    const yrl::MapDiscoveryResult result = yrl::discoverMaps(g_game->path(), 1, options);
    return result.maps.size();
}

// Rewrites `count` archives with new contents (a new size and time), as an update of some packs does.
void changeArchives(int count, int round)
{
    for (int a = 0; a < count; ++a) {
        QFile file(archiveFolder() + QStringLiteral("/addon%1.pk3").arg(a * (kArchives / count)));
        if (file.open(QIODevice::Append))
            file.write(QByteArray(round % 7 + 1, '\0')); // trailing bytes the zip readers skip
    }
}

qsizetype runShellLoop()
{
    QProcess shell;
    shell.setWorkingDirectory(archiveFolder());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("for f in *.pk3; do unzip -Z -1 \"$f\"; done")});
    shell.waitForFinished(-1);
    return shell.readAllStandardOutput().size();
}

// The same listing with as many listers at once as there are cores, by xargs: what parallel listing
// alone gains on this machine, for comparison with the first discovery.
qsizetype runParallelShellLoop()
{
    QProcess shell;
    shell.setWorkingDirectory(archiveFolder());
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("ls *.pk3 | xargs -P%1 -n1 unzip -Z -1").arg(QThread::idealThreadCount())});
    shell.waitForFinished(-1);
    return shell.readAllStandardOutput().size();
}

void BM_DiscoverMaps(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runDiscovery(kSystemUnzip));
    state.counters["archives"] = kArchives;
}

void BM_DiscoverMapsFallbackTool(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runDiscovery(kFallbackUnzip));
}

void BM_ShellLoop(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(runShellLoop());
}

// Alternates discovery and the loop so that both see the same machine load; reports each kind of
// discovery as a ratio to the loop and in milliseconds.
void BM_DiscoveryToShellLoop(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Clock::duration first{}, unchanged{}, changed{}, loop{}, xargs{};
    int round = 0;
    for (auto _ : state) {
        yrl::MapListingCache::clear(cachePath());
        auto start = Clock::now();
        benchmark::DoNotOptimize(runDiscovery(kSystemUnzip, true));
        first += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(runDiscovery(kSystemUnzip, true));
        unchanged += Clock::now() - start;

        changeArchives(kChanged, ++round);
        start = Clock::now();
        benchmark::DoNotOptimize(runDiscovery(kSystemUnzip, true));
        changed += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(runShellLoop());
        loop += Clock::now() - start;

        start = Clock::now();
        benchmark::DoNotOptimize(runParallelShellLoop());
        xargs += Clock::now() - start;
    }
    const double n = double(state.iterations());
    state.counters["loop_ms"] = ms(loop) / n;
    state.counters["first_ms"] = ms(first) / n;
    state.counters["first_ratio"] = ms(first) / ms(loop);
    state.counters["unchanged_ms"] = ms(unchanged) / n;
    state.counters["unchanged_ratio"] = ms(unchanged) / ms(loop);
    state.counters["changed10_ms"] = ms(changed) / n;
    state.counters["changed10_ratio"] = ms(changed) / ms(loop);
    state.counters["xargs_parallel_ratio"] = ms(xargs) / ms(loop);
}

} // namespace

BENCHMARK(BM_DiscoverMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscoverMapsFallbackTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscoveryToShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    g_cacheDir = std::make_unique<QTemporaryDir>();
    if (!makeGameFolder()) {
        std::fputs("could not build the archive folder (needs /usr/bin/zip)\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_game.reset();
    return 0;
}
