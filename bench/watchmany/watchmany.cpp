// The watch of many servers as the window keeps it: a getstatus to each every 30 s from one StatusWatch,
// every answer fed to one HistoryWriter (observerFor each server) in a temporary database. A child
// process plays the servers on 127.0.0.1, so what it costs is not counted. Figures over the run:
//   - the watching side's CPU as a share of one core (this process, less what the stall probe alone costs;
//     and the threads other than the main one by themselves, which the probe does not touch),
//   - the longest stall of the main thread (a 5 ms timer there; its greatest lateness),
//   - the memory the watch takes per server (resident size after the run less before the watch, / servers).
//
//   bench_watchmany [seconds] [servers] [--window]      (default 120 s, 200 servers)
//
// With --window the program's own Servers window does the watching instead, on the offscreen platform:
// the list read from the preferences, the table of every row, its history writer and notifications.

#include "history/historystore.h"
#include "program/programpreferences.h"
#include "servers/serverrow.h"
#include "servers/serverscontroller.h"
#include "servers/servertablemodel.h"
#include "history/historywriter.h"
#include "playedservers.h"
#include "run/statuswatch.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// CPU time of this process (all its threads, not its children), in ms.
double processCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// CPU time of this process's threads other than the main one (the watch's, the history writer's), in ms.
double otherThreadsCpuMs()
{
    const QString main = QString::number(::getpid());
    double ticks = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == main)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // After the name in parentheses, utime and stime are the 12th and 13th fields.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        ticks += fields.value(11).toDouble() + fields.value(12).toDouble();
    }
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The main thread's responsiveness: a timer every 5 ms, and how late it came at worst.
class StallProbe
{
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriodMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 late = m_since.restart() - kPeriodMs;
            if (late > m_worstMs) {
                m_worstMs = late;
                m_worstAtMs = m_run.elapsed();
            }
        });
    }
    void start()
    {
        m_since.start();
        m_run.start();
        m_timer.start();
    }
    void reset()
    {
        m_worstMs = 0;
        m_since.restart();
        m_run.start();
    }
    qint64 worstMs() const { return m_worstMs; }
    // When it came, from the last reset().
    qint64 worstAtMs() const { return m_worstAtMs; }

private:
    static constexpr qint64 kPeriodMs = 5;
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_run;
    qint64 m_worstMs = 0;
    qint64 m_worstAtMs = 0;
};

