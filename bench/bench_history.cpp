// The player history's costs. Writing one sample: what the supervision tick pays (handing it to the
// writer) and what the writer's thread pays (one transaction in a file that holds 14 days of samples).
// Loading 90 days into the management window's chart: the data from the file, and the whole redraw.
// Google Benchmark reports means; the median and the 99th percentile of single runs are counters.

#include "history/historychart.h"
#include "history/historystore.h"
#include "history/historywriter.h"
#include "server/historychartview.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace yrl;

namespace {

constexpr qint64 kPollMs = 30'000;
const QString kKey = QStringLiteral("/srv/mohaa/evening.yrlmoh");

// Ninety days of polls every 30 s of a server that is busy at night, folded by the retention as the
// program does it: the last 14 days as samples, the rest as hours.
struct QuarterFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.sqlite"));
    qint64 now = QDateTime::currentMSecsSinceEpoch();

    QuarterFile()
    {
        HistoryStore store(path);
        store.open();
        QList<PollSample> day;
        for (qint64 t = now - 90 * HistoryStore::kDayMs; t < now; t += kPollMs) {
            const double hour = double(t % HistoryStore::kDayMs) / HistoryStore::kHourMs;
            const int humans = int(std::lround(12 + 11 * std::sin(hour / 24 * 2 * M_PI)));
            day.append({t, humans, humans < 6 ? 6 - humans : 0, QStringLiteral("obj/obj_team2"), true, {}});
            if (day.size() == 2880) {
                store.add(kKey, day, {{t, RunEventKind::MapChange, QStringLiteral("dm/mohdm6")}});
                day.clear();
            }
        }
        store.add(kKey, day, {});
        store.applyRetention(now);
    }
};

QuarterFile &quarter()
{
    static QuarterFile file;
    return file;
}

void report(benchmark::State &state, std::vector<double> &values, const char *unit)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return;
    state.counters[std::string("median_") + unit] = values[values.size() / 2];
    state.counters[std::string("p99_") + unit] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

// What the supervision thread does with a poll's numbers: hands them to the writer and goes on.
void BM_SampleOnTheTick(benchmark::State &state)
{
    QTemporaryDir dir;
    HistoryWriter writer(dir.filePath(QStringLiteral("history.sqlite")), kKey);
    std::vector<double> us;
    qint64 t = QDateTime::currentMSecsSinceEpoch();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        writer.sampleTaken({t += kPollMs, 12, 4, QStringLiteral("obj/obj_team2"), true, {}});
        us.push_back(timer.nsecsElapsed() / 1000.0);
    }
    writer.flush();
    report(state, us, "us");
}

// What the writer's thread does with it: one transaction in a file of 14 days of samples.
void BM_SampleWrittenToTheFile(benchmark::State &state)
{
    QuarterFile &file = quarter();
    HistoryStore store(file.path);
    store.open();
    std::vector<double> ms;
    qint64 t = file.now;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        store.add(kKey, {{t += kPollMs, 12, 4, QStringLiteral("obj/obj_team2"), true, {}}}, {});
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, ms, "ms");
}

// 90 days from the file, as the chart's points.
void BM_QuarterData(benchmark::State &state)
{
    QuarterFile &file = quarter();
    HistoryStore store(file.path);
    store.open(false);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const HistoryChartData data = loadHistoryChart(store, kKey, file.now - 90 * HistoryStore::kDayMs, file.now + 1);
        benchmark::DoNotOptimize(data.humans.size());
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    report(state, ms, "ms");
}

// 90 days into the management window's chart: reading, points, series and axes, painted once.
void BM_QuarterIntoTheChart(benchmark::State &state)
{
    QuarterFile &file = quarter();
    HistoryChartView view;
    view.resize(900, 300);
    view.setNow(file.now);
    view.showServer(file.path, kKey);
    view.setRange(HistoryRange::Quarter);
    view.show();
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        view.refresh();
        // The layout the chart does in posted events, and the paint the window would do.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        view.grab();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    state.counters["points"] = double(view.shown().humans.size());
    report(state, ms, "ms");
}

} // namespace

BENCHMARK(BM_SampleOnTheTick)->Iterations(5000);
BENCHMARK(BM_SampleWrittenToTheFile)->Iterations(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterData)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterIntoTheChart)->Iterations(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
