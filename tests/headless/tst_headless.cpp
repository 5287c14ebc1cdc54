#include "document/configfile.h"
#include "headlessinput.h"
#include "headlessoutput.h"
#include "headlessreload.h"
#include "headlessrunner.h"
#include "run/restartpolicy.h"
#include "document/serversettings.h"
#include "document/settingdescription.h"
#include "document/settingsdocument.h"
#include "history/historystore.h"
#include "history/runrecord.h"

#include "processtree.h"

#include <QDir>
#include <QFile>
#include "freeudpport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The rcon password of the default document. It is long and unlike other text, so tests can search
// outputs and logs for it and treat a single hit as a leak.
const QString kPassword = QStringLiteral("Secret-Phrase-99");
// The port of the runs here, and of the one document that comes with a port of its own: free when this
// program starts, so a run of the tests beside this one (another worktree's) never holds them, since a
// launch refuses a port in use.
const quint16 kPort = freeUdpPort();
// Nothing holds a port once freeUdpPort has returned it, so a second call may return the same
// number again. The loop draws until the two differ.
const quint16 kOtherPort = [] {
    quint16 port = freeUdpPort();
    while (port == kPort)
        port = freeUdpPort();
    return port;
}();
// Upper bounds only, far beyond what a loaded machine needs; every wait ends on its condition.
// A QTRY that runs out keeps watching twice as long before it reports, so three times a bound still
// has to fit into the time a test may take.
constexpr int kWaitMs = 30000;
// The first status poll comes 30 s after the start; should its answer come too late, the next poll
// 30 s on still shows the players.
constexpr int kPollWaitMs = 75000;

