// Cost of one icon rebuild: the status poll asks for one every 30 s, loading the pictures afresh each time.
#include "aids/badge.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

static void BM_PlainIcon(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(yrl::badgedIcon(0));
}
BENCHMARK(BM_PlainIcon)->Unit(benchmark::kMicrosecond);

static void BM_BadgedIcon(benchmark::State &state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(yrl::badgedIcon(count));
}
BENCHMARK(BM_BadgedIcon)->Arg(7)->Arg(41)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
