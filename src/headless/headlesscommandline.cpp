/*
 * Declares the command-line options and turns their parsed values into checked option structs for
 * a headless run, a remote console, a history report or a status query. runsWithoutDisplay() works
 * on the raw arguments and needs no parser; the other methods expect a parser that went through
 * describe() and has parsed. The Requested methods tell whether a mode was asked for, and the
 * Options methods check its arguments and fill the struct. On a bad argument these return false
 * and put one message into *error, if the caller gave one. They may have written part of the
 * struct by then, so its contents count only after true.
 */
#include "headlesscommandline.h"

#include "headlessinput.h"
#include "headlessrunner.h"
#include "history/historyreport.h"
#include "program/programpreferences.h"
#include "run/rconlink.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <cstring>

namespace yrl {

namespace {

// Names without the leading dashes, as QCommandLineParser takes them. runsWithoutDisplay() spells
// some of them out again with dashes, so a renamed option must be changed in both places.
const QString kHeadless = QStringLiteral("headless");
const QString kGameFolder = QStringLiteral("game-folder");
const QString kLog = QStringLiteral("log");
const QString kRestartOnCrash = QStringLiteral("restart-on-crash");
const QString kService = QStringLiteral("service");
const QString kConnect = QStringLiteral("connect");
const QString kRconPasswordFile = QStringLiteral("rcon-password-file");
const QString kHistory = QStringLiteral("history");
const QString kSince = QStringLiteral("since");
const QString kCsv = QStringLiteral("csv");
const QString kStatus = QStringLiteral("status");
const QString kJson = QStringLiteral("json");
// Serves both the help text and the fallback in historyOptions(), so the two cannot drift apart.
constexpr const char *kDefaultSince = "24h";
// Hidden: tests shorten the waits of the restart rule with these.
const QString kRestartDelay = QStringLiteral("restart-delay-ms");
const QString kCrashWindow = QStringLiteral("crash-window-ms");

// An absent option is a success that leaves `value` alone, so the default already in the struct
// stands. "1500" and "0" are accepted; "abc", "-5" and a number too large for an int, such as
// "3000000000", are refused.
bool milliseconds(const QCommandLineParser &parser, const QString &name, RestartPolicy::Duration &value, QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int ms = parser.value(name).toInt(&ok);
    if (!ok || ms < 0) {
        if (error)
            *error = QStringLiteral("--%1 needs a number of milliseconds, 0 or more.").arg(name);
        return false;
    }
    value = RestartPolicy::Duration(ms);
    return true;
}

} // namespace

// Compares whole arguments one by one, starting after the program name, and the first match
// decides. An option that should work without a window has to be added to one of the two lists
// here as well as to describe().
bool HeadlessCommandLine::runsWithoutDisplay(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // What follows "--" is positional by convention, so a document that happens to be named
        // "--headless" does not count as the flag.
        if (std::strcmp(arg, "--") == 0)
            return false;
        // --since and --csv alone get their message here too, rather than a window.
        for (const char *flag :
             {"--headless", "-h", "--help", "--help-all", "-v", "--version", "--csv", "--json", "--clear-map-cache"}) {
            if (std::strcmp(arg, flag) == 0)
                return true;
        }
        // These options take a value, either as the next argument or after "=". "--since" and
        // "--since=7d" match, while "--sincere" does not, because the character after the compared
        // part is neither the end nor "=". Reading arg[length] stays within the string, as the
        // strncmp() before it has matched that many characters.
        for (const char *valued : {"--connect", "--history", "--since", "--status"}) {
            const std::size_t length = std::strlen(valued);
            if (std::strncmp(arg, valued, length) == 0 && (arg[length] == '\0' || arg[length] == '='))
                return true;
        }
    }
    return false;
}