// Runs the event loop for `ms`.
void runFor(QApplication &app, int ms)
{
    QTimer::singleShot(ms, &app, &QCoreApplication::quit);
    app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QList<QByteArray> numbers;
    bool window = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--window")
            window = true;
        else
            numbers.append(argv[i]);
    }
    const int seconds = numbers.size() > 0 ? std::max(10, numbers[0].toInt()) : 120;
    const int count = numbers.size() > 1 ? std::max(1, numbers[1].toInt()) : 200;

    // The servers' process is forked before this one has threads of its own.
    int portPipe[2];
    int stopPipe[2];
    if (::pipe2(portPipe, O_CLOEXEC) != 0 || ::pipe2(stopPipe, O_CLOEXEC) != 0)
        return 2;
    const pid_t player = ::fork();
    if (player < 0)
        return 2;
    if (player == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(portPipe[0]);
        ::close(stopPipe[1]);
        PlayedServers servers(count);
        // A single port 0 tells the parent that the sockets could not be opened.
        const std::vector<quint16> ports = servers.ok() ? servers.ports() : std::vector<quint16>{0};
        [[maybe_unused]] const ssize_t n = ::write(portPipe[1], ports.data(), ports.size() * sizeof(quint16));
        ::close(portPipe[1]);
        servers.serve(stopPipe[0]);
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(stopPipe[0]);
    std::vector<quint16> ports(size_t(count), 0);
    size_t got = 0;
    while (got < ports.size() * sizeof(quint16)) {
        const ssize_t n =
            ::read(portPipe[0], reinterpret_cast<char *>(ports.data()) + got, ports.size() * sizeof(quint16) - got);
        if (n <= 0)
            break;
        got += size_t(n);
        if (ports.front() == 0)
            break;
    }
    ::close(portPipe[0]);
    if (got < ports.size() * sizeof(quint16)) {
        std::fprintf(stderr, "bench_watchmany: the servers' process could not open %d UDP sockets\n", count);
        return 2;
    }

    QTemporaryDir dir;
    if (window) {
        // The window's settings, history and cache in the temporary folder, never the user's own.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(dir.path()));
    }
    QApplication app(argc, argv);
    yrl::ProgramPreferences::identifyProgram();
    yrl::HistoryWriter history(dir.filePath(QStringLiteral("history.sqlite")), QStringLiteral("/bench.yrlmoh"));
    // The database is open before the first figure: its cost is the program's, not the watch's.
    history.eventHappened(yrl::RunEvent{QDateTime::currentMSecsSinceEpoch(), yrl::RunEventKind::Start, {}});
    history.flush();

    StallProbe probe;
    probe.start();
    runFor(app, 500);
    // What the probe alone costs, taken off the watch's figure.
    constexpr int kProbeAloneMs = 5000;
    const double probeCpuStart = processCpuMs();
    QElapsedTimer probeWall;
    probeWall.start();
    runFor(app, kProbeAloneMs);
    const double probePercent = (processCpuMs() - probeCpuStart) * 100.0 / double(probeWall.elapsed());
    const qint64 rssBefore = residentBytes();

    int answered = 0;
    int unanswered = 0;
    std::vector<bool> heard(size_t(count), false);
    yrl::StatusWatch watch;
    QHash<QString, int> indexOf;
    QObject::connect(&watch, &yrl::StatusWatch::reported, [&](const yrl::WatchReport &report) {
        if (report.status.outcome == yrl::ServerStatus::Answered) {
            ++answered;
            heard[size_t(indexOf.value(report.key))] = true;
        } else {
            ++unanswered;
        }
    });
    ServersController servers;
    if (window) {
        QList<yrl::KeptServer> list;
        for (int i = 0; i < count; ++i)
            list.append(yrl::KeptServer{QStringLiteral("Server %1").arg(i), QStringLiteral("127.0.0.1"),
                                        int(ports[size_t(i)]), false});
        yrl::ProgramPreferences::setServers(list);
        servers.setServiceFolder(dir.filePath(QStringLiteral("no-services")));
    }
    probe.reset();
    const double cpuStart = processCpuMs();
    const double threadsStart = otherThreadsCpuMs();
    QElapsedTimer wall;
    wall.start();
    qint64 openingMs = -1;
    qint64 openingStall = -1;
    if (window) {
        // Opening the window (the list, its rows, the first paint) is a step of its own; the watch's
        // stalls are counted from when it is on the screen.
        QElapsedTimer opening;
        opening.start();
        servers.showServers();
        openingMs = opening.elapsed();
        runFor(app, 200);
        openingStall = probe.worstMs();
        probe.reset();
    } else {
        for (int i = 0; i < count; ++i) {
            const yrl::RemoteServer server{QStringLiteral("127.0.0.1"), ports[size_t(i)], {}};
            indexOf.insert(server.label(), i);
            watch.watch(server.label(), server, history.observerFor(server.label()));
        }
    }
    runFor(app, seconds * 1000);
    if (window) {
        // The window's rows say which servers were heard; it counts no answers of its own.
        for (int i = 0; i < count; ++i) {
            const ServerRow *row = servers.model()->row(QStringLiteral("127.0.0.1:%1").arg(ports[size_t(i)]));
            heard[size_t(i)] = row && row->lastAnswerMs > 0;
        }
    }
    const double cpuMs = processCpuMs() - cpuStart;
    const double threadsMs = otherThreadsCpuMs() - threadsStart;
    const qint64 wallMs = wall.elapsed();
    const qint64 rssAfter = residentBytes();
    const qint64 worstStall = probe.worstMs();

    ::close(stopPipe[1]);
    ::waitpid(player, nullptr, 0);
    history.flush();
    const int allHeard = int(std::count(heard.begin(), heard.end(), true));

    const double cpuPercent = std::max(0.0, cpuMs * 100.0 / double(wallMs) - probePercent);
    const double perServerKb = double(rssAfter - rssBefore) / 1024.0 / count;
    if (window)
        std::printf("the Servers window watching %d servers on loopback for %d s (getstatus every 30 s): %d of %d "
                    "servers heard\n",
                    count, seconds, allHeard, count);
    else
        std::printf("watch of %d servers on loopback for %d s (getstatus every 30 s, history in one writer): %d "
                    "answers, %d looks unanswered, %d of %d servers heard\n",
                    count, seconds, answered, unanswered, allHeard, count);
    std::printf("  watching side's CPU: %.2f %% of one core (process %.2f %%, less %.2f %% the stall probe alone "
                "costs; the watch's and the writer's threads alone %.2f %%; target: under 1 %%)\n",
                cpuPercent, cpuMs * 100.0 / double(wallMs), probePercent, threadsMs * 100.0 / double(wallMs));
    if (window)
        std::printf("  opening the window with its %d rows: %lld ms (longest stall then %lld ms)\n", count,
                    static_cast<long long>(openingMs), static_cast<long long>(openingStall));
    std::printf("  longest main-thread stall: %lld ms, %.1f s into the watch (target: under 20 ms)\n",
                static_cast<long long>(worstStall), double(probe.worstAtMs()) / 1000.0);
    std::printf("  memory per watched server: %.1f KB (resident %lld KB before, %lld KB after; target: under 100 KB)\n",
                perServerKb, static_cast<long long>(rssBefore / 1024), static_cast<long long>(rssAfter / 1024));
    return allHeard == count ? 0 : 1;
}
