// A year of player history for four servers, written through the store's own code the way runs write it
// (a poll every 30 s, map changes every 20 minutes, a daily retention), and what that year costs:
//
//   - opening each span of the management window's chart, and following one poll in it, on the
//     window's thread (the chart's own work, and the same with a paint of the whole chart);
//   - the retention at the first write after the program was off for 30 days, and a routine hourly one;
//   - yrlmoh --history --since 365d for each of the four servers, as an administrator runs it.
//
// Usage: bench_history_year [--folder DIR [--again]] [--screenshots DIR] [--yrlmoh PATH]
//   --folder       keep the history in DIR/state/yrlmoh/history.sqlite (else a temporary folder)
//   --again        measure the year already in that folder instead of writing a new one
//   --screenshots  save the chart of the busiest server in each span as PNG files there
//   --yrlmoh       the program to time --history with (default: the one built beside this tool)
//
// The year ends now, so yrlmoh --history reads it as it would a real one. The busiest server crashed
// 3.5 days and 45 days ago, in the middle of the 7-day and 90-day charts.

#include "history/historystore.h"
#include "history/runrecord.h"
#include "server/historychartview.h"

#include <QApplication>
#include <QPixmap>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QChartView>
#include <QGraphicsScene>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace yrl;

namespace {

constexpr qint64 kPollMs = 30'000;
constexpr qint64 kMapMs = 20 * 60'000;
constexpr qint64 kYearMs = 365 * HistoryStore::kDayMs;

struct Server {
    QString key;
    int peak;     // humans at the busiest moment of an evening
    int botsUpTo; // bots fill the server up to this many players
};

const QStringList kRotation = {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2"),
                               QStringLiteral("obj/obj_team3"), QStringLiteral("obj/obj_team4"),
                               QStringLiteral("dm/mohdm6"),     QStringLiteral("dm/mohdm7")};

// A small, fixed noise, so every run of the tool writes the same year.
quint32 noise(qint64 t, int salt)
{
    quint64 x = quint64(t / kPollMs) * 0x9E3779B97F4A7C15ULL + quint64(salt) * 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    return quint32(x);
}

// Humans at a moment: a quiet morning, a full evening; the same every day, a little more at weekends.
int humansAt(const Server &server, qint64 t, int salt)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t);
    const double hour = local.time().msecsSinceStartOfDay() / double(HistoryStore::kHourMs);
    const double evening = 0.5 - 0.5 * std::cos((hour - 9.0) / 24.0 * 2 * M_PI); // 1 at 21:00
    const double weekend = local.date().dayOfWeek() >= 6 ? 1.0 : 0.92;
    const double jitter = int(noise(t, salt) % 5) - 2;
    const int humans = int(std::lround(server.peak * std::pow(evening, 1.6) * weekend + jitter));
    return std::clamp(humans, 0, 64);
}

struct Year {
    QString folder;
    QString path;
    qint64 now = 0;
    qint64 runStart = 0; // the busiest server's current run began here
    std::vector<Server> servers;
    qint64 samples = 0;
    qint64 events = 0;
};

bool generate(Year &year)
{
    HistoryStore store(year.path);
    if (!store.open()) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(year.path), qPrintable(store.problem()));
        return false;
    }
    const qint64 from = (year.now - kYearMs) / kPollMs * kPollMs;
    const std::vector<qint64> crashes = {year.now - 45 * HistoryStore::kDayMs, year.now - 84 * HistoryStore::kHourMs};
    year.runStart = year.now - 6 * HistoryStore::kHourMs;

    for (qint64 hourStart = from; hourStart < year.now; hourStart += HistoryStore::kHourMs) {
        for (int s = 0; s < int(year.servers.size()); ++s) {
            const Server &server = year.servers[size_t(s)];
            QList<PollSample> samples;
            QList<RunEvent> events;
            for (qint64 t = hourStart; t < std::min(hourStart + HistoryStore::kHourMs, year.now); t += kPollMs) {
                // The busiest server crashes, is down for four minutes and is started again.
                bool down = false;
                for (qint64 crash : crashes) {
                    if (s == 0 && t >= crash && t < crash + 4 * 60'000) {
                        down = true;
                        if (t - crash < kPollMs) {
                            events.append({t, RunEventKind::Crash, QString()});
                            events.append({crash + 4 * 60'000, RunEventKind::Restart, QString()});
                        }
                    }
                }
                if (s == 0 && t <= year.runStart && year.runStart < t + kPollMs) {
                    events.append({t, RunEventKind::AdminQuit, QString()});
                    events.append({t, RunEventKind::End, QString()});
                    events.append({t + 5000, RunEventKind::Start, QString()});
                }
                if (down)
                    continue;
                const QString map = kRotation.at(int((t / kMapMs) % kRotation.size()));
                if (t % kMapMs == 0)
                    events.append({t, RunEventKind::MapChange, map});
                const quint32 roll = noise(t, s + 100);
                if (roll % 600 == 0) { // now and then a poll gets no whole answer
                    samples.append({t, 0, 0, map, false, {}});
                    continue;
                }
                const int humans = humansAt(server, t, s);
                const int bots = std::max(0, server.botsUpTo - humans);
                samples.append({t, humans, bots, map, true, {}});
                if (humans > 10 && roll % 2400 == 7)
                    events.append({t + 1000, RunEventKind::AutoKick, QStringLiteral("Banned^Player")});
                if (humans > 10 && roll % 9000 == 11)
                    events.append({t + 2000, RunEventKind::Kick, QStringLiteral("Camper")});
            }
            std::sort(events.begin(), events.end(),
                      [](const RunEvent &a, const RunEvent &b) { return a.timeMs < b.timeMs; });
            if (!store.add(server.key, samples, events)) {
                std::fprintf(stderr, "cannot write: %s\n", qPrintable(store.problem()));
                return false;
            }
            year.samples += samples.size();
            year.events += events.size();
        }
        // The retention as a run keeps it, once a day here (a run does it every hour; it comes to the same).
        if ((hourStart - from) % HistoryStore::kDayMs == 0 && !store.applyRetention(hourStart)) {
            std::fprintf(stderr, "retention failed: %s\n", qPrintable(store.problem()));
            return false;
        }
    }
    return store.applyRetention(year.now);
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> values)
{
    Figures f;
    if (values.empty())
        return f;
    std::sort(values.begin(), values.end());
    f.median = values[values.size() / 2];
    f.p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    f.max = values.back();
    return f;
}

// What the window does once the chart has changed: the chart lays out its axes and series in posted
// events, then paints.
QPixmap laidOutAndPainted(QWidget &view)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return view.grab();
}