// Has to run before the parser parses, since an option not declared here is unknown to it. The
// list of console commands is generated from HeadlessRunner::commands() and follows it, but the
// signals and exit statuses are plain text and must be edited by hand when the behaviour changes.
void HeadlessCommandLine::describe(QCommandLineParser &parser)
{
    // The manual page is made from this text (help2man): a line ending in ":" starts a section of it.
    parser.setApplicationDescription(
        QStringLiteral("Sets up, starts and administers a Medal of Honor: Allied Assault dedicated server.\n"
                       "Without --headless the window opens. With --headless the settings document is run "
                       "without a display: the server's console goes to standard output, and lines typed on "
                       "standard input go to the server (type !help for the local commands).\n"
                       "\n"
                       "Commands while --headless runs:\n")
        + headlessInputHelp(HeadlessRunner::commands())
        + QStringLiteral("\n"
                         "Signals while --headless runs:\n"
                         "  SIGTERM, SIGINT  quit the server the way !quit does; a second one ends it at once\n"
                         "  SIGHUP           read the settings document again: the server messages, the leader lines, "
                         "auto-kick, the ban list and the schedule change at once, the other settings at the "
                         "next launch\n"
                         "\n"
                         "Exit status:\n"
                         "  0  after the administrator's quit (!quit, /quit, SIGTERM or SIGINT)\n"
                         "  1  when the server could not be launched or ended by itself; with --status, when any "
                         "server did not answer\n"
                         "  2  when the command line, the document, the game folder or the log file cannot be "
                         "used"));
    // Adds -h, --help and --help-all in one call; the flag list of runsWithoutDisplay() names all
    // three.
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(kHeadless, QStringLiteral("Run the settings document without a window.")));
    parser.addOption(QCommandLineOption(
        kGameFolder,
        QStringLiteral("The game folder holding vozar_lnxded (default: the stored preference, else %1).")
            .arg(QLatin1String(ProgramPreferences::kDefaultGameFolder)),
        QStringLiteral("folder")));
    parser.addOption(QCommandLineOption(
        kLog, QStringLiteral("Also append the console, with a time stamp on every line, to this file."),
        QStringLiteral("file")));
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    // The seconds come from RestartPolicy's own constants, so the help follows them. duration_cast
    // drops fractions: a delay of 2.5 seconds would read as 2.
    parser.addOption(QCommandLineOption(
        kRestartOnCrash, QStringLiteral("Restart a server that ended by itself after %1 seconds, unless it "
                                        "ended that way less than %2 seconds before.")
                             .arg(duration_cast<seconds>(RestartPolicy::kDefaultDelay).count())
                             .arg(duration_cast<seconds>(RestartPolicy::kDefaultWindow).count())));
    parser.addOption(QCommandLineOption(
        kService,
        QStringLiteral("With --headless: run as a system service (yrlmoh@NAME). The document, its NAME.env and "
                       "their folder must be beyond the reach of the user the service runs as, or the run does not "
                       "begin; bans made during the run go to the state folder (bans/NAME.bans), not into the "
                       "document.")));
    parser.addOption(QCommandLineOption(
        kConnect,
        QStringLiteral("Administer a server that runs elsewhere, over its remote console (UDP, clear text), "
                       "without a window. The document, if given, supplies the ban list and the messages."),
        QStringLiteral("host:port")));
    parser.addOption(QCommandLineOption(
        kRconPasswordFile, QStringLiteral("With --connect: the file whose first line is the server's rcon password."),
        QStringLiteral("file")));
    parser.addOption(QCommandLineOption(
        kHistory,
        QStringLiteral("Print the player history of a settings document's server, or of HOST:PORT for a server "
                       "administered remotely, and leave. Within the last 14 days every poll is listed with the "
                       "run's events; a longer span is told by the hour."),
        QStringLiteral("document|host:port")));
    parser.addOption(
        QCommandLineOption(kSince,
                           QStringLiteral("With --history: how far back, as 30m, 12h, 7d or 4w (default %1).")
                               .arg(QLatin1String(kDefaultSince)),
                           QStringLiteral("span")));
    parser.addOption(
        QCommandLineOption(kCsv, QStringLiteral("With --history: comma-separated values for a spreadsheet.")));
    // Takes one value per use; statusOptions() adds the further servers from repeated options and
    // from the positional arguments.
    parser.addOption(QCommandLineOption(
        kStatus,
        QStringLiteral("Ask each server's public status (no password), all at once, print one line per server "
                       "and leave; more servers may follow as HOST:PORT arguments. Exit status 1 when any did "
                       "not answer."),
        QStringLiteral("host:port")));
    parser.addOption(QCommandLineOption(kJson, QStringLiteral("With --status: one JSON document, for monitoring.")));
    // Has no name constant: the same text is written out in runsWithoutDisplay(), and the methods
    // below do not read it.
    parser.addOption(QCommandLineOption(
        QStringLiteral("clear-map-cache"),
        QStringLiteral("Forget the cached map lists of add-on archives, so the next map search lists every "
                       "archive again, and leave.")));
    // Hidden options are parsed like the others and are only left out of the help. The value name
    // "ms" is needed, for without it the parser would treat them as flags that take no value.
    for (const QString &name : {kRestartDelay, kCrashWindow}) {
        QCommandLineOption hidden(name, QString(), QStringLiteral("ms"));
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(hidden);
    }
    // The brackets only shape the usage line. The parser accepts any number of positional
    // arguments, so each Options method checks the count or contents itself.
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("A settings document (.yrlmoh): opened in the window, or run "
                                                "with --headless."),
                                 QStringLiteral("[document]"));
}

