#pragma once

#include "run/restartpolicy.h"

#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace yrl {

// What a run without a window was asked to do.
struct HeadlessOptions {
    QString documentPath; // with --connect: optional, for the ban list and the messages
    QString connect;      // "HOST:PORT" of a server to administer over its remote console
    QString rconPasswordFile;
    QString gameFolder; // empty: the stored preference, else the default folder
    QString logPath;    // empty: no log file
    bool restartOnCrash = false;
    // Run as a service instance: its configuration must be beyond its own reach, and its bans go to its
    // state folder instead of the document, which is root's.
    bool service = false;
    RestartPolicy::Duration restartDelay = RestartPolicy::kDefaultDelay;
    RestartPolicy::Duration crashWindow = RestartPolicy::kDefaultWindow;
};

// What --history was asked for.
struct HistoryOptions {
    QString server;    // a settings document, or HOST:PORT of a remote server
    qint64 spanMs = 0; // how far back
    bool csv = false;
};

// What --status was asked for.
struct StatusOptions {
    QStringList servers; // HOST:PORT each
    bool json = false;
};
inline constexpr int kMaxStatusServers = 1000;

// The program's command line, for both modes: with --headless it runs a settings document without a
// window, otherwise the window opens the documents it is given. --help and --version work in both.
class HeadlessCommandLine
{
public:
    // Whether this command line can be served without a display: --headless, --connect, --help or --version.
    // Decided from the raw arguments, before any application object exists.
    static bool runsWithoutDisplay(int argc, char **argv);

    // The options and the help text of both modes.
    static void describe(QCommandLineParser &parser);

    // Reads a --headless command line that the parser has already parsed. False with a message
    // saying what is wrong.
    static bool headlessOptions(const QCommandLineParser &parser, HeadlessOptions &options, QString *error);

    // A --history command line: true when one was given (`options` then holds it, or `error` says
    // what is wrong with it).
    static bool historyRequested(const QCommandLineParser &parser);
    static bool historyOptions(const QCommandLineParser &parser, HistoryOptions &options, QString *error);

    // A --status command line: the servers, checked to be HOST:PORT each.
    static bool statusRequested(const QCommandLineParser &parser);
    static bool statusOptions(const QCommandLineParser &parser, StatusOptions &options, QString *error);
};

} // namespace yrl