// The chart's own update after a poll: what the window does when the writer says a sample is stored.
// Earlier versions of the view read the whole span again each time.
template <typename View>
void followPoll(View &view)
{
    if constexpr (requires { view.pollStored(); })
        view.pollStored();
    else
        view.refresh();
}

const char *rangeName(HistoryRange range)
{
    switch (range) {
    case HistoryRange::CurrentRun:
        return "current run";
    case HistoryRange::Day:
        return "24 hours";
    case HistoryRange::Week:
        return "7 days";
    case HistoryRange::Quarter:
        return "90 days";
    }
    return "?";
}

void measureChart(const Year &year, const QString &screenshots)
{
    const Server &busiest = year.servers.front();
    std::printf("\nChart of %s on the window's thread (milliseconds: median / p99 / max)\n", qPrintable(busiest.key));
    std::printf("%-12s %8s %22s %22s %22s %9s\n", "span", "points", "open (switch + paint)", "poll: chart's update",
                "poll: update + paint", "painted");
    // The polls are written into a copy, so every span follows the same three hours.
    const std::vector<HistoryRange> ranges = {HistoryRange::CurrentRun, HistoryRange::Day, HistoryRange::Week,
                                              HistoryRange::Quarter};
    for (HistoryRange range : ranges) {
        const QString copy = year.folder + QStringLiteral("/chart-copy.sqlite");
        QFile::remove(copy);
        QFile::copy(year.path, copy);

        std::vector<double> opens;
        HistoryChartView view;
        view.resize(1000, 360);
        view.setNow(year.now);
        view.setRunStart(year.runStart);
        view.showServer(copy, busiest.key);
        view.show();
        for (int i = 0; i < 7; ++i) {
            // From another span to this one, as a click in the selector does, and the paint that follows.
            view.setRange(range == HistoryRange::Day ? HistoryRange::CurrentRun : HistoryRange::Day);
            laidOutAndPainted(view);
            QElapsedTimer timer;
            timer.start();
            view.setRange(range);
            laidOutAndPainted(view);
            opens.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (!screenshots.isEmpty()) {
            const QString name = QStringLiteral("%1/history-%2.png")
                                     .arg(screenshots, QString::fromLatin1(rangeName(range)).replace(u' ', u'-'));
            laidOutAndPainted(view).save(name);
        }
        const qsizetype points = view.shown().humans.size();

        HistoryStore writer(copy);
        writer.open();
        std::vector<double> updates, withPaint;
        // The window paints only when the chart's scene says something in it changed.
        bool changed = false;
        QObject::connect(view.chartView()->scene(), &QGraphicsScene::changed, [&changed] { changed = true; });
        const int polls = 360; // three hours
        int repaints = 0;
        for (int i = 1; i <= polls; ++i) {
            const qint64 t = year.now + i * kPollMs;
            writer.add(busiest.key, {{t, humansAt(busiest, t, 0), 0, kRotation.front(), true, {}}}, {});
            view.setNow(t);
            changed = false;
            QElapsedTimer timer;
            timer.start();
            followPoll(view);
            updates.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (changed) {
                view.grab();
                ++repaints;
            }
            withPaint.push_back(timer.nsecsElapsed() / 1e6);
        }
        const Figures o = figures(opens), u = figures(updates), p = figures(withPaint);
        std::printf("%-12s %8lld %8.1f/%6.1f/%6.1f %8.2f/%6.1f/%6.1f %8.1f/%6.1f/%6.1f %4d/%d\n", rangeName(range),
                    qlonglong(points), o.median, o.p99, o.max, u.median, u.p99, u.max, p.median, p.p99, p.max, repaints,
                    polls);
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-shm"));
    }
}

double timedRetention(const QString &from, const QString &to, const std::vector<qint64> &times)
{
    QFile::remove(to);
    QFile::copy(from, to);
    HistoryStore store(to);
    store.open();
    double last = 0;
    for (qint64 t : times) {
        QElapsedTimer timer;
        timer.start();
        if (!store.applyRetention(t))
            std::fprintf(stderr, "retention failed: %s\n", qPrintable(store.problem()));
        last = timer.nsecsElapsed() / 1e6;
    }
    return last;
}

void measureRetention(const Year &year)
{
    const QString copy = year.folder + QStringLiteral("/retention-copy.sqlite");
    std::printf("\nRetention (milliseconds)\n");
    const double hourly = timedRetention(year.path, copy, {year.now + HistoryStore::kHourMs});
    std::printf("  routine, an hour after the last    %8.1f\n", hourly);
    const double paused = timedRetention(year.path, copy, {year.now + 30 * HistoryStore::kDayMs});
    std::printf("  first write after 30 days off      %8.1f  (a correct clock: 30 days of samples folded at once)\n",
                paused);
    const double after = timedRetention(
        year.path, copy,
        {year.now + 30 * HistoryStore::kDayMs, year.now + 30 * HistoryStore::kDayMs + HistoryStore::kHourMs});
    std::printf("  the hour after that                %8.1f\n", after);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(copy + suffix);
}

void measureReport(const Year &year, const QString &program)
{
    std::printf("\n%s --history KEY --since 365d (seconds, lines)\n", qPrintable(program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), year.folder + QStringLiteral("/state"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    double total = 0;
    for (const Server &server : year.servers) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(program,
                      {QStringLiteral("--history"), server.key, QStringLiteral("--since"), QStringLiteral("365d")});
        process.waitForFinished(120'000);
        const double seconds = timer.nsecsElapsed() / 1e9;
        total += seconds;
        const QByteArray out = process.readAllStandardOutput();
        std::printf("  %-40s %6.2f %8lld%s\n", qPrintable(server.key), seconds, qlonglong(out.count('\n')),
                    process.exitCode() == 0 ? "" : "  (failed)");
    }
    std::printf("  all four                                 %6.2f\n", total);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder, screenshots, program = QStringLiteral(YRL_BIN_DIR "/yrlmoh");
    const QStringList args = app.arguments();
    bool again = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--again")) {
            again = true;
            continue;
        }
        if (i + 1 >= args.size())
            break;
        if (args[i] == QLatin1String("--folder"))
            folder = QDir(args[i + 1]).absolutePath();
        else if (args[i] == QLatin1String("--screenshots"))
            screenshots = QDir(args[i + 1]).absolutePath();
        else if (args[i] == QLatin1String("--yrlmoh"))
            program = args[i + 1];
        ++i;
    }
    QTemporaryDir temporary;
    Year year;
    year.folder = folder.isEmpty() ? temporary.path() : folder;
    QDir().mkpath(year.folder + QStringLiteral("/state/yrlmoh"));
    if (!screenshots.isEmpty())
        QDir().mkpath(screenshots);
    year.path = year.folder + QStringLiteral("/state/yrlmoh/history.sqlite");
    year.now = QDateTime::currentMSecsSinceEpoch();
    if (!again) {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(year.path + suffix);
    }
    year.servers = {{year.folder + QStringLiteral("/servers/evening.yrlmoh"), 60, 8},
                    {year.folder + QStringLiteral("/servers/clan.yrlmoh"), 32, 6},
                    {year.folder + QStringLiteral("/servers/rifles.yrlmoh"), 20, 4},
                    {QStringLiteral("game.example.org:12203"), 12, 0}};

    QElapsedTimer timer;
    timer.start();
    if (again) {
        // The year ends with its newest poll; the run began at its newest start.
        HistoryStore store(year.path);
        const QList<PollSample> recent =
            store.open(false) ? store.samples(year.servers.front().key, year.now - 15 * HistoryStore::kDayMs,
                                              year.now + HistoryStore::kDayMs)
                              : QList<PollSample>();
        if (recent.isEmpty()) {
            std::fprintf(stderr, "no year in %s to measure\n", qPrintable(year.path));
            return 1;
        }
        year.now = recent.last().timeMs + 1;
        year.runStart = store.lastEventTime(year.servers.front().key, RunEventKind::Start).value_or(year.now);
    } else if (!generate(year)) {
        return 1;
    }
    std::printf("A year for four servers: %lld polls and %lld events written in %.1f s; the file is %.1f MB\n",
                qlonglong(year.samples), qlonglong(year.events), timer.nsecsElapsed() / 1e9,
                QFileInfo(year.path).size() / 1e6);

    measureChart(year, screenshots);
    measureRetention(year);
    measureReport(year, program);
    return 0;
}
