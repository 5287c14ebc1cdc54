#include "headlessmain.h"

#include "headlesscommandline.h"
#include "headlessrunner.h"
#include "history/historyreport.h"
#include "history/historystore.h"
#include "maps/maplistingcache.h"
#include "run/rconlink.h"
#include "program/programpreferences.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace yrl {

namespace {

// --history: prints what the player history holds for one server.
int printHistory(const HistoryOptions &options)
{
    // An existing file is a settings document; otherwise HOST:PORT, and failing that the path of a
    // document that has gone since (its history stays).
    QString key;
    if (QFileInfo(options.server).isFile())
        key = HistoryStore::documentKey(options.server);
    else if (const std::optional<RemoteServer> remote = RemoteServer::fromText(options.server))
        key = remote->label();
    else
        key = HistoryStore::documentKey(options.server);

    HistoryStore store(HistoryStore::defaultPath());
    if (!store.open(false)) {
        if (!QFileInfo::exists(store.path())) {
            std::fprintf(stderr, "yrlmoh: there is no player history yet (%s); it grows while servers run.\n",
                         qPrintable(store.path()));
            return HeadlessRunner::kExitServerFailed;
        }
        std::fprintf(stderr, "yrlmoh: the player history cannot be read: %s\n", qPrintable(store.problem()));
        return HeadlessRunner::kExitSetupProblem;
    }
    if (!store.notice().isEmpty())
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(store.notice()));
    const QStringList servers = store.servers();
    // Host names know no letter case; a history kept under another spelling is the same server's.
    if (!servers.contains(key)) {
        for (const QString &known : servers) {
            if (known.compare(key, Qt::CaseInsensitive) == 0 && RemoteServer::fromText(known))
                key = known;
        }
    }
    if (!servers.contains(key)) {
        std::fprintf(stderr, "yrlmoh: there is no player history for %s.\n", qPrintable(key));
        if (!servers.isEmpty())
            std::fprintf(stderr, "The history knows these servers:\n  %s\n",
                         qPrintable(servers.join(QStringLiteral("\n  "))));
        return HeadlessRunner::kExitServerFailed;
    }
    // Polls stamped before the clock was set back still count as the newest, as in the chart.
    const qint64 now = std::max(QDateTime::currentMSecsSinceEpoch(), store.newestSampleTime(key).value_or(0));
    // The span ends with now, included, and is exactly as long as asked.
    const QString report = historyReport(store, key, now + 1 - options.spanMs, now + 1, options.csv);
    // A read that failed half-way must not pass for an empty span.
    if (!store.problem().isEmpty()) {
        std::fprintf(stderr, "yrlmoh: the player history cannot be read: %s\n", qPrintable(store.problem()));
        return HeadlessRunner::kExitSetupProblem;
    }
    std::fputs(report.toUtf8().constData(), stdout);
    return HeadlessRunner::kExitQuit;
}

} // namespace

bool runsWithoutDisplay(int argc, char **argv)
{
    return HeadlessCommandLine::runsWithoutDisplay(argc, argv);
}

int mainWithoutDisplay(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ProgramPreferences::identifyProgram();

    QCommandLineParser parser;
    HeadlessCommandLine::describe(parser);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(parser.errorText()));
        return HeadlessRunner::kExitSetupProblem;
    }
    // Both print their text and leave the program.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    QString error;
    if (parser.isSet(QStringLiteral("clear-map-cache"))) {
        const QString path = MapListingCache::defaultPath();
        if (!MapListingCache::clear(path, &error)) {
            std::fprintf(stderr, "yrlmoh: cannot remove %s: %s\n", qPrintable(path), qPrintable(error));
            return HeadlessRunner::kExitSetupProblem;
        }
        std::printf("Forgot the cached map lists (%s).\n", qPrintable(path));
        return HeadlessRunner::kExitQuit;
    }
    if (HeadlessCommandLine::historyRequested(parser)) {
        HistoryOptions history;
        if (!HeadlessCommandLine::historyOptions(parser, history, &error)) {
            std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(error));
            return HeadlessRunner::kExitSetupProblem;
        }
        return printHistory(history);
    }

    HeadlessOptions options;
    if (!HeadlessCommandLine::headlessOptions(parser, options, &error)) {
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(error));
        return HeadlessRunner::kExitSetupProblem;
    }

    HeadlessRunner runner(options);
    QObject::connect(&runner, &HeadlessRunner::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    if (!runner.start())
        return runner.exitCode();
    return app.exec();
}

} // namespace yrl
