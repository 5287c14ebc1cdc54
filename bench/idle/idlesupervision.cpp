// CPU time of the supervision of a running server with nothing else to do: the stand-in server runs
// with a quiet roster, no server messages are due, and the engine only ticks and polls.
#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "document/serversettings.h"
#include "run/supervisor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

// User plus system time of this process, all its threads included. RUSAGE_SELF leaves out child
// processes, so a server running as one does not add to the figure. Microseconds are summed before
// the division: 1 s plus 300000 and 200000 µs gives 1.5.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 120;
    // Declared before the supervisor, so it is destroyed after it and the game folder outlasts the
    // supervisor.
    QTemporaryDir game;
    QDir(game.path()).mkdir(QStringLiteral("main"));
    QFile::copy(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), game.path() + QStringLiteral("/vozar_lnxded"));
    QFile::setPermissions(game.path() + QStringLiteral("/vozar_lnxded"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    yrl::Supervisor supervisor(nullptr);
    yrl::RunOptions options;
    options.servMessEnabled = false;
    options.leadMessEnabled = true;
    options.autoKickEnabled = true;
    supervisor.setOptions(options);
    supervisor.setBannedListString(QStringLiteral("203.0.113.99"));
    yrl::LaunchParameters parameters;
    parameters.gameFolder = game.path();
    parameters.netPort = 12203;
    parameters.serverName = QStringLiteral("bench");
    parameters.productHost = QStringLiteral("bench.example");
    parameters.configFile = yrl::RunConfigFile::claim(game.path(), parameters.netPort);
    // Without a claimed file the write is skipped and the launch is still tried.
    if (parameters.configFile)
        parameters.configFile->write(
            yrl::serverConfigText(ServerSettings::defaults(), QStringLiteral("bench.example")));
    supervisor.prepareRun(QStringLiteral("bench\n"));
    if (!supervisor.launch(parameters)) {
        std::fprintf(stderr, "the stand-in server could not be launched\n");
        return 1;
    }
    // Taken once launch() has returned, so the set-up before it is not counted.
    const double start = cpuSeconds();
    // Fires once, inside app.exec(). With 0.6 s used over 120 s it prints 0.500 %.
    QTimer::singleShot(seconds * 1000, &app, [&] {
        const double used = cpuSeconds() - start;
        std::printf("idle supervision: %.3f s CPU over %d s = %.3f %% of a core (target < 1 %%)\n", used, seconds,
                    100.0 * used / seconds);
        std::fflush(stdout);
        // Connected before the quit is requested, so an early end is not missed; queued, so quit()
        // runs from the event loop and not inside the supervisor's signal.
        QObject::connect(&supervisor, &yrl::Supervisor::runFinished, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        supervisor.requestQuit();
    });
    return app.exec();
}