bool HeadlessCommandLine::statusRequested(const QCommandLineParser &parser)
{
    return parser.isSet(kStatus);
}

// Gathers the servers from both places: "--status a:1 --status b:2 c:3" gives a:1, b:2, c:3.
// Duplicates are kept and count towards the limit.
bool HeadlessCommandLine::statusOptions(const QCommandLineParser &parser, StatusOptions &options, QString *error)
{
    options.servers = parser.values(kStatus) + parser.positionalArguments();
    options.json = parser.isSet(kJson);
    // Stops at the first text that is not a server, so a list that is both too long and malformed
    // is reported for the malformed entry.
    for (const QString &server : options.servers) {
        if (!RemoteServer::fromText(server)) {
            if (error)
                *error = QStringLiteral("\"%1\" is no server: give HOST:PORT, for example game.example.org:12203.")
                             .arg(server);
            return false;
        }
    }
    if (options.servers.size() > kMaxStatusServers) {
        if (error)
            *error = QStringLiteral("--status asks at most %1 servers at once.").arg(kMaxStatusServers);
        return false;
    }
    return true;
}

// Handles two separate forms. With --connect the server runs elsewhere: the document is optional,
// the password file is required, and the game folder, service and restart fields are left
// untouched. Without it, exactly one document is required and the fields of a local run are
// filled.
bool HeadlessCommandLine::headlessOptions(const QCommandLineParser &parser, HeadlessOptions &options, QString *error)
{
    const QStringList documents = parser.positionalArguments();
    if (parser.isSet(kConnect)) {
        options.connect = parser.value(kConnect);
        options.rconPasswordFile = parser.value(kRconPasswordFile);
        QString problem;
        // The first problem found is the one reported, so the order of these tests decides which
        // message a user with several mistakes sees.
        if (documents.size() > 1)
            problem = QStringLiteral("--connect takes at most one settings document, not %1.").arg(documents.size());
        else if (options.rconPasswordFile.isEmpty())
            problem = QStringLiteral("--connect needs --rcon-password-file with the server's rcon password.");
        else if (parser.isSet(kGameFolder) || parser.isSet(kRestartOnCrash) || parser.isSet(kService))
            problem = QStringLiteral("--game-folder, --restart-on-crash and --service are for a server of this host, "
                                     "not with --connect.");
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        // value(0) yields an empty string when no document was given, where first() would need a
        // non-empty list.
        options.documentPath = documents.value(0);
        options.logPath = parser.value(kLog);
        // An absent --log also reads as empty and is fine; only an option given with an empty
        // value, as in "--log=", is an error. The same pair of tests guards --game-folder and the
        // local --log below.
        if (parser.isSet(kLog) && options.logPath.isEmpty()) {
            if (error)
                *error = QStringLiteral("--log needs a file.");
            return false;
        }
        return true;
    }
    // Refused instead of ignored, so that someone who forgot --connect is told and does not start
    // a local run by mistake.
    if (parser.isSet(kRconPasswordFile)) {
        if (error)
            *error = QStringLiteral("--rcon-password-file goes with --connect.");
        return false;
    }
    // Also guards the first() below, which must not be called on an empty list.
    if (documents.size() != 1) {
        if (error)
            *error = documents.isEmpty()
                         ? QStringLiteral("--headless needs one settings document.")
                         : QStringLiteral("--headless runs one settings document, not %1.").arg(documents.size());
        return false;
    }
    options.documentPath = documents.first();
    options.service = parser.isSet(kService);
    // Stays empty when the option is absent, and the path step below is skipped then, so "not
    // given" remains distinguishable from a real folder. Started in /srv/games, "../mohaa/"
    // becomes "/srv/mohaa".
    options.gameFolder = parser.value(kGameFolder);
    if (parser.isSet(kGameFolder) && options.gameFolder.isEmpty()) {
        if (error)
            *error = QStringLiteral("--game-folder needs a folder.");
        return false;
    }
    // Relative to where the program was started; the server itself starts inside the folder.
    if (!options.gameFolder.isEmpty())
        options.gameFolder = QDir::cleanPath(QFileInfo(options.gameFolder).absoluteFilePath());
    options.logPath = parser.value(kLog);
    if (parser.isSet(kLog) && options.logPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("--log needs a file.");
        return false;
    }
    options.restartOnCrash = parser.isSet(kRestartOnCrash);
    // The && stops at the first bad number, so the message in *error belongs to that one. Both are
    // checked even when --restart-on-crash was not given.
    return milliseconds(parser, kRestartDelay, options.restartDelay, error)
           && milliseconds(parser, kCrashWindow, options.crashWindow, error);
}

