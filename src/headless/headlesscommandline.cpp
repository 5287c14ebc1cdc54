#include "headlesscommandline.h"

#include "program/programpreferences.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstring>

namespace yrl {

namespace {

const QString kHeadless = QStringLiteral("headless");
const QString kGameFolder = QStringLiteral("game-folder");
const QString kLog = QStringLiteral("log");
const QString kRestartOnCrash = QStringLiteral("restart-on-crash");
const QString kConnect = QStringLiteral("connect");
const QString kRconPasswordFile = QStringLiteral("rcon-password-file");
// Hidden: tests shorten the waits of the restart rule with these.
const QString kRestartDelay = QStringLiteral("restart-delay-ms");
const QString kCrashWindow = QStringLiteral("crash-window-ms");

bool milliseconds(const QCommandLineParser &parser, const QString &name, RestartPolicy::Duration &value,
                  QString *error)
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

bool HeadlessCommandLine::runsWithoutDisplay(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            return false;
        for (const char *flag : {"--headless", "-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(arg, flag) == 0)
                return true;
        }
        if (std::strcmp(arg, "--connect") == 0 || std::strncmp(arg, "--connect=", 10) == 0)
            return true;
    }
    return false;
}

void HeadlessCommandLine::describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Sets up, starts and administers a Medal of Honor: Allied Assault dedicated server.\n"
                       "Without --headless the window opens. With --headless the settings document is run "
                       "without a display: the server's console goes to standard output, and lines typed on "
                       "standard input go to the server (type !help for the local commands).\n"
                       "Exit status: 0 after the administrator's quit (!quit, /quit, SIGTERM or SIGINT), "
                       "1 when the server could not be launched or ended by itself, 2 when the command line, "
                       "the document, the game folder or the log file cannot be used."));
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
    parser.addOption(QCommandLineOption(
        kRestartOnCrash, QStringLiteral("Restart a server that ended by itself after %1 seconds, unless it "
                                        "ended that way less than %2 seconds before.")
                             .arg(duration_cast<seconds>(RestartPolicy::kDefaultDelay).count())
                             .arg(duration_cast<seconds>(RestartPolicy::kDefaultWindow).count())));
    parser.addOption(QCommandLineOption(
        kConnect,
        QStringLiteral("Administer a server that runs elsewhere, over its remote console (UDP, clear text), "
                       "without a window. The document, if given, supplies the ban list and the messages."),
        QStringLiteral("host:port")));
    parser.addOption(QCommandLineOption(
        kRconPasswordFile,
        QStringLiteral("With --connect: the file whose first line is the server's rcon password."),
        QStringLiteral("file")));
    for (const QString &name : {kRestartDelay, kCrashWindow}) {
        QCommandLineOption hidden(name, QString(), QStringLiteral("ms"));
        hidden.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(hidden);
    }
    parser.addPositionalArgument(QStringLiteral("document"),
                                 QStringLiteral("A settings document (.yrlmoh): opened in the window, or run "
                                                "with --headless."),
                                 QStringLiteral("[document]"));
}

bool HeadlessCommandLine::headlessOptions(const QCommandLineParser &parser, HeadlessOptions &options,
                                          QString *error)
{
    const QStringList documents = parser.positionalArguments();
    if (parser.isSet(kConnect)) {
        options.connect = parser.value(kConnect);
        options.rconPasswordFile = parser.value(kRconPasswordFile);
        QString problem;
        if (documents.size() > 1)
            problem = QStringLiteral("--connect takes at most one settings document, not %1.").arg(documents.size());
        else if (options.rconPasswordFile.isEmpty())
            problem = QStringLiteral("--connect needs --rcon-password-file with the server's rcon password.");
        else if (parser.isSet(kGameFolder) || parser.isSet(kRestartOnCrash))
            problem = QStringLiteral("--game-folder and --restart-on-crash are for a server of this host, not "
                                     "with --connect.");
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return false;
        }
        options.documentPath = documents.value(0);
        options.logPath = parser.value(kLog);
        if (parser.isSet(kLog) && options.logPath.isEmpty()) {
            if (error)
                *error = QStringLiteral("--log needs a file.");
            return false;
        }
        return true;
    }
    if (parser.isSet(kRconPasswordFile)) {
        if (error)
            *error = QStringLiteral("--rcon-password-file goes with --connect.");
        return false;
    }
    if (documents.size() != 1) {
        if (error)
            *error = documents.isEmpty() ? QStringLiteral("--headless needs one settings document.")
                                         : QStringLiteral("--headless runs one settings document, not %1.")
                                               .arg(documents.size());
        return false;
    }
    options.documentPath = documents.first();
    options.gameFolder = parser.value(kGameFolder);
    if (parser.isSet(kGameFolder) && options.gameFolder.isEmpty()) {
        if (error)
            *error = QStringLiteral("--game-folder needs a folder.");
        return false;
    }
    options.logPath = parser.value(kLog);
    if (parser.isSet(kLog) && options.logPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("--log needs a file.");
        return false;
    }
    options.restartOnCrash = parser.isSet(kRestartOnCrash);
    return milliseconds(parser, kRestartDelay, options.restartDelay, error)
           && milliseconds(parser, kCrashWindow, options.crashWindow, error);
}

} // namespace yrl
