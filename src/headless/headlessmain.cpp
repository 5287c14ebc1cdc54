/*
 * Serves the modes that need no window: it parses the command line, then clears the map cache,
 * asks servers for their status, prints recorded history or starts a HeadlessRunner. Only the
 * runner enters the event loop; the other modes finish their work directly and return an exit
 * code. Reports go to stdout, while problems that prevent a report go to stderr. Exit codes
 * separate a server or history that gave no answer (kExitServerFailed) from a command line or file
 * that could not be used (kExitSetupProblem).
 */
#include "headlessmain.h"

#include "headlesscommandline.h"
#include "headlessoutput.h"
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
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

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
        // A file that does not exist just means nothing has been recorded, and ends with
        // kExitServerFailed. One that exists but cannot be opened is a setup problem.
        if (!QFileInfo::exists(store.path())) {
            std::fprintf(stderr, "yrlmoh: there is no player history yet (%s); it grows while servers run.\n",
                         qPrintable(store.path()));
            return HeadlessRunner::kExitServerFailed;
        }
        std::fprintf(stderr, "yrlmoh: the player history cannot be read: %s\n", qPrintable(store.problem()));
        return HeadlessRunner::kExitSetupProblem;
    }
    // Goes to stderr, so that it does not mix with the report or the CSV on stdout.
    if (!store.notice().isEmpty())
        std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(store.notice()));
    const QStringList servers = store.servers();
    // Host names know no letter case; a history kept under another spelling is the same server's.
    if (!servers.contains(key)) {
        for (const QString &known : servers) {
            // The known key must also parse as HOST:PORT. Document keys stand for files, where
            // letter case can tell two apart, so those have to match exactly.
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
    // Printed only after the check above, so a failed read leaves stdout empty instead of holding
    // part of a report.
    std::fputs(report.toUtf8().constData(), stdout);
    return HeadlessRunner::kExitQuit;
}

// --status: every server asked at once, then one line (or one JSON entry) each, in the order given.
int printStatus(const StatusOptions &options)
{
    // Has its full size before the first thread starts and must not be resized while they run:
    // each thread holds a reference to its own element. As no two share one, no lock is needed.
    std::vector<ServerStatus> answers(size_t(options.servers.size()));
    {
        std::vector<std::thread> askers;
        askers.reserve(answers.size());
        for (qsizetype i = 0; i < options.servers.size(); ++i) {
            // Dereferenced without a check because statusOptions() has already refused entries
            // that are not HOST:PORT; call printStatus() only with options that passed it. The
            // thread captures the server by value, since this variable ends with the loop pass.
            const RemoteServer server = *RemoteServer::fromText(options.servers.at(i));
            askers.emplace_back([server, &answer = answers[size_t(i)]] { answer = queryServerStatus(server); });
        }
        // Waiting for all threads makes the answers complete before they are read below. It is
        // also required: destroying a std::thread that is still joinable terminates the program.
        // The total wait is about that of the slowest server, not the sum.
        for (std::thread &asker : askers)
            asker.join();
    }
    // One server without an answer is enough for kExitServerFailed, though the answers of the
    // others are still printed.
    const bool allAnswered = std::all_of(answers.begin(), answers.end(),
                                         [](const ServerStatus &a) { return a.outcome == ServerStatus::Answered; });
    if (options.json) {
        QJsonArray servers;
        // The index ties each answer to its server, so the output follows the order given and not
        // the order in which answers arrived.
        for (size_t i = 0; i < answers.size(); ++i) {
            const ServerStatus &a = answers[i];
            QJsonObject entry{{QStringLiteral("server"), options.servers.at(qsizetype(i))},
                              {QStringLiteral("answered"), a.outcome == ServerStatus::Answered}};
            // A script should look at "answered" first: the details exist only when it is true,
            // and "problem" only when it is false.
            if (a.outcome == ServerStatus::Answered) {
                entry.insert(QStringLiteral("address"), a.address);
                entry.insert(QStringLiteral("name"), a.hostName);
                entry.insert(QStringLiteral("map"), a.map);
                entry.insert(QStringLiteral("players"), a.players);
                entry.insert(QStringLiteral("maxPlayers"), a.maxPlayers);
                entry.insert(QStringLiteral("roundTripMs"), a.roundTripMs);
            } else {
                entry.insert(QStringLiteral("problem"), a.message());
            }
            servers.append(entry);
        }
        std::fputs(QJsonDocument(QJsonObject{{QStringLiteral("servers"), servers}}).toJson().constData(), stdout);
        return allAnswered ? HeadlessRunner::kExitQuit : HeadlessRunner::kExitServerFailed;
    }
    // The longest server text sets the column: with 14 characters the answers start after 16.
    qsizetype width = 0;
    for (const QString &server : options.servers)
        width = std::max(width, server.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        const ServerStatus &a = answers[i];
        QString line = options.servers.at(qsizetype(i)).leftJustified(width + 2);
        if (a.outcome == ServerStatus::Answered) {
            // Names and maps come from the server: no control character of theirs reaches the terminal.
            line += QStringLiteral("\"%1\" on %2, %3/%4 players, %5 ms")
                        .arg(HeadlessOutput::printable(a.hostName).remove(u'\n').remove(u'\t'),
                             HeadlessOutput::printable(a.map).remove(u'\n').remove(u'\t'))
                        .arg(a.players)
                        .arg(a.maxPlayers)
                        .arg(a.roundTripMs);
        } else {
            line += a.message();
        }
        std::printf("%s\n", line.toLocal8Bit().constData());
    }
    return allAnswered ? HeadlessRunner::kExitQuit : HeadlessRunner::kExitServerFailed;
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
    // parse() only reports failure, where process() would print its own message and leave the
    // program. It does not act on the help and version options either, so they are handled below.
    if (!parser.parse(QCoreApplication::arguments())) {
        // Through the output, so a service's journal files it as an error.
        HeadlessOutput().error(parser.errorText());
        return HeadlessRunner::kExitSetupProblem;
    }
    // Both print their text and leave the program.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();

    QString error;
    // The modes are tried in a fixed order and the first one found wins: with both --status and
    // --history given, only the status is printed.
    if (parser.isSet(QStringLiteral("clear-map-cache"))) {
        const QString path = MapListingCache::defaultPath();
        if (!MapListingCache::clear(path, &error)) {
            std::fprintf(stderr, "yrlmoh: cannot remove %s: %s\n", qPrintable(path), qPrintable(error));
            return HeadlessRunner::kExitSetupProblem;
        }
        std::printf("Forgot the cached map lists (%s).\n", qPrintable(path));
        return HeadlessRunner::kExitQuit;
    }
    if (HeadlessCommandLine::statusRequested(parser)) {
        StatusOptions status;
        if (!HeadlessCommandLine::statusOptions(parser, status, &error)) {
            std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(error));
            return HeadlessRunner::kExitSetupProblem;
        }
        return printStatus(status);
    }
    if (HeadlessCommandLine::historyRequested(parser)) {
        HistoryOptions history;
        if (!HeadlessCommandLine::historyOptions(parser, history, &error)) {
            std::fprintf(stderr, "yrlmoh: %s\n", qPrintable(error));
            return HeadlessRunner::kExitSetupProblem;
        }
        return printHistory(history);
    }

    // Reached when no other mode was asked for; from here on the command line must describe a run,
    // or headlessOptions() refuses it.
    HeadlessOptions options;
    if (!HeadlessCommandLine::headlessOptions(parser, options, &error)) {
        HeadlessOutput().error(error);
        return HeadlessRunner::kExitSetupProblem;
    }

    // Declared after app, so it is destroyed before the application object.
    HeadlessRunner runner(options);
    // Queued because exit() has no effect before the event loop runs: a finish signalled during
    // start() waits and ends exec() as soon as it begins. The signal's argument becomes the exit
    // code.
    QObject::connect(&runner, &HeadlessRunner::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    // When the start fails the event loop is never entered, so the code is taken from the runner
    // directly.
    if (!runner.start())
        return runner.exitCode();
    return app.exec();
}

} // namespace yrl