// --since or --csv alone also counts as a request, so that historyOptions() gets the chance to
// explain that --history is missing.
bool HeadlessCommandLine::historyRequested(const QCommandLineParser &parser)
{
    return parser.isSet(kHistory) || parser.isSet(kSince) || parser.isSet(kCsv);
}

// Collects at most one problem and reports it in a single place at the end. The missing --history
// is tested first because the later messages assume that it was given.
bool HeadlessCommandLine::historyOptions(const QCommandLineParser &parser, HistoryOptions &options, QString *error)
{
    QString problem;
    if (!parser.isSet(kHistory))
        problem = QStringLiteral("--since and --csv go with --history.");
    else if (parser.isSet(kHeadless) || parser.isSet(kConnect))
        problem = QStringLiteral("--history only reads the history; it does not go with --headless or --connect.");
    else if (!parser.positionalArguments().isEmpty())
        problem = QStringLiteral("--history names its server itself: --history DOCUMENT or --history HOST:PORT.");
    else if (parser.value(kHistory).isEmpty())
        problem = QStringLiteral("--history needs a settings document or HOST:PORT.");
    const QString since = parser.isSet(kSince) ? parser.value(kSince) : QString::fromLatin1(kDefaultSince);
    // Parsed only while nothing else is wrong, so an earlier message is not replaced. The default
    // span takes the same path as a typed one.
    if (problem.isEmpty() && !parseHistorySpan(since, options.spanMs))
        problem = QStringLiteral("--since needs a span such as 30m, 12h, 7d or 4w, of a year at most, not \"%1\".")
                      .arg(since);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Passed on as typed; whether it names a document or HOST:PORT is not decided here.
    options.server = parser.value(kHistory);
    options.csv = parser.isSet(kCsv);
    return true;
}

} // namespace yrl
