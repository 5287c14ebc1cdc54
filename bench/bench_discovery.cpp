// Map discovery over a game folder of 200 add-on archives (20 members each), against the bare shell
// loop "for f in *.pk3; do unzip -Z -1 "$f"; done" over the same folder. The goal is at most 1.15
// times the loop; BM_DiscoveryToShellLoop reports that ratio from runs interleaved in one process.

#include "maps/mapdiscovery.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kArchives = 200;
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
        const QString member = m % 4 == 0 ? QStringLiteral("maps/dm/map%1.bsp").arg(m)
                                          : QStringLiteral("textures/set/tex%1.jpg").arg(m);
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
                  QStringList {QStringLiteral("-q"), archiveFolder() + QStringLiteral("/addon%1.pk3").arg(a)}
                      + members);
        if (!zip.waitForFinished() || zip.exitCode() != 0)
            return false;
    }
    return true;
}

qsizetype runDiscovery(const QString &tool)
{
    yrl::MapDiscoveryOptions options;
    options.unzipTools = {tool};
    const yrl::MapDiscoveryResult result = yrl::discoverMaps(g_game->path(), 1, options);
    return result.maps.size();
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

// Alternates the two so that both see the same machine load.
void BM_DiscoveryToShellLoop(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration discovery {}, loop {};
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(runDiscovery(kSystemUnzip));
        discovery += Clock::now() - start;
        start = Clock::now();
        benchmark::DoNotOptimize(runShellLoop());
        loop += Clock::now() - start;
    }
    state.counters["ratio"] = std::chrono::duration<double>(discovery).count()
        / std::chrono::duration<double>(loop).count();
}

} // namespace

BENCHMARK(BM_DiscoverMaps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscoverMapsFallbackTool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiscoveryToShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!makeGameFolder()) {
        std::fputs("could not build the archive folder (needs /usr/bin/zip)\n", stderr);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_game.reset();
    return 0;
}