// Returns the permission bits together with setuid, setgid and sticky (mask 07777). A path that
// cannot be read gives 0, so a comparison with 0600 also fails when the file is missing.
unsigned modeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return unsigned(info.st_mode & 07777);
}

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The core-file limit of a process as /proc/PID/limits shows it: "soft hard".
QString coreLimitOf(qint64 pid)
{
    // MultilineOption lets ^ match at the start of each row of the table rather than only at the
    // start of the file. A row "Max core file size  0  0  bytes" gives "0 0", soft limit first. An
    // empty result means the process or the row was not found.
    static const QRegularExpression row(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = row.match(fileText(QStringLiteral("/proc/%1/limits").arg(pid)));
    return match.hasMatch() ? match.captured(1) + u' ' + match.captured(2) : QString();
}

// A game folder with the stand-in server, a document and the stand-in's record of what it was sent.
struct Setup {
    // Must stay the first member: the paths below are initialised from dir.path(), and members are
    // initialised in order of declaration. The folder and everything in it are removed when the
    // Setup goes out of scope.
    QTemporaryDir dir;
    QString game = dir.path() + "/game";
    QString config = dir.path() + "/config";
    QString document = dir.path() + "/server.yrlmoh";
    QString record = dir.path() + "/record.txt";
    QString roster = dir.path() + "/roster.txt";

    // Prepares what a launch needs except the document, which a test writes itself so it can
    // change settings first. The mode is set to exactly 0755 because the program refuses other
    // bits, as the "mode 0775" case of setupProblems shows.
    Setup()
    {
        QDir(dir.path()).mkpath("game/main");
        QDir(dir.path()).mkpath("config");
        QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded");
        ::chmod(QFile::encodeName(game + "/vozar_lnxded").constData(), 0755);
        // Three tab-separated entries, two people and one bot. Status lines count the bot among
        // the players, so tests expect "3 player(s) and 1 bot(s)", while the history counts 2
        // humans and 1 bot. Sniper comes out as row 1 of the player table, which is why "!ban 1"
        // bans 192.0.2.10.
        QFile f(roster);
        if (f.open(QIODevice::WriteOnly))
            f.write("Sniper\t192.0.2.10:12203\t10\t45\n"
                    "Kessler\t192.0.2.11:12203\t3\t80\n"
                    "Bot_Sarge\tbot\t5\t0\n");
    }

    // The baseline document. Tests change a copy of it and compare against a fresh one, so a
    // changed value here also changes what they expect. The single entry in banList lets a test
    // see that a ban made during a run is added to the list and does not replace it.
    static ServerSettings settings()
    {
        ServerSettings s = ServerSettings::defaults();
        s.serverName = "Headless Test";
        s.setRconPass = kPassword;
        // The port appears in the configuration file's name and on the server's command line, so
        // tests build both expectations from kPort: yrlmoh-PORT.cfg and "+set net_port PORT".
        s.netPortLabel = QString::number(kPort);
        // Keeps "+set dedicated 2" off the server's command line. administratorQuitNeverRestarts
        // writes its document with the flag on and expects that argument.
        s.isOnlineServer = false;
        s.banList = {"10.0.0.1"};
        s.selectedMaps = {"dm/mohdm2", "dm/mohdm3"};
        return s;
    }

    // The default argument is evaluated on each call, so a plain writeDocument() puts the baseline
    // settings back whatever was written before. Check the result: a failed write would otherwise
    // show up later as an unrelated failure of the program.
    bool writeDocument(const ServerSettings &s = settings()) const { return yrl::writeSettingsDocument(document, s); }

    // Reads the whole record anew on each call, so it can be polled. The entries are complete
    // lines: contains("quit") matches the command itself and not "say hello all, quit".
    QStringList recorded() const { return fileText(record).split(u'\n', Qt::SkipEmptyParts); }
    // The runs' configuration files in the game folder (none once every run has ended).
    QStringList configFiles() const
    {
        // The pattern covers more than today's yrlmoh-PORT.cfg, so a leftover under a related name
        // is noticed too. QDir::System adds special files and broken symbolic links, which a plain
        // listing leaves out.
        return QDir(game + "/main").entryList({"yrlmoh*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    int launches() const
    {
        const QStringList lines = recorded();
        return int(std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("argv: "); }));
    }
    // The same names and addresses a run would read from the stored preferences.
    void storeGameFolder(const QString &folder) const
    {
        // Writes the preferences below the folder that Program passes as XDG_CONFIG_HOME, so the
        // user's own preferences stay out of the test. Call it before the program starts, and
        // leave out --game-folder, or the stored folder is not what gets tested.
        QDir(config).mkpath("yrlmoh");
        QFile f(config + "/yrlmoh/yrlmoh.conf");
        if (f.open(QIODevice::WriteOnly))
            f.write("[General]\ngameAppPath=" + QFile::encodeName(folder) + "\n");
    }
};

// The process of the dedicated server the program `programPid` runs; 0 when there is none.
qint64 serverProcessOf(qint64 programPid)
{
    // A child is listed under the thread that started it: the supervision thread, not the main one.
    const QString tasks = QString("/proc/%1/task").arg(programPid);
    // Goes through the threads and returns the first child with the server's name. A thread or
    // child that ends during the scan reads as empty text and is passed over. The kernel cuts comm
    // to 15 characters; "vozar_lnxded" has 12, so the comparison sees the whole name.
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString children = fileText(tasks + "/" + task + "/children");
        for (const QString &child : children.split(u' ', Qt::SkipEmptyParts)) {
            if (fileText("/proc/" + child + "/comm").trimmed() == "vozar_lnxded")
                return child.toLongLong();
        }
    }
    return 0;
}

// The real program in headless mode. The platform asks for a display that is not there, so any use
// of the GUI platform would end the program at once.
class Program
{
public:
    QProcess process;
    // Standard output so far. It grows with each collect() and is not cleared, so a text seen once
    // keeps matching. To wait for a second occurrence, count the matches first or look for
    // different words.
    QString out;
    QString err;

    // `wrapper`, when given, runs the program: its words, then the program and its arguments.
    // `errorFile`, when given, takes its standard error instead of the pipe.
    Program(const Setup &setup, const QStringList &arguments, const QStringList &environment = {},
            const QString &workingDirectory = {}, const QStringList &wrapper = {}, const QString &errorFile = {})
    {
        // Has to come before start(), since QProcess sets up its redirections when it launches the
        // child. With an error file, err stays empty and the test reads the file instead.
        if (!errorFile.isEmpty())
            process.setStandardErrorFile(errorFile, QIODevice::Append);
        if (!workingDirectory.isEmpty())
            process.setWorkingDirectory(workingDirectory);
        // Starts from the test's own environment and then changes it. The DISPLAY variables are
        // removed so that the xcb platform named below would find no display even on a desktop.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("XDG_CONFIG_HOME", setup.config);
        env.insert("STANDIN_ROSTER", setup.roster);
        env.insert("STANDIN_RECORD", setup.record);
        // The pairs are applied last and so override the values above, as twoRunsInOneFolder does
        // with STANDIN_RECORD. Each pair is split at its first '=' alone, so a value may contain
        // further ones.
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        // start() does not wait for the child. A program that cannot be started at all shows up as
        // -1 from exitCode(). With a wrapper, its first word is the executable, and the program's
        // path and arguments follow the wrapper's own words.
        if (wrapper.isEmpty())
            process.start(YRL_BIN_DIR "/yrlmoh", arguments);
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{YRL_BIN_DIR "/yrlmoh"} + arguments);
    }

    // Covers the tests that leave early, since a failed QVERIFY returns from the test function at
    // once. SIGKILL cannot be handled, so the wait is short; it also reaps the child before the
    // Setup removes the folder.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Takes what QProcess has buffered up to now. New output reaches that buffer while the event
    // loop runs or during a waitFor call, so a bare loop around collect() would see nothing new.
    void collect()
    {
        out += QString::fromUtf8(process.readAllStandardOutput());
        err += QString::fromUtf8(process.readAllStandardError());
    }
    // False may just mean "not yet", so for text still to come, use it inside a QTRY macro, which
    // processes events between attempts. Its side effect matters too: many tests read out directly
    // afterwards and count on this call having filled it.
    bool saidOut(const QString &text)
    {
        collect();
        return out.contains(text);
    }
    // Like saidOut, for standard error, where the program prints its own notices. The server's
    // console text is looked for on standard output.
    bool saidErr(const QString &text)
    {
        collect();
        return err.contains(text);
    }
    // The write is queued and leaves while events are processed, so wait for an effect of the line
    // instead of checking right after it.
    void type(const QByteArray &line) { process.write(line + '\n'); }
    // Call it only while the program runs. processId() is 0 otherwise, and kill() with pid 0
    // signals the caller's whole process group, this test included.
    void signal(int number) { ::kill(pid_t(process.processId()), number); }
    // The exit status, or -1 when the program did not end normally in time.
    int exitCode(int timeoutMs = kWaitMs)
    {
        // Waits first and collects afterwards, so the last words of the program are in out and err
        // when this returns. An end by signal counts as a crash exit and gives -1, which
        // killedRunIsCleanedUpByTheNextStart expects after its SIGKILL.
        const bool ended = process.waitForFinished(timeoutMs);
        collect();
        if (!ended || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

} // namespace

// Qt Test runs the private slots in order of declaration. A slot whose name ends in _data fills
// the table for the slot of the same name, which then runs once per row. A failed check returns
// from the slot straight away, so cleanup belongs in destructors and scope guards, not at the end
// of a test.
class TestHeadless : public QObject
{
    Q_OBJECT

private slots:
    // --- the rules behind the runner ---

    void input_data()
    {
        // One row per typed line, with what the parser should make of it. A row of -1 means the
        // line names no player row, and command is empty when no table entry was matched.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("serverQuit");
        using K = yrl::HeadlessInput::Kind;
        // The column holds plain ints, which spares the enum a metatype registration. input()
        // casts the parsed kind in the same way before it compares.
        const int line = int(K::ServerLine);
        const int local = int(K::Command);
        const int invalid = int(K::Invalid);
        // Chat goes out as typed, blanks at both ends included; the next row shows that the line
        // end alone is cut off. A line of nothing but blanks, further down, counts as empty and
        // not as chat.
        QTest::newRow("chat keeps its blanks") << "  hello all " << line << ""
                                               << "  hello all " << -1 << false;
        QTest::newRow("line end dropped") << "hello\r\n"
                                          << line << ""
                                          << "hello" << -1 << false;
        QTest::newRow("raw command") << "/status" << line << ""
                                     << "/status" << -1 << false;
        // The server's own quit has to be recognised although it is passed on raw; otherwise the
        // end that follows would look like a crash. Case and a trailing blank do not matter, but
        // the slash does: "quit now" stays chat.
        QTest::newRow("raw quit") << "/quit" << line << ""
                                  << "/quit" << -1 << true;
        QTest::newRow("raw quit any case") << "/QUIT " << line << ""
                                           << "/QUIT " << -1 << true;
        QTest::newRow("chat about quitting") << "quit now" << line << ""
                                             << "quit now" << -1 << false;
        QTest::newRow("blank line") << "   " << int(K::Empty) << ""
                                    << "" << -1 << false;
        QTest::newRow("players") << "!players" << local << "!players"
                                 << "" << -1 << false;
        QTest::newRow("name in any case") << "!Players \r\n"
                                          << local << "!players"
                                          << "" << -1 << false;
        // People count rows from 1 as the table prints them, while the parsed row counts from 0:
        // "!kick 2" gives 1 and "!ban 1" gives 0. Row 0 would become -1, the value for "no row",
        // so it is refused with the usage line.
        QTest::newRow("kick counts rows from 1") << "!kick 2" << local << "!kick"
                                                 << "" << 1 << false;
        QTest::newRow("ban") << "!ban 1" << local << "!ban"
                             << "" << 0 << false;
        QTest::newRow("kick row 0") << "!kick 0" << invalid << ""
                                    << "Usage: !kick N, where N is a row of the !players table." << -1 << false;
        QTest::newRow("kick no number") << "!kick Sniper" << invalid << ""
                                        << "Usage: !kick N, where N is a row of the !players table." << -1 << false;
        // A usual number parser accepts "+1". The rule here is digits alone, so a sign makes the
        // input invalid.
        QTest::newRow("kick signed") << "!kick +1" << invalid << ""
                                     << "Usage: !kick N, where N is a row of the !players table." << -1 << false;
        QTest::newRow("ban without row") << "!BAN" << invalid << ""
                                         << "Usage: !ban N, where N is a row of the !players table." << -1 << false;
        // Blanks around an argument are dropped, two before and one after in this row, so the name
        // reaches the server without them.
        QTest::newRow("map") << "!map  obj/obj_team2 " << local << "!map"
                             << "obj/obj_team2" << -1 << false;
        QTest::newRow("map without name") << "!map" << invalid << ""
                                          << "Usage: !map NAME, for example !map dm/mohdm1." << -1 << false;
        QTest::newRow("bots") << "!bots 4" << local << "!bots"
                              << "4" << -1 << false;
        QTest::newRow("bots without number") << "!bots " << invalid << ""
                                             << "Usage: !bots N." << -1 << false;
        QTest::newRow("quit") << "!quit" << local << "!quit"
                              << "" << -1 << false;
        QTest::newRow("quit with argument") << "!quit now" << invalid << ""
                                            << "!quit takes no argument." << -1 << false;
        QTest::newRow("help") << "!help" << local << "!help"
                              << "" << -1 << false;
        // A line that starts with '!' does not fall back to chat. A mistyped command is answered
        // locally and is not shown to the players.
        QTest::newRow("unknown is not chat") << "!plyers" << invalid << ""
                                             << "Unknown command !plyers." << -1 << false;
        QTest::newRow("unknown named in lower case") << "!KILL all" << invalid << ""
                                                     << "Unknown command !kill." << -1 << false;
    }

    void input()
    {
        QFETCH(QString, line);
        QFETCH(int, kind);
        QFETCH(QString, command);
        QFETCH(QString, text);
        QFETCH(int, row);
        QFETCH(bool, serverQuit);
        // Parses against the runner's real command table, so renaming a command or changing its
        // argument type there breaks these rows.
        const yrl::HeadlessInput input = yrl::parseHeadlessInput(line, yrl::HeadlessRunner::commands());
        QCOMPARE(int(input.kind), kind);
        // The command pointer is null for chat, blank and invalid lines. It is turned into an
        // empty string here so that one text column can describe both cases.
        QCOMPARE(input.command ? QString::fromLatin1(input.command->name) : QString(), command);
        QCOMPARE(input.text, text);
        QCOMPARE(input.row, qsizetype(row));
        QCOMPARE(input.isServerQuit(), serverQuit);
    }

    // Every row of the table can be typed and carried out: a name that is typed the way the parser
    // matches it, once, and a handler.
    void commandTable()
    {
        QStringList names;
        // The names have to be lower case because the parser lowers what was typed before it looks
        // it up, as "!KILL all" being reported as !kill shows; a capital letter in the table could
        // not be matched. A repeated name is refused because one of the two rows would be out of
        // reach.
        for (const yrl::HeadlessCommand &c : yrl::HeadlessRunner::commands()) {
            const QString name = QString::fromLatin1(c.name);
            QVERIFY2(QRegularExpression("^![a-z]+$").match(name).hasMatch(), qPrintable(name));
            QVERIFY2(!names.contains(name), qPrintable(name));
            QVERIFY2(c.handler, qPrintable(name));
            QVERIFY2(c.help, qPrintable(name));
            names << name;
        }
        QVERIFY(names.contains("!help"));    // the invalid-input reply points to it
        QVERIFY(names.contains("!players")); // the row usage and the missing-row reply point to it
    }

    // The help is made from the table: one aligned line per listed command, further lines of a
    // description under its start.
    void help()
    {
        // Compares the whole text, blanks included. The longest left parts, "!map NAME" and
        // "!schedule", have 9 characters; with two blanks before and two after, the descriptions
        // start at column 13, and so does the second line of !quit. A longer command would move
        // the whole column.
        QCOMPARE(yrl::headlessInputHelp(yrl::HeadlessRunner::commands()),
                 QString("Type a chat line to send it to all players, or /command to send a console command.\n"
                         "  !players   the player table of the last status answer\n"
                         "  !kick N    kick the player in row N of the table\n"
                         "  !ban N     ban the address of the player in row N\n"
                         "  !map NAME  change the map (for example dm/mohdm1)\n"
                         "  !bots N    set the number of bots\n"
                         "  !schedule  the coming runs of the schedule, in this host's local time\n"
                         "  !quit      quit the server and this program; with --connect: disconnect and\n"
                         "             leave the server running (/quit makes it quit)\n"));

        // A row added to a table is parsed and listed with nothing else to change.
        const yrl::HeadlessCommand table[] = {
            {"!say", yrl::HeadlessArgument::MapName, true, "one\ntwo", nullptr},
            {"!hidden", yrl::HeadlessArgument::None, false, "", nullptr},
            {"!slots", yrl::HeadlessArgument::Count, true, "set the slots", nullptr},
        };
        // The hidden entry is left out of the help but still parsed, as the check of "!hidden"
        // below shows. The argument kind supplies the placeholder, NAME or N, so the table holds
        // no usage text of its own.
        QCOMPARE(yrl::headlessInputHelp(table),
                 QString("Type a chat line to send it to all players, or /command to send a console command.\n"
                         "  !say NAME  one\n"
                         "             two\n"
                         "  !slots N   set the slots\n"));
        // The parsed input points into the table that was passed in and does not own a copy of the
        // entry, which comparing with &table[2] confirms. A table therefore has to outlive the
        // inputs parsed from it.
        const yrl::HeadlessInput slotCount = yrl::parseHeadlessInput("!slots 12", table);
        QCOMPARE(slotCount.command, &table[2]);
        QCOMPARE(slotCount.text, QString("12"));
        QCOMPARE(yrl::parseHeadlessInput("!slots", table).text, QString("Usage: !slots N."));
        QCOMPARE(yrl::parseHeadlessInput("!hidden", table).command, &table[1]);
        // "!kick" is in the runner's table but not in this one, so it counts as unknown: the
        // parser knows no commands besides those it is given.
        QCOMPARE(yrl::parseHeadlessInput("!kick 1", table).text, QString("Unknown command !kick."));
    }

    void playerTable()
    {
        // The fields are padded strings, as a status answer has them. The name contains "%1%2" on
        // purpose: a row built with chained QString::arg calls would replace these marks with
        // other fields, and the name must come through untouched.
        const QList<yrl::PlayerEntry> players = {
            {"  3", " 45", "   10", "%1%2 Sniper    ", "192.0.2.10"},
            {" 12", "bot", "    5", "Bot_Sarge       ", "0.0.0.0"},
        };
        const QStringList lines = yrl::playerTableText(players).split(u'\n', Qt::SkipEmptyParts);
        // A heading, two rows and the totals. The first number of a row is the one to type after
        // !kick or !ban; the second is the number from the status answer, 3 and 12 here. The bot
        // is counted twice in "2 player(s) and 1 bot(s)", as a player and as a bot.
        QCOMPARE(lines.size(), 4);
        QVERIFY(QRegularExpression("^ +1 +3 +45 +10  %1%2 Sniper +192\\.0\\.2\\.10$").match(lines[1]).hasMatch());
        QVERIFY(QRegularExpression("^ +2 +12 +bot +5  Bot_Sarge +0\\.0\\.0\\.0$").match(lines[2]).hasMatch());
        QCOMPARE(lines[3], QString("2 player(s) and 1 bot(s)"));
        QCOMPARE(yrl::playerTableText({}), QString("No players are connected.\n"));

        // A kicked player stays in the table with the mark shown in place of the name. The row
        // numbers therefore do not shift, and a number read before the kick still means the same
        // player.
        QList<yrl::PlayerEntry> kicked = players;
        kicked[0].kickedMark = "------- KICKED!";
        QVERIFY(QRegularExpression("^ +1 +3 +45 +10  ------- KICKED! +192\\.0\\.2\\.10$")
                    .match(yrl::playerTableText(kicked).split(u'\n')[1])
                    .hasMatch());
    }

    void restartWindow_data()
    {
        // Each row is a series of unexpected ends in milliseconds, and the expected value is for
        // the last of them. The window is 60000 ms with its limit counted as outside: 59999 gives
        // up, 60000 restarts.
        QTest::addColumn<QList<int>>("endsMs");
        QTest::addColumn<bool>("lastRestarts");
        QTest::newRow("first end") << QList<int>{0} << true;
        QTest::newRow("second end inside the window") << QList<int>{0, 59999} << false;
        QTest::newRow("second end at the window") << QList<int>{0, 60000} << true;
        // Ends at 0, 61000 and 100000: the second comes 61 s after the first and restarts, the
        // third 39 s after the second and does not. Measured from the first end it would be 100 s,
        // so this row fails if the policy forgets to move its reference forward.
        QTest::newRow("counted from the previous end") << QList<int>{0, 61000, 100000} << false;
    }

    void restartWindow()
    {
        QFETCH(QList<int>, endsMs);
        QFETCH(bool, lastRestarts);
        yrl::RestartPolicy policy;
        // The policy takes the time as an argument, so the test invents its own and waits for
        // nothing. The starting point is arbitrary, since the differences alone matter.
        const auto start = yrl::RestartPolicy::Clock::time_point{};
        yrl::RestartPolicy::Decision decision{};
        for (const int ms : endsMs)
            decision = policy.unexpectedEnd(start + std::chrono::milliseconds(ms));
        QCOMPARE(decision == yrl::RestartPolicy::Decision::Restart, lastRestarts);
    }

    // Names from the game reach a terminal and a log: they must not steer either, and the password
    // must not show even when the server's output splits it.
    void outputIsHarmless()
    {
        QTemporaryDir dir;
        const QString outPath = dir.path() + "/out";
        const QString logPath = dir.path() + "/log";
        // One descriptor serves as both standard output and standard error, so console text and
        // notices land in one file in the order they were written.
        const int outFd = ::open(QFile::encodeName(outPath).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(outFd >= 0);
        {
            // The inner block ends the output object before its files are read, so whatever it
            // still holds has been dealt with by then.
            yrl::HeadlessOutput output(outFd, outFd);
            QVERIFY(output.openLog(logPath));
            // The join password is masked too, and a short secret never garbles ordinary text.
            output.setSecrets({kPassword, "Fri3nds-only", "ab"});
            // "ab" is among the secrets and also occurs in "tab", which has to survive: masking
            // every short secret would make ordinary text unreadable.
            output.console("\"g_password\" is:\"Fri3nds-only\" tab\n");
            // The password is cut in two, "Secret-Ph" here and "rase-99" in the next call. Masking
            // chunk by chunk would let both halves through, so an unfinished line has to be held
            // until its rest arrives. The escape sequences and the bell in the player's name must
            // not reach the terminal.
            output.console("Evil\x1b[2J\x1b]0;owned\x07 joined\r\n\"rconPassword\" is:\"Secret-Ph");
            output.console("rase-99\"\nforged\u202Eline\n");
            output.notice("Kicked: two\nlines");
        }
        ::close(outFd);
        const QString out = fileText(outPath);
        QVERIFY(!out.contains(u'\x1b'));
        QVERIFY(!out.contains(u'\x07'));
        QVERIFY(!out.contains(u'\r'));
        QVERIFY(!out.contains(kPassword));
        QVERIFY(out.contains("\"rconPassword\" is:\"********\"\n"));
        QVERIFY(out.contains("\"g_password\" is:\"********\" tab\n"));
        QVERIFY(out.contains("yrlmoh: Kicked: two lines\n"));
        const QStringList log = fileText(logPath).split(u'\n', Qt::SkipEmptyParts);
        // Five lines: the join password, Evil's line, the rcon password joined from its two
        // chunks, the forged line, and the notice. The notice was given a line break, and it
        // becomes a blank so that one notice cannot pose as two log lines.
        QCOMPARE(log.size(), 5);
        const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
        for (const QString &line : log)
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        QVERIFY(log[0].endsWith(" \"g_password\" is:\"********\" tab"));
        QVERIFY(log[2].endsWith(" \"rconPassword\" is:\"********\""));
        QCOMPARE(modeOf(logPath), 0600u);
    }

    // Under systemd every line carries its priority, so the journal can be filtered for problems and a
    // line from the game cannot pick its own; anywhere else the bytes are as they always were. Steps:
    // "console:TEXT", "flush:", "notice:LINE", "warning:LINE", "error:LINE", "reply:TEXT".
    void journalPriorities_data()
    {
        QTest::addColumn<QString>("journal"); // which descriptor JOURNAL_STREAM names: out, err, both, other, unset
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Three of these go through notice(), which has no priority argument; their level is
        // derived from the words. The numbers are the usual syslog levels: 3 error, 4 warning, 6
        // information.
        const QStringList lines{"notice:LAUNCHING", "notice:Warning: This file was saved with an older YRL version.",
                                "error:The server ended unexpectedly.", "warning:An input line was dropped.",
                                "notice:Cannot launch the server."};
        QTest::newRow("notices at their priorities")
            << "both" << lines << QByteArray()
            << QByteArray("<6>yrlmoh: LAUNCHING\n"
                          "<4>yrlmoh: Warning: This file was saved with an older YRL version.\n"
                          "<3>yrlmoh: The server ended unexpectedly.\n"
                          "<4>yrlmoh: An input line was dropped.\n"
                          "<3>yrlmoh: Cannot launch the server.\n");
        QTest::newRow("no prefix where the journal is not")
            << "other" << lines << QByteArray()
            << QByteArray("yrlmoh: LAUNCHING\n"
                          "yrlmoh: Warning: This file was saved with an older YRL version.\n"
                          "yrlmoh: The server ended unexpectedly.\n"
                          "yrlmoh: An input line was dropped.\n"
                          "yrlmoh: Cannot launch the server.\n");
        QTest::newRow("no prefix without JOURNAL_STREAM")
            << "unset" << QStringList{"error:Cannot launch the server.", "console:<0>x\n"} << QByteArray("<0>x\n")
            << QByteArray("yrlmoh: Cannot launch the server.\n");
        // The journal reads one priority at the very start of a line. With "<6>" put in front, the
        // "<0>" that came from the game is ordinary text behind it. The prefix goes on each line
        // and not on each call, or the forged second line would still choose its own.
        QTest::newRow("a console line cannot choose its priority")
            << "both" << QStringList{"console:<0>Kessler: <0>hello\n<3>forged\n"}
            << QByteArray("<6><0>Kessler: <0>hello\n<6><3>forged\n") << QByteArray();
        // "<0" and ">half" arrive separately and make one line, which gets one prefix at its
        // start. "next" has no line end and appears when flushConsole() is called.
        QTest::newRow("a console line split across chunks")
            << "both" << QStringList{"console:<0", "console:>half", "console: and the rest\nnext", "flush:"}
            << QByteArray("<6><0>half and the rest\n<6>next\n") << QByteArray();
        // "> " leaves its line open, and the console text that follows continues it, giving "<6>>
        // said" with no second prefix in the middle. The output therefore has to remember across
        // reply() and console() whether a line is open.
        QTest::newRow("a reply of several lines, then one left open")
            << "both" << QStringList{"reply:  1  Sniper\n  2  <0>Kessler\n", "reply:> ", "console:said\n"}
            << QByteArray("<6>  1  Sniper\n<6>  2  <0>Kessler\n<6>> said\n") << QByteArray();
        // JOURNAL_STREAM names a single stream, so the two descriptors are judged separately. Here
        // standard output goes elsewhere and its bytes stay as they were.
        QTest::newRow("each descriptor on its own: only standard error is the journal")
            << "err" << QStringList{"console:<0>boom\n", "error:Cannot launch the server."} << QByteArray("<0>boom\n")
            << QByteArray("<3>yrlmoh: Cannot launch the server.\n");
        QTest::newRow("each descriptor on its own: only standard output is the journal")
            << "out" << QStringList{"console:<0>boom\n", "error:Cannot launch the server."}
            << QByteArray("<6><0>boom\n") << QByteArray("yrlmoh: Cannot launch the server.\n");
        // The journal would break it itself, and read the rest as a line of its own.
        const QString longLine = QString(yrl::HeadlessOutput::kJournalLineMax, u'a') + "<0>b";
        // The line is longer than the limit by "<0>b", so the cut falls right before "<0>".
        // Without a prefix on the second piece, the journal would take the game's own "<0>" as a
        // priority.
        QTest::newRow("an overlong line keeps its priority in every piece")
            << "both" << QStringList{"console:" + longLine + "\n"}
            << ("<6>" + QByteArray(yrl::HeadlessOutput::kJournalLineMax, 'a') + "\n<6><0>b\n") << QByteArray();
    }

    void journalPriorities()
    {
        QFETCH(QString, journal);
        QFETCH(QStringList, steps);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        const auto openFile = [&](const QString &name) {
            return ::open(QFile::encodeName(dir.path() + "/" + name).constData(), O_WRONLY | O_CREAT, 0600);
        };
        const int outFd = openFile("out");
        const int errFd = openFile("err");
        const int otherFd = openFile("other");
        QVERIFY(outFd >= 0 && errFd >= 0 && otherFd >= 0);
        // systemd describes the stream in JOURNAL_STREAM as "device:inode". Building the value
        // from fstat of a plain file lets the test pose as the journal without one.
        const auto streamOf = [](int fd) {
            struct stat info;
            ::fstat(fd, &info);
            return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino));
        };
        // The variable belongs to the whole test process, and Program copies that environment into
        // its children, so a value left behind would change later tests. qgetenv returns the same
        // for unset and empty, hence the separate flag.
        const QByteArray before = qgetenv("JOURNAL_STREAM");
        const bool hadBefore = qEnvironmentVariableIsSet("JOURNAL_STREAM");
        const auto restore = qScopeGuard([&] {
            if (hadBefore)
                qputenv("JOURNAL_STREAM", before);
            else
                qunsetenv("JOURNAL_STREAM");
        });
        // "both" takes the last branch and names outFd, to which standard error is sent as well.
        // "other" names a file that the output does not write to, so neither descriptor may get a
        // prefix.
        if (journal == "unset")
            qunsetenv("JOURNAL_STREAM");
        else
            qputenv("JOURNAL_STREAM", streamOf(journal == "err" ? errFd : journal == "other" ? otherFd : outFd));
        // "both": the service sends standard output and standard error into the one stream.
        const int errTarget = journal == "both" ? outFd : errFd;
        const QString logPath = dir.path() + "/log";
        {
            yrl::HeadlessOutput output(outFd, journal == "both" ? outFd : errFd);
            QVERIFY(output.openLog(logPath));
            for (const QString &step : std::as_const(steps)) {
                // Split at the first colon alone: "notice:Warning: This file..." gives the kind
                // "notice" and keeps "Warning: ..." whole as the text.
                const QString kind = step.section(u':', 0, 0);
                const QString text = step.section(u':', 1);
                if (kind == "console")
                    output.console(text);
                else if (kind == "flush")
                    output.flushConsole();
                else if (kind == "notice")
                    output.notice(text);
                else if (kind == "warning")
                    output.warning(text);
                else if (kind == "error")
                    output.error(text);
                else if (kind == "reply")
                    output.reply(text);
            }
        }
        ::close(outFd);
        ::close(errFd);
        ::close(otherFd);
        // When both go into one file it should hold both expected parts. In the "both" rows one of
        // the two is empty, so their order in the sum does not matter.
        if (errTarget == outFd) {
            QCOMPARE(fileText(dir.path() + "/out").toUtf8(), out + err);
        } else {
            QCOMPARE(fileText(dir.path() + "/out").toUtf8(), out);
            QCOMPARE(fileText(dir.path() + "/err").toUtf8(), err);
        }
        // The log file never carries a priority of ours: each line is its stamp, then the text.
        const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (?!<[346]>yrlmoh)");
        // The pattern rejects a priority in front of our own notices alone. Text such as
        // "<3>forged" from the game may stand in the log, where a priority has no meaning.
        for (const QString &line : fileText(logPath).split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    }

    // The notices printed without a priority of their own take it from their words: every problem the
    // runner reports that way is a warning or an error, and ordinary news stays information.
    void noticePriority_data()
    {
        using P = yrl::HeadlessOutput::Priority;
        // The rows use the messages as the runner words them, because the words decide the level.
        // Rewording a message can silently turn an error into plain information, so a changed
        // message needs its row changed as well.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("priority");
        QTest::newRow("missing document")
            << "The settings document \"/etc/yrlmoh/a.yrlmoh\" does not exist." << int(P::Error);
        QTest::newRow("damaged document")
            << "This file is damaged: The file cannot be opened. (/a: no dict)" << int(P::Error);
        QTest::newRow("port") << "The network port cannot be used: \"0\" is not a network port." << int(P::Error);
        QTest::newRow("older document") << "Warning: This file was saved with an older YRL version. Missing "
                                           "settings will be set to current values."
                                        << int(P::Warning);
        QTest::newRow("configuration not written")
            << "Cannot launch the server: The server configuration file could not be saved. (/g/main/yrlmoh.cfg: "
               "Permission denied)"
            << int(P::Error);
        QTest::newRow("launch failed") << "Cannot launch the server." << int(P::Error);
        QTest::newRow("remote refused") << "Cannot connect to game.example.org:12203." << int(P::Error);
        // Two similar lines with different levels: bans that could not be saved are an error,
        // while a document deliberately left alone, with the addresses named for adding by hand,
        // is a warning.
        QTest::newRow("bans not saved") << "The bans of this run could not be saved to \"/a.yrlmoh\": Permission "
                                           "denied"
                                        << int(P::Error);
        QTest::newRow("bans left to add by hand")
            << "The settings document \"/a.yrlmoh\" holds values this version cannot use; it is left as it is, so "
               "they are not lost. Add the bans of this run by hand: 192.0.2.10"
            << int(P::Warning);
        QTest::newRow("document not read again")
            << "Warning: the settings document cannot be read again (no dict); the bans are added to the settings "
               "it held at the start."
            << int(P::Warning);
        QTest::newRow("bans saved") << "The bans of this run were saved to \"/a.yrlmoh\"." << int(P::Info);
        QTest::newRow("bans not kept without a document")
            << "The bans of this session were sent to the server; with no settings document given they are not "
               "kept."
            << int(P::Info);
        QTest::newRow("launching") << "LAUNCHING" << int(P::Info);
        // Player names are free text. A name holding the words of an error must not raise the
        // level of the line that mentions it, so lines like BANNED and AUTOKICKED have to be
        // recognised before the search for problem words.
        QTest::newRow("a player's name") << "BANNED: Cannot launch" << int(P::Info);
        QTest::newRow("a player's name with a problem's words")
            << "AUTOKICKED: x\" does not exist. could not be saved" << int(P::Info);
    }

    void noticePriority()
    {
        QFETCH(QString, line);
        QFETCH(int, priority);
        QCOMPARE(int(yrl::HeadlessOutput::noticePriority(line)), priority);
    }

    // What a reload applies at once, and what waits for the next launch, named for the administrator.
    void reloadChanges_data()
    {
        // The applied column holds names for parts of the run, the other column titles of single
        // settings. Several edits may therefore give one applied entry, as the two server message
        // keys do in the second row.
        QTest::addColumn<QStringList>("edits"); // "key=value"; lists and flags as the document writes them
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QStringList>("atNextLaunch");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("server messages") << QStringList{"servMessText=Hello", "servMessWait=2"}
                                         << QStringList{"the server messages"} << QStringList{};
        // The edits are listed in the reverse of the expected order, which shows that the result
        // follows a fixed order and not the order in which differences turn up.
        QTest::newRow("the run's parts in a fixed order")
            << QStringList{"restartWarnings=1m Soon", "banList=10.0.0.9", "enableAutoKick=0", "leadMessEnabled=0",
                           "enableServMess=0"}
            << QStringList{"the server messages", "the leader lines", "auto-kick", "the ban list", "the schedule"}
            << QStringList{};
        QTest::newRow("the configuration waits, in the document's order")
            << QStringList{"maxPlayersLabel=20", "serverName=Renamed"} << QStringList{}
            << QStringList{"server name", "maximum players"};
        // These settings reach the server through its configuration file or command line, which it
        // reads at its start. The names come in the document's order: the password is edited last
        // here and reported second.
        QTest::newRow("port, game type, maps and passwords wait")
            << QStringList{"netPortLabel=12300", "gameType=2", "selectedMaps=dm/mohdm1", "setRconPass=Other-Pass-1"}
            << QStringList{} << QStringList{"net port", "rcon password", "map rotation", "game type"};
        QTest::newRow("both kinds") << QStringList{"servMessText=Hello", "serverName=Renamed"}
                                    << QStringList{"the server messages"} << QStringList{"server name"};
    }

    void reloadChanges()
    {
        QFETCH(QStringList, edits);
        QFETCH(QStringList, applied);
        QFETCH(QStringList, atNextLaunch);
        const ServerSettings before = Setup::settings();
        ServerSettings after = before;
        for (const QString &edit : std::as_const(edits)) {
            // The key is looked up in the same table the document code uses, so a misspelt key in
            // a row fails here with the edit shown and does not pass as "no change".
            const yrl::SettingDescription *setting = yrl::settingDescription(edit.section(u'=', 0, 0));
            QVERIFY2(setting, qPrintable(edit));
            const QString value = edit.section(u'=', 1);
            // setting->list is a pointer to a member of ServerSettings and is null for settings
            // that are not lists. A list is assigned directly, split at blanks; other values go
            // through setSettingText, which returns false for text it does not accept.
            if (setting->list)
                after.*setting->list = value.split(u' ');
            else
                QVERIFY(yrl::setSettingText(after, *setting, value));
        }
        const yrl::ReloadChanges changes = yrl::reloadChanges(before, after);
        QCOMPARE(changes.applied, applied);
        QCOMPARE(changes.atNextLaunch, atNextLaunch);
    }

    // Every setting has a name for the reload's line, and nothing that goes into the server's
    // configuration file passes for applied at once.
    void reloadKnowsEverySetting()
    {
        // Walks the whole settings table, so a newly added setting fails here until it has a
        // title. A first config entry with a prefix marks a setting that is written into the
        // server's configuration file; claiming it was applied at once would mislead the
        // administrator.
        for (const yrl::SettingDescription &setting : yrl::settingDescriptions()) {
            const QString key = QLatin1String(setting.key);
            QVERIFY2(!yrl::reloadSettingTitle(key).isEmpty(), qPrintable(key));
            if (setting.config[0].prefix)
                QVERIFY2(!yrl::reloadAppliesAtOnce(key), qPrintable(key));
        }
        // Checked by key whether or not they have a configuration prefix. The port and the online
        // flag, for example, also shape the command line, which a running server does not read
        // again.
        for (const char *key : {"netPortLabel", "isOnlineServer", "showInYRLServerList", "gameType"})
            QVERIFY2(!yrl::reloadAppliesAtOnce(QLatin1String(key)), key);
    }

    void reloadSummary_data()
    {
        QTest::addColumn<QStringList>("applied");
        QTest::addColumn<QStringList>("atNextLaunch");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("expected");
        // The beginning shared by all expected lines. The rows vary whether a server is running
        // and whether it is remote, since these two decide how the waiting changes are described.
        const QString doc = "Reloaded \"/etc/yrlmoh/a.yrlmoh\"";
        QTest::newRow("both kinds")
            << QStringList{"the server messages", "the schedule"} << QStringList{"server name", "maximum players"}
            << true << false
            << doc
                   + ": the server messages, the schedule. These changes take effect at the next restart: server "
                     "name, maximum players.";
        QTest::newRow("only what waits") << QStringList{} << QStringList{"server name"} << true << false
                                         << doc
                                                + ": nothing the run takes at once. These changes take effect at "
                                                  "the next restart: server name.";
        QTest::newRow("nothing changed") << QStringList{} << QStringList{} << true << false
                                         << doc + ": nothing has changed.";
        // With no server running there is nothing to split into "now" and "later", so neither list
        // is spelled out although both have entries.
        QTest::newRow("between runs") << QStringList{"the ban list"} << QStringList{"server name"} << false << false
                                      << doc + ": the next launch takes all of it.";
        // Over the remote console a restart would not bring the waiting changes to the server
        // either, because its configuration lives on the other host. The sentence says so and
        // promises no restart.
        QTest::newRow("remote") << QStringList{"the ban list"} << QStringList{"server name"} << true << true
                                << doc
                                       + ": the ban list. These changes are for the server's own host and do not "
                                         "reach it over the remote console: server name.";
    }

    void reloadSummary()
    {
        QFETCH(QStringList, applied);
        QFETCH(QStringList, atNextLaunch);
        QFETCH(bool, running);
        QFETCH(bool, remote);
        QFETCH(QString, expected);
        QCOMPARE(yrl::reloadSummary("/etc/yrlmoh/a.yrlmoh", {applied, atNextLaunch}, running, remote), expected);
    }

    // --- the program ---

    void helpAndVersion_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("expected");
        // The expected text is a part of standard output. Both options have to end with status 0
        // and without a document, even when --headless stands beside them.
        QTest::newRow("version") << QStringList{"--version"} << "yrlmoh 0.1";
        QTest::newRow("help") << QStringList{"--help"} << "--restart-on-crash";
        QTest::newRow("help with headless") << QStringList{"--headless", "--help"} << "--game-folder <folder>";
    }

    void helpAndVersion()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, expected);
        Setup setup;
        Program program(setup, arguments);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(program.out.contains(expected), qPrintable(program.out + program.err));
        // --restart-delay-ms is accepted, and the crash tests use it to shorten their waits, but
        // the help must not list it.
        QVERIFY(!program.out.contains("restart-delay-ms"));
    }

    // A game folder given relative to where the program was started runs there, as a user means it.
    void relativeGameFolder()
    {
        Setup setup;
        QVERIFY(setup.writeDocument());
        // Document and game folder are both relative, and the working directory is the Setup's
        // folder. The server's record confirms that it really started, which the notice alone
        // would not.
        Program program(setup, {"--headless", "server.yrlmoh", "--game-folder", "game"}, {}, setup.dir.path());
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("The server is running."), qPrintable(program.err), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(setup.launches(), 1, kWaitMs);
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(setup.configFiles(), QStringList{});
    }

    void setupProblems_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Status 2 stands for a problem with the command line, the document, the game folder or
        // the log, found before a launch is tried. Status 1 stands for a launch that failed or a
        // history that does not exist.
        QTest::newRow("no document") << "no document" << 2 << "--headless needs one settings document.";
        QTest::newRow("unknown option") << "unknown option" << 2 << "Unknown option 'frobnicate'";
        QTest::newRow("missing document") << "missing document" << 2 << "does not exist";
        QTest::newRow("damaged document") << "damaged document" << 2 << "This file is damaged";
        // The same missing executable is worded by where the folder came from: this row blames the
        // option, the next one the stored preferences.
        QTest::newRow("executable missing")
            << "executable missing" << 2 << "is not in the game folder given with --game-folder";
        QTest::newRow("executable missing, stored folder")
            << "executable missing, stored folder" << 2 << "No valid game folder in preferences.";
        QTest::newRow("mode 0775") << "mode 0775" << 2 << "needs exactly the permission bits 0755";
        QTest::newRow("default game folder") << "default game folder" << 2 << "(/Applications/Medal-of-Honor)";
        QTest::newRow("log is a folder") << "log is a folder" << 2 << "Cannot open the log file";
        QTest::newRow("port out of range")
            << "port out of range" << 2 << "\"70000\" is not a network port. Please use a number from 1 to 65535.";
        QTest::newRow("no main folder") << "no main folder" << 1 << "The server configuration file could not be saved";
        QTest::newRow("connect without password file")
            << "connect without password file" << 2 << "--connect needs --rcon-password-file";
        QTest::newRow("connect to no address") << "connect to no address" << 2 << "is not a server address";
        QTest::newRow("connect with a game folder")
            << "connect with a game folder" << 2 << "are for a server of this host";
        QTest::newRow("connect, unreadable password file")
            << "connect, unreadable password file" << 2 << "Cannot read the rcon password file";
        QTest::newRow("password file without connect")
            << "password file without connect" << 2 << "--rcon-password-file goes with --connect.";
        QTest::newRow("history span without history")
            << "history span without history" << 2 << "--since and --csv go with --history.";
        QTest::newRow("history with an odd span") << "history with an odd span" << 2 << "--since needs a span";
        QTest::newRow("csv alone") << "csv alone" << 2 << "--since and --csv go with --history.";
        QTest::newRow("history of a server never run")
            << "history of a server never run" << 1 << "there is no player history";
    }

    void setupProblems()
    {
        QFETCH(QString, problem);
        QFETCH(int, status);
        QFETCH(QString, message);
        Setup setup;
        QVERIFY(setup.writeDocument());
        // A command line that would work. Each case below spoils one thing in it or in the files,
        // so the message can be put down to that one problem.
        QStringList arguments{"--headless", setup.document, "--game-folder", setup.game};
        if (problem == "no document")
            arguments = {"--headless"};
        else if (problem == "unknown option")
            arguments << "--frobnicate";
        else if (problem == "missing document")
            QVERIFY(QFile::remove(setup.document));
        else if (problem == "damaged document")
            QVERIFY(QFile(setup.document).open(QIODevice::WriteOnly | QIODevice::Truncate));
        else if (problem == "executable missing")
            QVERIFY(QFile::remove(setup.game + "/vozar_lnxded"));
        else if (problem == "executable missing, stored folder") {
            // The folder is stored in the preferences and --game-folder is left out, because the
            // option would hide the stored value.
            QVERIFY(QFile::remove(setup.game + "/vozar_lnxded"));
            setup.storeGameFolder(setup.game);
            arguments = {"--headless", setup.document};
        } else if (problem == "mode 0775")
            QCOMPARE(::chmod(QFile::encodeName(setup.game + "/vozar_lnxded").constData(), 0775), 0);
        else if (problem == "default game folder")
            arguments = {"--headless", setup.document};
        else if (problem == "log is a folder")
            arguments << "--log" << setup.dir.path();
        else if (problem == "port out of range") {
            // The document itself is well formed and is written without complaint. The bad port is
            // found by the program, which has to refuse it before it writes a configuration or
            // starts the server.
            ServerSettings s = Setup::settings();
            s.netPortLabel = "70000";
            QVERIFY(setup.writeDocument(s));
        } else if (problem == "no main folder")
            QVERIFY(QDir(setup.game + "/main").removeRecursively());
        else if (problem == "connect without password file")
            arguments = {"--connect", "127.0.0.1:12203"};
        else if (problem == "connect to no address")
            arguments = {"--connect", "127.0.0.1", "--rcon-password-file", setup.document};
        else if (problem == "connect with a game folder")
            arguments = {"--connect",    "127.0.0.1:12203", "--rcon-password-file",
                         setup.document, "--game-folder",   setup.game};
        else if (problem == "connect, unreadable password file")
            arguments = {"--connect", "127.0.0.1:12203", "--rcon-password-file", setup.dir.path() + "/none"};
        else if (problem == "password file without connect")
            arguments << "--rcon-password-file" << setup.document;
        else if (problem == "history span without history")
            arguments = {"--headless", setup.document, "--since", "7d"};
        else if (problem == "csv alone")
            arguments = {"--csv"};
        else if (problem == "history with an odd span")
            arguments = {"--history", setup.document, "--since", "7 days"};
        else if (problem == "history of a server never run")
            arguments = {"--history", setup.document};
        // Read after the problem has been set up, so the comparison at the end covers what the
        // program did. A removed document reads as empty both times, so its case passes as long as
        // the program does not create one.
        const QByteArray documentBefore = fileText(setup.document).toUtf8();

        Program program(setup, arguments);
        QCOMPARE(program.exitCode(), status);
        QVERIFY2(program.err.contains(message), qPrintable(program.err));
        // Whatever the problem, no server may have been started and the document has to be byte
        // for byte what it was.
        QCOMPARE(setup.launches(), 0);
        QCOMPARE(fileText(setup.document).toUtf8(), documentBefore);
    }

    // An older document from the stored game folder, with more bots than players: the run warns
    // and goes on; the administrator's quit, typed either way, ends it without a restart.
    void administratorQuitNeverRestarts_data()
    {
        // "!quit" goes through the program, which tells the players first. "/quit" is passed to
        // the server as it is, so there is no announcement, yet it has to count as the
        // administrator's wish all the same.
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("announced");
        QTest::newRow("local quit") << QByteArray("!quit") << true;
        QTest::newRow("raw quit") << QByteArray("/quit") << false;
    }

    void administratorQuitNeverRestarts()
    {
        QFETCH(QByteArray, typed);
        QFETCH(bool, announced);
        Setup setup;
        // The command line of this test has no --game-folder, so the run has to find the folder in
        // the stored preferences.
        setup.storeGameFolder(setup.game);
        QFile document(setup.document);
        QVERIFY(document.open(QIODevice::WriteOnly));
        // Written by hand with a few keys, because the normal writer would store the whole set and
        // the warning about an older version would not appear. Its port is kOtherPort, and
        // isOnlineServer is on.
        document.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>botsLabel</key><string>8</string><key>maxPlayersLabel</key><string>8</string>"
                       "<key>netPortLabel</key><string>"
                       + QByteArray::number(kOtherPort)
                       + "</string><key>isOnlineServer</key><string>1</string>"
                         "</dict></plist>\n");
        document.close();

        // --restart-on-crash is given on purpose: if the quit were mistaken for a crash, a second
        // launch would follow and the count of 1 below would fail.
        Program program(setup, {"--headless", setup.document, "--restart-on-crash"});
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("The server is running."), qPrintable(program.err), kWaitMs);
        QVERIFY(program.err.contains("This file was saved with an older YRL version."));
        QVERIFY(program.err.contains("More bots than players"));
        // "Running" means the process exists; the server may still be reading its configuration.
        QTRY_COMPARE_WITH_TIMEOUT(
            setup.recorded().value(0),
            QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1|+set dedicated 2").arg(kOtherPort), kWaitMs);
        // This command comes out of the configuration file, so finding it in the record proves
        // that the server has got as far as reading it.
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("set bot_minplayers 8"), kWaitMs);

        program.type(typed);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(setup.launches(), 1);
        QVERIFY(setup.recorded().contains("quit"));
        QCOMPARE(setup.recorded().contains("say ---- The admin is quitting the server..."), announced);
        QCOMPARE(setup.configFiles(), QStringList{});
    }

    void stopSignal_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stopSignal()
    {
        QFETCH(int, signalNumber);
        Setup setup;
        QVERIFY(setup.writeDocument());
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game, "--restart-on-crash"});
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("The server is running."), qPrintable(program.err), kWaitMs);
        // "The server is running." comes early. A line of the server's own output shows that it is
        // really up, so the signal tests the stop of a working server and not of one that is still
        // starting.
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("Bot_Sarge entered the game"), kWaitMs);
        program.signal(signalNumber);
        QCOMPARE(program.exitCode(), 0);
        const QStringList lines = setup.recorded();
        // The announcement has to come before the quit, or the players would not get to read it.
        // The second search starts at the announcement, so a "quit" in front of it would not
        // satisfy the check.
        const qsizetype announced = lines.indexOf("say ---- The admin is quitting the server...");
        QVERIFY(announced >= 0);
        QVERIFY(lines.indexOf("quit", announced) > announced);
        QCOMPARE(setup.launches(), 1);
        QVERIFY(program.out.contains("Please wait, server is going down..."));
        QCOMPARE(setup.configFiles(), QStringList{});
    }

    // SIGHUP reloads the document into the running server: what the run reads changes at once, the
    // rest is named for the next restart, and the server is never taken down. A document damaged
    // meanwhile is refused, and the run goes on with what it had. A ban made during the run is written
    // into the document at once, and outlives a reload of a document that no longer holds it.
    void reloadWhileRunning()
    {
        Setup setup;
        ServerSettings s = Setup::settings();
        // A message every tick, so a changed one is said within seconds.
        s.servMessTime = "0";
        // With these values the first message is due soon after the start, so a later change can
        // be seen in the record without a long wait.
        s.servMessWait = "1";
        s.servMessText = "First words\n";
        QVERIFY(setup.writeDocument(s));
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game});
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("The server is running."), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("say First words"), kWaitMs);
        // Kept for the end of the test: the same process id there, together with one launch, shows
        // that the reloads did not replace the server.
        const qint64 server = serverProcessOf(program.process.processId());
        QVERIFY(server > 0);

        // Two changes of each kind. The messages and the ban list belong to the running program
        // and apply at once; the server name and the player limit sit in the server's
        // configuration and have to be reported as waiting.
        s.servMessText = "Second words\n";
        s.serverName = "Renamed";
        s.maxPlayersLabel = "20";
        s.banList << "192.0.2.11"; // Kessler's
        QVERIFY(setup.writeDocument(s));
        program.signal(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("Reloaded \"" + setup.document
                                                  + "\": the server messages, the ban list. These changes take "
                                                    "effect at the next restart: server name, maximum players.\n"),
                                  qPrintable(program.err), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("say Second words"), kWaitMs);

        {
            // The inner block closes the file, which writes its content out. The signal must come
            // after that, so that the program reads exactly this cut-off document.
            QFile damaged(setup.document);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write("<?xml version=\"1.0\"?><plist><dict><key>serverName</key>");
        }
        program.signal(SIGHUP);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("was not reloaded; the run goes on with the settings it had."),
                                 kWaitMs);
        QVERIFY(program.err.contains("This file is damaged"));
        // The messages of the last good reload go on.
        const qsizetype said = setup.recorded().count("say Second words");
        // The count is taken first, then the test waits for it to grow. A plain contains() would
        // be satisfied by a message sent before the refused reload.
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().count("say Second words") > said, kWaitMs);

        // The first poll kicks the address the reload banned, and no one else.
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("Kessler was kicked"), kPollWaitMs);
        // Kessler is removed by the address the first reload brought in, not by a command, which
        // shows that the poll uses the reloaded list. Sniper is not banned at this point and has
        // to stay.
        QVERIFY(program.err.contains("AUTOKICKED: Kessler"));
        QVERIFY(!program.out.contains("Sniper was kicked"));

        // Banned now, kicked by the next poll: the ban goes into the document at once (over the damaged
        // one, with the settings the run had), and a reload of a document written without the address
        // (an editor opened earlier) keeps it banned for as long as the program runs.
        program.type("!ban 1");
        // A pattern is used because the name is followed by padding before the rest of the
        // sentence.
        QTRY_VERIFY_WITH_TIMEOUT(!setup.recorded().filter(QRegularExpression("^say ---- Sniper .* BANNED")).isEmpty(),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("The ban of 192.0.2.10 was saved to"), kWaitMs);
        QVERIFY(yrl::readSettingsDocumentFile(setup.document, ServerSettings::defaults())
                    .settings.banList.contains("192.0.2.10"));
        QVERIFY(setup.writeDocument(s));
        program.signal(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("Reloaded \"" + setup.document + "\": the ban list.\n"),
                                  qPrintable(program.err), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("Sniper was kicked"), kPollWaitMs);

        // One server all along, never asked to quit.
        QCOMPARE(serverProcessOf(program.process.processId()), server);
        QCOMPARE(setup.launches(), 1);
        QVERIFY(!setup.recorded().contains("quit"));
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
        // The address banned during the run is missing here although the program went on enforcing
        // it. The save happens when a ban is made; quitting does not add it to the document a
        // second time.
        const yrl::DocumentReadResult after = yrl::readSettingsDocumentFile(setup.document, ServerSettings::defaults());
        QCOMPARE(after.status, yrl::DocumentReadResult::Ok);
        // The document is as its editor left it: nothing is written behind the administrator's back.
        QCOMPARE(after.settings.banList, QStringList({"10.0.0.1", "192.0.2.11"}));
    }

    // SIGHUP while the run begins and between runs takes nothing down; the next launch takes the
    // reloaded document whole.
    void reloadBetweenRuns()
    {
        Setup setup;
        QVERIFY(setup.writeDocument());
        // Long enough that the reload surely comes while the program waits to launch again.
        Program program(setup,
                        {"--headless", setup.document, "--game-folder", setup.game, "--restart-on-crash",
                         "--restart-delay-ms", "10000", "--crash-window-ms", "1"},
                        {"STANDIN_CRASH_AFTER=2"});
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("LAUNCHING"), kWaitMs);
        // The signal arrives before the server is up. SIGHUP ends a process by default, so the
        // program must have its handling in place by the time it prints LAUNCHING.
        program.signal(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("Reloaded \"" + setup.document + "\": nothing has changed."),
                                  qPrintable(program.err), kWaitMs);
        // The crash window of 1 ms lets the policy restart after the crash, and the delay of 10 s
        // leaves room for the next reload. This message marks the start of that pause.
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("The server ended unexpectedly; restarting it in 10 seconds."),
                                 kWaitMs);
        ServerSettings s = Setup::settings();
        s.serverName = "Renamed";
        QVERIFY(setup.writeDocument(s));
        program.signal(SIGHUP);
        QTRY_VERIFY2_WITH_TIMEOUT(
            program.saidErr("Reloaded \"" + setup.document + "\": the next launch takes all of it.\n"),
            qPrintable(program.err), kWaitMs);
        // Twice the usual bound, because the 10 s pause comes on top of a normal launch. The new
        // name in the record then shows that the launch used the reloaded document and not the
        // settings of the first run.
        QTRY_VERIFY_WITH_TIMEOUT(setup.launches() == 2, 2 * kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("set sv_hostname \"Renamed\""), kWaitMs);
        program.signal(SIGTERM);
        QCOMPARE(program.exitCode(), 0);
    }

    // Under systemd the problems that stop a start reach the journal as errors ("<3>"); the journal is
    // told by JOURNAL_STREAM naming the descriptor.
    void journalGetsPriorities_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("launch failed") << "no main folder" << 1
                                       << "<3>yrlmoh: Cannot launch the server: The server configuration file "
                                          "could not be saved.";
        QTest::newRow("command line") << "unknown option" << 2 << "<3>yrlmoh: Unknown option 'frobnicate'";
        QTest::newRow("damaged document")
            << "damaged document" << 2 << "<3>yrlmoh: This file is damaged: The file cannot be opened.";
        QTest::newRow("game folder") << "mode 0775" << 2 << "vozar_server is not executable";
    }

    void journalGetsPriorities()
    {
        QFETCH(QString, problem);
        QFETCH(int, status);
        QFETCH(QString, line);
        Setup setup;
        QVERIFY(setup.writeDocument());
        QStringList arguments{"--headless", setup.document, "--game-folder", setup.game};
        // Each case is a problem that ends the start early, so what stands in the error file is
        // the report of that problem and nothing from a running server.
        if (problem == "no main folder")
            QVERIFY(QDir(setup.game + "/main").removeRecursively());
        else if (problem == "unknown option")
            arguments << "--frobnicate";
        else if (problem == "damaged document")
            QVERIFY(QFile(setup.document).open(QIODevice::WriteOnly | QIODevice::Truncate));
        else if (problem == "mode 0775")
            QCOMPARE(::chmod(QFile::encodeName(setup.game + "/vozar_lnxded").constData(), 0775), 0);
        const QString journal = setup.dir.path() + "/journal";
        // The file has to exist before the program starts, because its device and inode numbers go
        // into JOURNAL_STREAM. Program opens it for appending, which keeps that identity, so the
        // program finds its own standard error named there.
        QVERIFY(QFile(journal).open(QIODevice::WriteOnly));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(journal).constData(), &info), 0);
        const QString stream = QString("%1:%2").arg(qulonglong(info.st_dev)).arg(qulonglong(info.st_ino));
        Program program(setup, arguments, {"JOURNAL_STREAM=" + stream}, {}, {}, journal);
        QCOMPARE(program.exitCode(), status);
        const QString text = fileText(journal);
        QVERIFY2(text.contains(line), qPrintable(text));
        // Looks at each line written and not just the expected one: a report of several lines
        // would otherwise lose its priority from the second line on.
        for (const QString &written : text.split(u'\n', Qt::SkipEmptyParts))
            QVERIFY2(QRegularExpression("^<3>yrlmoh: ").match(written).hasMatch(), qPrintable(written));
        // Standard output is not the journal: it gets no prefix.
        QVERIFY(!program.out.contains("<6>"));
    }

    void restartOnCrash_data()
    {
        // A row gives the extra options, the number of server starts, the exit status, and a part
        // of the message on standard error.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("launches");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("without the option") << QStringList{} << 1 << 1 << "The server ended unexpectedly.";
        // The window is left at its default of 60 s, so the second crash falls inside it: one
        // launch, one restart, then the program gives up with status 1.
        QTest::newRow("second crash inside the window gives up")
            << QStringList{"--restart-on-crash", "--restart-delay-ms", "200"} << 2 << 1 << "giving up";
        // Crashes further apart than the window keep being restarted, until the administrator stops it.
        QTest::newRow("crashes apart restart again")
            << QStringList{"--restart-on-crash", "--restart-delay-ms", "200", "--crash-window-ms", "500"} << 3 << 0
            << "restarting it in 0.2 seconds";
    }

    void restartOnCrash()
    {
        QFETCH(QStringList, options);
        QFETCH(int, launches);
        QFETCH(int, status);
        QFETCH(QString, message);
        Setup setup;
        QVERIFY(setup.writeDocument());
        Program program(setup, QStringList{"--headless", setup.document, "--game-folder", setup.game} + options,
                        {"STANDIN_CRASH_AFTER=1"});
        // The row with status 0 would restart for ever, so the test waits for the third launch and
        // stops the program itself. The other rows end on their own.
        if (status == 0) {
            // A few runs of a few seconds each, launch and end included.
            QTRY_VERIFY_WITH_TIMEOUT(setup.launches() >= launches, 2 * kWaitMs);
            program.signal(SIGTERM);
        }
        QCOMPARE(program.exitCode(), status);
        QVERIFY2(program.err.contains(message), qPrintable(program.err));
        QCOMPARE(setup.launches(), launches);
        QCOMPARE(setup.configFiles(), QStringList{});

        // The player history tells the same story.
        Program history(setup, {"--history", setup.document});
        QCOMPARE(history.exitCode(), 0);
        QCOMPARE(int(history.out.count("* start: launched")), launches);
        // The count is a lower bound because the last server of the endless row is stopped by the
        // signal and need not crash: 3 launches give at least 2 crashes. Where the program gives
        // up, the last launch has crashed too.
        QVERIFY2(history.out.count("* crash: The server ended without being asked to quit.") >= launches - 1,
                 qPrintable(history.out));
        QCOMPARE(history.out.contains("* gave-up: The server ended unexpectedly again"), message == "giving up");
        // The first launch is not a restart, so 3 launches leave 2 restart marks and a run without
        // the option leaves none.
        QCOMPARE(int(history.out.count("* restart")), launches - 1);
    }

    // A restart task a little ahead of the clock: the warnings at their lead times, one quit, one new
    // launch of the same document, and the history's marks; never a crash or a restart of one. The
    // program runs under faketime with the host's clock set to 04:59:20 in Europe/Berlin; the steady
    // clock stays real.
    void scheduledRestart()
    {
        // Preloaded into the program itself (the faketime command would stand between it and its signals).
        QString faketime;
        // The library lies in a folder named after the architecture, so each folder below /usr/lib
        // is tried. Without it the test fails and does not skip, so a machine that lacks it cannot
        // pass unnoticed.
        for (const QString &arch : QDir("/usr/lib").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFile::exists("/usr/lib/" + arch + "/faketime/libfaketimeMT.so.1"))
                faketime = "/usr/lib/" + arch + "/faketime/libfaketimeMT.so.1";
        if (faketime.isEmpty())
            QFAIL("libfaketime is missing: install the Debian package faketime (scripts/install-deps.sh does)");
        Setup setup;
        ServerSettings s = Setup::settings();
        // Only time and action are set; the repeat keeps its default, which the program later
        // reports as "daily at 05:00".
        yrl::ScheduleTask restart;
        restart.time = QTime(5, 0);
        restart.action = yrl::ScheduleTask::Action::Restart;
        yrl::ScheduleTask greeting;
        greeting.repeat = yrl::ScheduleTask::Repeat::Weekdays;
        // Seven bits set, one per weekday, so this task too is due each day. It comes after the
        // restart and should be announced as the next task once the restart is done.
        greeting.weekdays = 0x7f;
        greeting.time = QTime(6, 30);
        greeting.action = yrl::ScheduleTask::Action::Say;
        greeting.argument = "Good morning";
        s.schedule = {restart, greeting};
        // The clock starts at 04:59:20, 40 s before the restart, so the warnings fall at 04:59:30,
        // 04:59:45 and 04:59:55. A lead time above 40 s would already have passed. The semicolon
        // in the last text is there to be replaced, since it separates commands on the server's
        // console.
        s.restartWarnings = "30s Restart in 30 seconds\n15s Restart in 15 seconds\n5s Restart now; hold on\n";
        QVERIFY(setup.writeDocument(s));
        const QString state = setup.dir.path() + "/state";
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game},
                        {"XDG_STATE_HOME=" + state, "TZ=Europe/Berlin", "LD_PRELOAD=" + faketime,
                         "FAKETIME=@2026-06-10 04:59:20", "FAKETIME_DONT_FAKE_MONOTONIC=1"});

        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Next scheduled task: restart the server at Wed 10 Jun 05:00"),
                                 kWaitMs);
        program.type("!schedule");
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("Wed 10 Jun 05:00  restart the server\n"), kWaitMs);
        QVERIFY2(program.out.contains("Wed 10 Jun 06:30  say: Good morning\n"), qPrintable(program.out));
        QVERIFY(program.out.contains("Warnings before a restart or quit: 30s, 15s, 5s."));

        // The schedule needs about 40 s by itself, and the quit and the new launch come on top,
        // hence the doubled bound.
        QTRY_VERIFY_WITH_TIMEOUT(setup.launches() == 2, 2 * kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Next scheduled task: say: Good morning at Wed 10 Jun 06:30"),
                                 kWaitMs);
        const QStringList sent = setup.recorded();
        QStringList restartLines;
        // Keeps the warnings, the quit and the launches in the order they were recorded. Comparing
        // the whole list then rules out a repeated warning, a second quit and an extra launch in
        // one step.
        for (const QString &line : sent)
            if (line.startsWith("say Restart") || line == "quit" || line.startsWith("argv: "))
                restartLines << line;
        const QString argv = QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1").arg(kPort);
        QCOMPARE(restartLines, QStringList({argv, "say Restart in 30 seconds", "say Restart in 15 seconds",
                                            "say Restart now, hold on", "quit", argv}));
        QVERIFY2(program.out.contains("Scheduled (daily at 05:00): restart the server"), qPrintable(program.out));
        QVERIFY(program.err.contains("The server has quit for its scheduled restart; launching it again."));
        // The planned quit ends the server just as a crash would end it. The program has to
        // remember that it asked for this end, or it would report a crash.
        QVERIFY(!program.err.contains("unexpectedly"));

        program.signal(SIGTERM);
        QCOMPARE(program.exitCode(), 0);
        // The run happened in June by its clock.
        Program history(setup, {"--history", setup.document, "--since", "365d"}, {"XDG_STATE_HOME=" + state});
        QCOMPARE(history.exitCode(), 0);
        QCOMPARE(int(history.out.count("* start: launched")), 2);
        QCOMPARE(int(history.out.count("* scheduled-restart: daily at 05:00")), 1);
        QCOMPARE(int(history.out.count("* end: scheduled restart")), 1);
        // A search for "* restart" does not hit "* scheduled-restart", because the star and blank
        // stand directly before the word. So this excludes marks of a restart after a crash and
        // allows the planned one.
        QVERIFY2(!history.out.contains("* crash") && !history.out.contains("* restart"), qPrintable(history.out));
    }

    // A document holding what this version cannot read (a newer version's task) is not written at a
    // ban: the banned address is named instead, and the document stays byte for byte.
    void writeBackKeepsWhatItCannotRead()
    {
        Setup setup;
        ServerSettings s = Setup::settings();
        yrl::ScheduleTask later;
        later.time = QTime(4, 0);
        later.action = yrl::ScheduleTask::Action::Restart;
        s.schedule = {later};
        // The XML comes from the normal writer and one value is then swapped, so everything else
        // in the document is valid. The check before the swap makes sure there is something to
        // replace; otherwise the test would run with an ordinary document.
        QByteArray xml = yrl::settingsDocumentXml(s);
        QVERIFY(xml.contains("<string>restart</string>"));
        xml.replace("<string>restart</string>", "<string>reboot-host</string>");
        {
            QFile f(setup.document);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        }
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game});
        // "!ban 1" needs a player table, which exists after the first status answer. The start
        // itself must go through with no more than a warning about the unusable value.
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Players: 3 player(s) and 1 bot(s)"), kPollWaitMs);
        QVERIFY(program.err.contains("Some values of the document could not be used"));
        program.type("!ban 1");
        QTRY_VERIFY_WITH_TIMEOUT(!setup.recorded().filter(" is BANNED from this server").isEmpty(), kWaitMs);
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(program.err.contains("holds values this version cannot use; it is left as it is, so they are not "
                                      "lost. Add this ban by hand: 192.0.2.10"),
                 qPrintable(program.err));
        // Writing the settings back would drop the task the program could not read. The comparison
        // of bytes is stricter than comparing settings, which would not show such a loss.
        QCOMPARE(fileText(setup.document).toUtf8(), xml);
    }

    // A ban is in the document the moment it is made: a run killed right after it (the OOM killer, a
    // stop that timed out) loses none, and the document keeps its owner, group and mode.
    void banIsKeptTheMomentItIsMade()
    {
        Setup setup;
        QVERIFY(setup.writeDocument());
        // 0640 differs from the 0600 that a document has when the normal writer creates it. The
        // check at the end therefore tells a kept mode from a newly created file's mode.
        QVERIFY(::chmod(QFile::encodeName(setup.document).constData(), 0640) == 0);
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game});
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Players: 3 player(s) and 1 bot(s)"), kPollWaitMs);
        program.type("!ban 1");
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("The ban of 192.0.2.10 was saved to \"" + setup.document + "\"."),
                                 kWaitMs);
        // Reads the file again on each call. The same list is expected before and after the kill,
        // so nothing may depend on a step that the program takes when it ends.
        const auto banList = [&] {
            return yrl::readSettingsDocumentFile(setup.document, ServerSettings::defaults()).settings.banList;
        };
        QCOMPARE(banList(), QStringList({"10.0.0.1", "192.0.2.10"}));
        // Killed with its server, as systemd ends a service's whole group.
        for (const qint64 child : childrenOf(program.process.processId()))
            ::kill(pid_t(child), SIGKILL);
        // The children were ended just before, while their parent still ran, since they are looked
        // up through it. SIGKILL leaves the program no chance to save anything now.
        program.process.kill();
        QVERIFY(program.process.waitForFinished(kWaitMs));
        QCOMPARE(banList(), QStringList({"10.0.0.1", "192.0.2.10"}));
        QCOMPARE(modeOf(setup.document), 0640u);
        // The pattern is that of a temporary file beside the document. QDir::Hidden is needed
        // because its name starts with a dot; without it the list would be empty whatever was left
        // behind.
        QCOMPARE(QDir(setup.dir.path()).entryList({".server.yrlmoh.tmp-*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // Each poll and the run's events go into the player history, which the history command prints for
    // people and for spreadsheets. A state folder that cannot be written costs one warning, not the run.
    void playerHistoryOfARun_data()
    {
        QTest::addColumn<bool>("stateWritable");
        QTest::newRow("history kept") << true;
        QTest::newRow("state folder cannot be written") << false;
    }

    void playerHistoryOfARun()
    {
        QFETCH(bool, stateWritable);
        Setup setup;
        QVERIFY(setup.writeDocument());
        // No folder can be created below /proc, not even by root. A folder with its write
        // permission removed would not stop a test run as root.
        const QString state = stateWritable ? setup.dir.path() + "/state" : QString("/proc/self/no-state-here");
        const QStringList environment{"XDG_STATE_HOME=" + state};
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game}, environment);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Players: 3 player(s) and 1 bot(s)"), kPollWaitMs);
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
        // The warning comes once and not at each poll, and the run still polls, quits and ends
        // with status 0.
        QCOMPARE(int(program.err.count("Warning: the player history is not kept")), stateWritable ? 0 : 1);

        Program csv(setup, {"--history", setup.document, "--csv", "--since", "1h"}, environment);
        if (!stateWritable) {
            QCOMPARE(csv.exitCode(), 1);
            QVERIFY(csv.err.contains("there is no player history yet"));
            return;
        }
        QCOMPARE(csv.exitCode(), 0);
        QVERIFY(csv.err.isEmpty());
        const QStringList rows = csv.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(rows.size() >= 2, qPrintable(csv.out));
        // A poll and an event share these seven columns. A poll reads ",2,1,map,1," with an empty
        // event at the end; an event leaves the four columns from humans to complete empty, hence
        // the five commas in front of "start: launched".
        QCOMPARE(rows.at(0), QString("time,utc_offset,humans,bots,map,complete,event"));
        QVERIFY2(!rows.filter(QRegularExpression(",2,1,dm/mohdm\\d,1,$")).isEmpty(), qPrintable(csv.out));
        QVERIFY2(!rows.filter(QRegularExpression(",,,,,start: launched$")).isEmpty(), qPrintable(csv.out));
        QCOMPARE(modeOf(state + "/yrlmoh/history.sqlite"), 0600u);

        Program text(setup, {"--history", setup.document}, environment);
        QCOMPARE(text.exitCode(), 0);
        // The positions are compared to prove the order start, poll, quit, end. A part that is
        // missing has position -1 and breaks the chain as well.
        const qsizetype start = text.out.indexOf("* start: launched");
        const qsizetype sample = text.out.indexOf(QRegularExpression(" +2 +1  dm/mohdm2\n"));
        const qsizetype quit = text.out.indexOf("* quit");
        const qsizetype end = text.out.indexOf("* end: quit");
        QVERIFY2(start >= 0 && start < sample && sample < quit && quit < end, qPrintable(text.out));
    }

    // The history command as documented: a span of two weeks lists every poll, a host is found whatever
    // its letter case, a local time that happens twice says its offset, hours in a half-hour zone say
    // they are hours of UTC, and a history on a read-only
    // file system (a backup) is read as it stands.
    void historyReportsAsDocumented()
    {
        Setup setup;
        const QString state = setup.dir.path() + "/state";
        // Stored in lower case, while the first queries below spell the host with capitals.
        const QString key = QStringLiteral("game.example.org:12203");
        // 02:30 local time twice on the night the clock goes back, in a zone given by its rule alone.
        const QString zone = QStringLiteral("TZ=CET-1CEST,M3.5.0,M10.5.0/3");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // 00:30 UTC is 02:30 in summer time (+02:00). The clocks go back at 01:00 UTC, so the poll
        // one hour later, 01:30 UTC, is 02:30 again in winter time (+01:00).
        const qint64 autumn = QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC).toMSecsSinceEpoch();
        {
            yrl::HistoryStore store(state + "/yrlmoh/history.sqlite");
            QVERIFY2(store.open(), qPrintable(store.problem()));
            QList<yrl::PollSample> samples;
            // The two recent polls serve the spans of two weeks, the two autumn ones the spans of
            // a year. 13 days lies inside "14d" with a day to spare.
            for (const qint64 t : {now - 13 * yrl::HistoryStore::kDayMs, now - yrl::HistoryStore::kHourMs, autumn,
                                   autumn + yrl::HistoryStore::kHourMs}) {
                yrl::PollSample sample;
                sample.timeMs = t;
                sample.humans = 4;
                sample.bots = 1;
                sample.map = QStringLiteral("dm/mohdm1");
                sample.complete = true;
                samples << sample;
            }
            // The store goes out of scope after this, so it is closed before a program opens the
            // same file.
            QVERIFY(store.add(key, samples, {}));
        }
        const QStringList environment{"XDG_STATE_HOME=" + state, zone};

        for (const QString &span : {QStringLiteral("14d"), QStringLiteral("2w")}) {
            Program twoWeeks(setup, {"--history", "GAME.Example.org:12203", "--since", span}, environment);
            QCOMPARE(twoWeeks.exitCode(), 0);
            // Longer spans are summed up by the hour. Two weeks must still list single polls, so
            // the map name appears once for each of the two recent samples.
            QVERIFY2(!twoWeeks.out.contains("by the hour"), qPrintable(twoWeeks.out));
            QCOMPARE(int(twoWeeks.out.count("dm/mohdm1")), 2);
        }

        Program year(setup, {"--history", key, "--since", "365d"}, environment);
        QCOMPARE(year.exitCode(), 0);
        // In the hourly view both autumn polls belong to a row that begins at 02:00 local time.
        // Without the offset the two rows would look like the same hour twice.
        QVERIFY2(year.out.contains("2026-10-25 02:00:00 +02:00") && year.out.contains("2026-10-25 02:00:00 +01:00"),
                 qPrintable(year.out));
        // Where the offset is not whole hours, the hourly rows say whose hours they are.
        Program india(setup, {"--history", key, "--since", "365d"}, {"XDG_STATE_HOME=" + state, "TZ=IST-5:30"});
        QCOMPARE(india.exitCode(), 0);
        // A TZ rule counts its offset westwards, so IST-5:30 means 5 h 30 min ahead of UTC. The
        // poll at 00:30 UTC belongs to the UTC hour that starts at 00:00, which is 05:30 there.
        QVERIFY2(india.out.contains(", by the hour (hours of UTC, which begin at :30 in this time zone)\n")
                     && india.out.contains("2026-10-25 05:30:00"),
                 qPrintable(india.out));

        // A bind mount needs root. On a CI machine a missing precondition is a failure and not a
        // skip, so the case cannot drop out of the automatic runs unseen.
        if (::geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("the read-only case needs root and unshare (util-linux)");
            QSKIP("the read-only case needs root and unshare (util-linux)");
        }
        // The history's folder as a read-only bind mount, in a mount namespace of the program's own.
        const QString makeReadOnly = "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\"";
        // Tries the mount alone first: it succeeds when the history file is visible with content
        // and a new file cannot be created. After "sh -c", the word "sh" becomes $0 and the folder
        // $1. This separates "cannot be tested here" from a failure of the program.
        QProcess probe;
        probe.start("unshare", {"-m", "sh", "-c",
                                makeReadOnly + " && test -s \"$1/history.sqlite\" && ! touch \"$1/.probe\" 2>/dev/null",
                                "sh", state + "/yrlmoh"});
        QVERIFY(probe.waitForFinished(kWaitMs));
        if (probe.exitCode() != 0) {
            // A chroot, say, where a bind mount of the folder does not show the folder's own files.
            QSKIP(qPrintable("no read-only bind mount of the history's folder can be made here: "
                             + QString::fromLocal8Bit(probe.readAllStandardError())));
        }
        // The wrapper for Program, which appends its own path and arguments. "shift" drops the
        // folder, so "$@" is exactly the program's command line, and exec lets the program replace
        // the shell and return its own exit status.
        const QStringList readOnly{"unshare",        "-m", "sh", "-c", makeReadOnly + " && shift && exec \"$@\"", "sh",
                                   state + "/yrlmoh"};
        Program backup(setup, {"--history", key, "--since", "14d"}, environment, {}, readOnly);
        QVERIFY2(backup.exitCode() == 0, qPrintable(backup.err));
        QCOMPARE(int(backup.out.count("dm/mohdm1")), 2);
    }

    // A server elsewhere, over its remote console: a bad password is refused up front; with the right
    // one, typed lines reach the server as remote commands, and !quit disconnects and leaves it running.
    void remoteConsoleSession()
    {
        Setup setup;
        // The document's join password is masked in a remote session too.
        ServerSettings document = Setup::settings();
        document.joinPassword = "Fri3nds-only";
        QVERIFY(setup.writeDocument(document));
        // Started by the test and not by the program, so it stands for a server on another host.
        // It gets the same roster and record as one the program would launch.
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STANDIN_ROSTER", setup.roster);
        env.insert("STANDIN_RECORD", setup.record);
        server.setProcessEnvironment(env);
        // One stream for both outputs, so the wait below finds the remote console line without
        // having to know where the server prints it.
        server.setProcessChannelMode(QProcess::MergedChannels);
        const auto stopServer = [&server] {
            server.kill();
            server.waitForFinished(kWaitMs);
        };
        const auto stopAtEnd = qScopeGuard(stopServer);
        // A free port; another test program may take it first, so a few are tried.
        QString address;
        for (int attempt = 0; attempt < 5 && address.isEmpty(); ++attempt) {
            const quint16 port = freeUdpPort();
            server.start(setup.game + "/vozar_lnxded",
                         {QString("+set net_port %1").arg(port), "+set rconPassword " + kPassword,
                          "+set g_password Fri3nds-only", "+set sv_hostname Elsewhere", "+map dm/mohdm1"});
            QVERIFY(server.waitForStarted(kWaitMs));
            QString serverOut;
            // Waits for either of the two messages. If the port was taken in the meantime, the
            // second one ends the wait at once, and the loop stops this server and tries another
            // port.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    serverOut += server.readAll();
                    return serverOut.contains("remote console on UDP") || serverOut.contains("no remote console");
                },
                kWaitMs));
            if (serverOut.contains("remote console on UDP"))
                address = QString("127.0.0.1:%1").arg(port);
            else
                stopServer();
        }
        QVERIFY(!address.isEmpty());

        const QString wrong = setup.dir.path() + "/wrong";
        const QString right = setup.dir.path() + "/right";
        // The password files end with a line break, as an editor would leave them, and the right
        // one has to work all the same. They are readable by their owner alone.
        for (const auto &[path, text] : {std::pair{wrong, QString("guess")}, std::pair{right, kPassword}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8() + "\n");
            f.close();
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        {
            Program refused(setup, {"--connect", address, "--rcon-password-file", wrong});
            // The refusal comes before a session starts and has the status of a setup problem.
            QCOMPARE(refused.exitCode(), 2);
            QVERIFY2(refused.err.contains("Bad rconpassword."), qPrintable(refused.err));
        }

        Program program(setup, {"--connect", address, "--rcon-password-file", right, setup.document});
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("Connected to " + address + "."), qPrintable(program.err), kWaitMs);
        QVERIFY(program.err.contains("answers: \"Elsewhere\" on dm/mohdm1 with 3 player(s)."));
        // The semicolon has to reach the server as a comma: on its console it would end the chat
        // and run "quit" as a command of its own. The record shows "say hello all, quit".
        program.type("hello all; quit");
        program.type("/rconPassword");
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("rcon: rconPassword"), kWaitMs);
        // Checked without waiting: this line was typed before /rconPassword, whose arrival has
        // just been seen.
        QVERIFY(setup.recorded().contains("rcon: say hello all, quit"));
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("\"rconPassword\" is:\"********\""), kWaitMs);
        // The join password is masked because the optional document tells the program what it is;
        // the rcon password is known from the password file.
        program.type("/g_password");
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("\"g_password\" is:\"********\""), kWaitMs);
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.err.contains("Disconnected."));
        QVERIFY(!program.out.contains(kPassword) && !program.err.contains(kPassword));
        QVERIFY(!program.out.contains("Fri3nds-only") && !program.err.contains("Fri3nds-only"));
        // In a remote session !quit means disconnect. The missing command in the record and the
        // process still running are checked separately, since a server could also end for another
        // reason.
        QVERIFY(!setup.recorded().contains("rcon: quit"));
        QCOMPARE(server.state(), QProcess::Running);
        // Nothing of ours was written into the server's game folder.
        QCOMPARE(setup.configFiles(), QStringList{});
    }

    // --status asks every server at once, with no password: one line each in the order given, or one
    // JSON document, and exit status 1 when any did not answer.
    void statusOfSeveralServers()
    {
        Setup setup;
        // QProcess cannot be copied, so the list holds shared pointers. The guard below is
        // declared after the list and therefore runs while the list still exists.
        QList<std::shared_ptr<QProcess>> servers;
        QStringList answering;
        const auto stopAll = qScopeGuard([&servers] {
            for (const auto &server : servers) {
                server->kill();
                server->waitForFinished(kWaitMs);
            }
        });
        // The first name contains the mark "^1", which has to appear unchanged in both the text
        // and the JSON answer.
        for (const QString &name : {QString("Objective^1 One"), QString("Team Two")}) {
            // A free port; another test program may take it first, so a few are tried.
            const qsizetype wanted = answering.size() + 1;
            for (int attempt = 0; attempt < 5 && answering.size() < wanted; ++attempt) {
                auto server = std::make_shared<QProcess>();
                const quint16 port = freeUdpPort();
                server->setProcessChannelMode(QProcess::MergedChannels);
                server->start(setup.game + "/vozar_lnxded",
                              {QString("+set net_port %1").arg(port), "+set sv_maxclients 16",
                               "+set sv_hostname " + name, "+map obj/obj_team1"});
                QVERIFY(server->waitForStarted(kWaitMs));
                QString said;
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        said += server->readAll();
                        return said.contains("remote console on UDP") || said.contains("no remote console");
                    },
                    kWaitMs));
                // Added before it is known whether the server got its port, so that the guard also
                // ends the ones that did not.
                servers << server;
                if (said.contains("remote console on UDP"))
                    answering << QString("127.0.0.1:%1").arg(port);
            }
        }
        QCOMPARE(answering.size(), 2);
        // One port that is bound and never answers, one where nothing listens.
        const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
        const auto closeSilent = qScopeGuard([silent] { ::close(silent); });
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof bound;
        // The port in the address is still 0, so the system picks a free one, and getsockname()
        // then tells which. The socket stays open until the end of the test, so nobody else can
        // take the port.
        QVERIFY(::bind(silent, reinterpret_cast<sockaddr *>(&bound), sizeof bound) == 0);
        QVERIFY(::getsockname(silent, reinterpret_cast<sockaddr *>(&bound), &length) == 0);
        const QString mute = QString("127.0.0.1:%1").arg(ntohs(bound.sin_port));
        const QString nobody = QString("127.0.0.1:%1").arg(freeUdpPort());

        Program text(setup, {"--status", answering[0], answering[1], mute, nobody});
        QCOMPARE(text.exitCode(), 1);
        const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY2(QRegularExpression(
                     "^127\\.0\\.0\\.1:\\d+ +\"Objective\\^1 One\" on obj/obj_team1, \\d+/16 players, \\d+ ms$")
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].startsWith(answering[1]) && lines[1].contains("\"Team Two\""), qPrintable(lines[1]));
        // The address column is padded to a common width, so the answer is taken as what follows
        // the last pair of blanks.
        QCOMPARE(lines[2].section("  ", -1).trimmed(), QString("No answer."));
        QCOMPARE(lines[3].section("  ", -1).trimmed(), QString("Nothing listens on that port."));

        // --json stands between two addresses to show that its place does not matter and that the
        // address after it still counts as a server.
        Program json(setup, {"--status", answering[0], "--json", mute});
        QCOMPARE(json.exitCode(), 1);
        const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8()).object().value("servers").toArray();
        QCOMPARE(entries.size(), 2);
        const QJsonObject first = entries[0].toObject();
        QCOMPARE(first.value("server").toString(), answering[0]);
        QCOMPARE(first.value("answered").toBool(), true);
        QCOMPARE(first.value("name").toString(), QString("Objective^1 One"));
        QCOMPARE(first.value("maxPlayers").toInt(), 16);
        // A server that does not answer keeps its entry, with "answered" false and the reason in
        // "problem", so the entries match the addresses that were asked.
        QCOMPARE(entries[1].toObject().value("answered").toBool(), false);
        QCOMPARE(entries[1].toObject().value("problem").toString(), QString("No answer."));

        // Status 0 needs an answer from each server, 1 means at least one was silent, and 2 is for
        // an address that cannot be used.
        Program allAnswer(setup, {"--status", answering[0], answering[1]});
        QCOMPARE(allAnswer.exitCode(), 0);
        Program bad(setup, {"--status", "no port here"});
        QCOMPARE(bad.exitCode(), 2);
        QVERIFY2(bad.err.contains("is no server: give HOST:PORT"), qPrintable(bad.err));
    }

    // The slow one, real time with the first status poll 30 s after the start: the configuration and
    // command line, standard input to the server, the player table, a ban written back into the
    // document, and the time-stamped log without the password.
    void runWithPollBanAndLog()
    {
        Setup setup;
        QVERIFY(setup.writeDocument());
        const QString log = setup.dir.path() + "/server.log";
        {
            // A log from before must be continued and not emptied; the first line is looked for
            // again at the end. The inner block closes the file before the program opens it.
            QFile earlier(log);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier run\n");
        }
        QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game, "--log", log});

        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("The server is running."), qPrintable(program.err), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(setup.recorded().value(0),
                                  QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1").arg(kPort), kWaitMs);
        // The path comes from the same function the program uses, so the test follows a change of
        // the naming. The mode matters because the file contains the rcon password.
        const QString cfg = yrl::serverConfigPath(setup.game, kPort);
        QCOMPARE(modeOf(cfg), 0600u);
        QVERIFY(fileText(cfg).contains("set sv_hostname \"Headless Test\"\n"));
        QVERIFY(fileText(cfg).contains("seta sv_maplist \"dm/mohdm2 dm/mohdm3\"\n"));

        program.type("hello all; quit");
        program.type("/rconPassword");
        program.type("!players");
        // Waits for the later of the two console lines. The chat was typed before it, so its
        // record can be checked at once, and a "quit" split off from the chat would be there by
        // now.
        QTRY_VERIFY_WITH_TIMEOUT(setup.recorded().contains("rconPassword"), kWaitMs);
        QVERIFY(setup.recorded().contains("say hello all, quit"));
        QVERIFY(!setup.recorded().contains("quit"));
        // !players was typed before the first poll, so there is no table yet, and the program says
        // so instead of printing an empty one.
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("No status answer yet"), kWaitMs);

        QTRY_VERIFY_WITH_TIMEOUT(program.saidErr("Players: 3 player(s) and 1 bot(s)"), kPollWaitMs);
        program.type("!players");
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("3 player(s) and 1 bot(s)\n"), kWaitMs);
        // This row fixes the meaning of "1" for the commands that follow: Sniper with the address
        // 192.0.2.10.
        QVERIFY(QRegularExpression("\n +1 +\\d+ +45 +10  Sniper +192\\.0\\.2\\.10\n").match(program.out).hasMatch());
        QVERIFY(QRegularExpression("\n +2 +\\d+ +bot +5  Bot_Sarge ").match(program.out).hasMatch());

        program.type("!ban 1");
        const auto banned = [&] {
            const QStringList lines = setup.recorded();
            return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
                return l.startsWith("say ---- Sniper ")
                       && l.endsWith(" is BANNED from this server by the admin and "
                                     "will be kicked within 30 seconds.");
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(banned(), kWaitMs);
        // Kicking the row twice: the second kick sends nothing, and the kick's mark, shown by
        // !players, never reaches the server.
        program.type("!kick 1");
        // The second kick has to be refused by the program itself, for the server would receive a
        // second command about a player it is already removing. The single "clientkick" in the
        // record proves it.
        program.type("!kick 1");
        program.type("!players");
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("The player in row 1 was already kicked; nothing was sent.\n"),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(program.saidOut("  ------- KICKED!"), kWaitMs);
        // The lines go out behind the answer; the one kick, then nothing more.
        QTRY_VERIFY_WITH_TIMEOUT(!setup.recorded().filter("clientkick").isEmpty(), kWaitMs);
        QCOMPARE(setup.recorded().filter("clientkick").size(), 1);
        QVERIFY(setup.recorded().filter("KICKED!").isEmpty());
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);

        const yrl::DocumentReadResult after = yrl::readSettingsDocumentFile(setup.document, ServerSettings::defaults());
        QCOMPARE(after.status, yrl::DocumentReadResult::Ok);
        QCOMPARE(after.settings.banList, QStringList({"10.0.0.1", "192.0.2.10"}));
        // Takes over the ban list, which has been checked, and compares the rest with the
        // baseline. Saving a ban must not alter another setting.
        ServerSettings expected = Setup::settings();
        expected.banList = after.settings.banList;
        QCOMPARE(after.settings, expected);
        QCOMPARE(modeOf(setup.document), 0600u);
        // The configuration with the password goes away when the run ends normally.
        QVERIFY(!QFile::exists(cfg));

        QVERIFY(program.out.contains("\"rconPassword\" is:\"********\""));
        QVERIFY(!program.out.contains(kPassword));
        QVERIFY(!program.err.contains(kPassword));
        const QString logText = fileText(log);
        QVERIFY(!logText.contains(kPassword));
        QCOMPARE(modeOf(log), 0600u);
        QStringList lines = logText.split(u'\n', Qt::SkipEmptyParts);
        // The old line comes first and has no time stamp, so it is taken off before the remaining
        // lines are checked for theirs.
        QCOMPARE(lines.takeFirst(), QString("earlier run"));
        QVERIFY(lines.size() > 10);
        const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
        for (const QString &line : std::as_const(lines))
            QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
        QVERIFY(logText.contains(QString(" execing yrlmoh-%1.cfg\n").arg(kPort)));
        // The server's error output, marked, in the log as on the terminal.
        QVERIFY(logText.contains(QString(" stderr: vozar_lnxded: remote console on UDP 127.0.0.1:%1\n").arg(kPort)));
        QVERIFY(logText.contains(" yrlmoh: BANNED: Sniper\n")); // without the name column's padding
    }

    // --- the runs' configuration files, the port, core dumps ---

    // Two runs from one game folder on two ports: each server reads its own configuration, name and
    // rcon password, though each stand-in reads its file only seconds after its start, when the other
    // run has long written its own.
    void twoRunsInOneFolder()
    {
        Setup setup;
        struct Run {
            QString name;
            QString password;
            quint16 port;
            QString document;
            QString record;
        };
        // The two ports must differ, since the configuration files are named after them and each
        // server needs its own socket.
        const quint16 firstPort = freeUdpPort();
        quint16 secondPort = freeUdpPort();
        while (secondPort == firstPort)
            secondPort = freeUdpPort();
        const QList<Run> runs{
            {"First Server", "First-Secret-11", firstPort, setup.dir.path() + "/first.yrlmoh",
             setup.dir.path() + "/first.txt"},
            {"Second Server", "Second-Secret-22", secondPort, setup.dir.path() + "/second.yrlmoh",
             setup.dir.path() + "/second.txt"},
        };
        for (const Run &run : runs) {
            ServerSettings s = Setup::settings();
            s.serverName = run.name;
            s.setRconPass = run.password;
            s.netPortLabel = QString::number(run.port);
            QVERIFY(yrl::writeSettingsDocument(run.document, s));
        }
        // The second run starts once the first one's server waits to read its file.
        std::vector<std::unique_ptr<Program>> programs;
        for (const Run &run : runs) {
            // Each run gets its own record, which overrides the one from Setup. Otherwise the
            // lines of both servers would mix, and the check for foreign values below could not
            // work.
            programs.push_back(
                std::make_unique<Program>(setup, QStringList{"--headless", run.document, "--game-folder", setup.game},
                                          QStringList{"STANDIN_RECORD=" + run.record, "STANDIN_EXEC_DELAY_MS=5000"}));
            QTRY_VERIFY_WITH_TIMEOUT(fileText(run.record).startsWith("argv: "), kWaitMs);
        }
        for (qsizetype i = 0; i < runs.size(); ++i) {
            const Run &run = runs.at(i);
            // With two runs, 1 - i is the other one: 0 gives 1 and 1 gives 0. Each record must
            // hold its own name and password and neither value of the other run.
            const Run &other = runs.at(1 - i);
            QTRY_VERIFY_WITH_TIMEOUT(fileText(run.record).contains("set sv_hostname"), kWaitMs);
            const QString record = fileText(run.record);
            QVERIFY2(record.contains(QString("set sv_hostname \"%1\"\n").arg(run.name)), qPrintable(record));
            QVERIFY2(record.contains(QString("set rconPassword \"%1\"\n").arg(run.password)), qPrintable(record));
            QVERIFY2(!record.contains(other.name) && !record.contains(other.password), qPrintable(record));
            QVERIFY2(record.startsWith(QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1\n").arg(run.port)),
                     qPrintable(record));
        }
        for (const auto &program : programs) {
            program->type("!quit");
            QCOMPARE(program->exitCode(), 0);
        }
        QCOMPARE(setup.configFiles(), QStringList{});
    }

    // A server that holds the document's port (one that outlived its run) is named, and nothing starts.
    void portInUseIsNamed()
    {
        Setup setup;
        const quint16 port = freeUdpPort();
        ServerSettings s = Setup::settings();
        s.netPortLabel = QString::number(port);
        QVERIFY(setup.writeDocument(s));
        QProcess server;
        server.setWorkingDirectory(setup.game);
        // Started without STANDIN_RECORD, so this server does not count as a launch, and the 0
        // expected below is about the program alone.
        server.start(setup.game + "/vozar_lnxded", {QString("+set net_port %1").arg(port)});
        QByteArray serverSaid;
        // Each attempt reads only what is new, so the text is collected in serverSaid. The test
        // has to wait for this message, because before it the port may still be free.
        QTRY_VERIFY_WITH_TIMEOUT((serverSaid += server.readAllStandardError()).contains("remote console on UDP"),
                                 kWaitMs);

        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game});
        QCOMPARE(program.exitCode(), 1);
        const QString expected = QString("yrlmoh: Cannot launch the server: UDP port %1 is in use by process %2 "
                                         "(vozar_lnxded). A server of an earlier run may still be running; end "
                                         "it first.\n")
                                     .arg(port)
                                     .arg(server.processId());
        QVERIFY2(program.err.contains(expected), qPrintable(program.err));
        QCOMPARE(setup.launches(), 0);
        QCOMPARE(setup.configFiles(), QStringList{});
        // The program names the process that holds the port but must not end it. The test does
        // that itself through the server's standard input.
        QCOMPARE(server.state(), QProcess::Running);
        server.write("quit\n");
        QVERIFY(server.waitForFinished(kWaitMs));
    }

    // A run killed outright leaves its file, rcon password and all, and a server that goes on without
    // its supervisor. The next start in the folder removes the file and names the server.
    void killedRunIsCleanedUpByTheNextStart()
    {
        Setup setup;
        const quint16 port = freeUdpPort();
        ServerSettings s = Setup::settings();
        s.netPortLabel = QString::number(port);
        QVERIFY(setup.writeDocument(s));
        // The stand-in stops writing to its console, so the killed supervisor's pipe does not end it.
        auto killed =
            std::make_unique<Program>(setup, QStringList{"--headless", setup.document, "--game-folder", setup.game},
                                      QStringList{"STANDIN_CLOSE_OUTPUT_AFTER=0"});
        qint64 server = 0;
        // The server outlives its supervisor by design: it is ended here however the test ends.
        const auto endServer = qScopeGuard([&] {
            if (killed && killed->process.state() != QProcess::NotRunning)
                for (const qint64 child : childrenOf(killed->process.processId()))
                    ::kill(pid_t(child), SIGKILL);
            if (server > 0)
                ::kill(pid_t(server), SIGKILL);
        });
        // The password in the record shows that the server has read its configuration. A kill
        // before that could leave a server without settings and would test something else.
        QTRY_VERIFY_WITH_TIMEOUT(fileText(setup.record).contains(kPassword), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(killed->process.processId()).size(), 1, kWaitMs);
        // Noted while the supervisor lives. Once it is dead the server has another parent and can
        // no longer be found through it.
        server = childrenOf(killed->process.processId()).first();
        killed->signal(SIGKILL);
        QCOMPARE(killed->exitCode(), -1);
        // The guard above checks this pointer, so after the reset it relies on the noted process
        // id alone.
        killed.reset();
        const QStringList left = setup.configFiles();
        QCOMPARE(left.size(), 1);
        QVERIFY(fileText(setup.game + "/main/" + left.first()).contains(kPassword));
        // Signal 0 is not delivered and merely asks whether the process exists. The rest of the
        // test needs a server that has survived its supervisor.
        QCOMPARE(::kill(pid_t(server), 0), 0);

        Program next(setup, {"--headless", setup.document, "--game-folder", setup.game});
        // The leftover file is removed even though this start fails because of the occupied port.
        // So the cleanup must not depend on a successful launch.
        QCOMPARE(next.exitCode(), 1);
        QVERIFY2(next.err.contains(QString("Removed main/yrlmoh-%1.cfg, left behind by a run that did not end "
                                           "normally.")
                                       .arg(port)),
                 qPrintable(next.err));
        QVERIFY2(
            next.err.contains(QString("UDP port %1 is in use by process %2 (vozar_lnxded).").arg(port).arg(server)),
            qPrintable(next.err));
        QCOMPARE(setup.configFiles(), QStringList{});
        // The one launch is that of the killed run; the second start must not have added another.
        QCOMPARE(setup.launches(), 1);
    }

    // The program and the server it starts write no core dump, which would hold the rcon password.
    void noCoreDumps()
    {
        // As many core dumps as this test may allow, so the program has a limit to lower.
        rlimit own{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &own), 0);
        // Raises the soft limit to the hard one, which needs no privilege. Children inherit the
        // limit, so without this step a limit of 0 set by the environment could make the test pass
        // by itself.
        own.rlim_cur = own.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_CORE, &own), 0);
        Setup setup;
        ServerSettings s = Setup::settings();
        s.netPortLabel = QString::number(freeUdpPort());
        QVERIFY(setup.writeDocument(s));
        Program program(setup, {"--headless", setup.document, "--game-folder", setup.game});
        QTRY_VERIFY2_WITH_TIMEOUT(program.saidErr("The server is running."), qPrintable(program.err), kWaitMs);
        const qint64 pid = program.process.processId();
        QTRY_COMPARE_WITH_TIMEOUT(childrenOf(pid).size(), 1, kWaitMs);
        // Soft and hard limit are both 0. With the hard limit lowered as well, an unprivileged
        // process cannot raise the soft one again.
        QCOMPARE(coreLimitOf(pid), QString("0 0"));
        // The server inherits its limits from the program, so the program has to lower its own
        // before it starts the server.
        QCOMPARE(coreLimitOf(childrenOf(pid).first()), QString("0 0"));
        program.type("!quit");
        QCOMPARE(program.exitCode(), 0);
    }
};

// Creates a QCoreApplication, so the test itself needs no display. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
