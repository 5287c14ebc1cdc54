// The run engine against the stand-in dedicated server, in real time: the process and its pipes, the
// console reader, and one whole run through the supervisor.

#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "run/consolereader.h"
#include "standinswitches.h"
#include "staterecorder.h"
#include "run/serverprocess.h"
#include "run/serverrun.h"
#include "run/steadyrunclock.h"
#include "run/supervisor.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

using namespace yrl;

namespace {

const QString kStandin = QStringLiteral(YRL_BIN_DIR "/vozar_lnxded");
// Upper bound only, far beyond what a loaded machine needs; every wait ends on its condition.
constexpr int kWaitMs = 30000;

// A game folder with the server (a link to the stand-in) and its configuration file.
struct GameFolder {
    QTemporaryDir dir;
    QString record;

    GameFolder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("main"));
        QFile::link(kStandin, Supervisor::executablePath(dir.path()));
        QFile config(serverConfigPath(dir.path(), 12203));
        if (config.open(QIODevice::WriteOnly))
            config.write("set sv_hostname Engine test\nmap dm/mohdm1\n");
        record = dir.filePath(QStringLiteral("record.txt"));
    }
    QString path() const { return dir.path(); }

    QStringList recorded() const
    {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

} // namespace

class TestServerProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandBytes_data();
    void commandBytes();
    void startsWithTheServerCommandLine_data();
    void startsWithTheServerCommandLine();
    void writesLinesAndReadsTheConsole();
    void writingToAServerThatHasGoneIsHarmless();
    void startFailureGivesTheReason_data();
    void startFailureGivesTheReason();
    void rosterNameCannotInjectACommand();
    void wholeRunEndsAfterQuit();
    void errorOutputReachesTheConsole();
    void errorLinesStandApart_data();
    void errorLinesStandApart();
    void leavingTheProgramEndsAServerThatIgnoresQuit();
};

void TestServerProcess::initTestCase()
{
    QVERIFY2(QFileInfo(kStandin).isExecutable(), qPrintable(kStandin + " has not been built"));
}

void TestServerProcess::commandBytes_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("plain") << "status" << QByteArray("status\n");
    QTest::newRow("empty line") << "" << QByteArray("\n");
    QTest::newRow("non-ASCII") << QStringLiteral("say Gr\u00fc\u00dfe \u20ac") << QByteArray("say Gr??e ?\n");
    // A line break inside a command would make the server run a second command.
    QTest::newRow("line breaks") << "say a\nquit\r" << QByteArray("say a?quit?\n");
    QTest::newRow("too long for one pipe write")
        << QString(PIPE_BUF + 10, u'x') << QByteArray(PIPE_BUF - 1, 'x') + '\n';
}

void TestServerProcess::commandBytes()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ServerProcess::commandBytes(line), bytes);
}

void TestServerProcess::startsWithTheServerCommandLine_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("argv");
    QTest::newRow("LAN server") << false << "argv: +exec yrlmoh-12203.cfg|+set net_port 12203";
    QTest::newRow("online server") << true << "argv: +exec yrlmoh-12203.cfg|+set net_port 12203|+set dedicated 2";
}

void TestServerProcess::startsWithTheServerCommandLine()
{
    QFETCH(bool, online);
    QFETCH(QString, argv);

    GameFolder folder;
    StandinSwitches env;
    env.set("STANDIN_RECORD", QFile::encodeName(folder.record));
    ServerProcess process(Supervisor::executablePath(folder.path()), Supervisor::serverArguments(12203, online),
                          folder.path());
    QVERIFY2(process.start(), qPrintable(process.errorText()));
    // The configuration is found as main/yrlmoh-12203.cfg: the server runs in the game folder.
    QTRY_VERIFY_WITH_TIMEOUT(folder.recorded().contains(QStringLiteral("set sv_hostname Engine test")), kWaitMs);
    QCOMPARE(folder.recorded().first(), argv);

    process.writeLine(QStringLiteral("quit"));
    QTRY_VERIFY_WITH_TIMEOUT(!process.isRunning(), kWaitMs);
}

void TestServerProcess::writesLinesAndReadsTheConsole()
{
    GameFolder folder;
    ServerProcess process(Supervisor::executablePath(folder.path()), Supervisor::serverArguments(12203, false),
                          folder.path());
    ConsoleReader reader(process.readFd());
    QByteArray console;
    connect(&reader, &ConsoleReader::gotData, this, [&](const QByteArray &chunk) { console += chunk; });
    QSignalSpy finished(&reader, &ConsoleReader::finished);
    QVERIFY(process.start());
    QVERIFY(process.isRunning());

    process.writeLine(QStringLiteral("say hello there"));
    QTRY_VERIFY_WITH_TIMEOUT(console.contains("console: hello there\n"), kWaitMs);

    process.writeLine(QStringLiteral("quit"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!process.isRunning(), kWaitMs);
    QVERIFY(reader.atEnd());
}

void TestServerProcess::writingToAServerThatHasGoneIsHarmless()
{
    // The default action of SIGPIPE ends the program: the engine has to set it aside itself.
    std::signal(SIGPIPE, SIG_DFL);
    GameFolder folder;
    StandinSwitches env;
    env.set("STANDIN_EXIT_AT_ONCE", "1");
    ServerProcess process(Supervisor::executablePath(folder.path()), Supervisor::serverArguments(12203, false),
                          folder.path());
    QVERIFY(process.start());
    QTRY_VERIFY_WITH_TIMEOUT(!process.isRunning(), kWaitMs);

    for (int i = 0; i < 3; ++i)
        process.writeLine(QStringLiteral("status"));
    QVERIFY(!process.isRunning()); // and this program is still here
}

void TestServerProcess::startFailureGivesTheReason_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "vozar_lnxded" << QByteArray() << 0 << "does not exist";
    QTest::newRow("not executable") << "vozar_lnxded" << QByteArray("#!/bin/sh\n") << 0644
                                    << "is not an executable file";
    QTest::newRow("a folder") << "vozar_lnxded/" << QByteArray() << 0755 << "is not an executable file";
    QTest::newRow("not a program") << "vozar_lnxded"
                                   << QByteArray("\x7f"
                                                 "ELF garbage")
                                   << 0755 << QString::fromLocal8Bit(std::strerror(ENOEXEC));
}

void TestServerProcess::startFailureGivesTheReason()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString program = Supervisor::executablePath(dir.path());
    if (fileName.endsWith(u'/')) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("vozar_lnxded")));
    } else if (!content.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(program).constData(), static_cast<mode_t>(mode)), 0);
    }

    ServerProcess process(program, Supervisor::serverArguments(12203, false), dir.path());
    ConsoleReader reader(process.readFd());
    QSignalSpy finished(&reader, &ConsoleReader::finished);
    QVERIFY(!process.start());
    QVERIFY(!process.isRunning());
    QVERIFY2(process.errorText().contains(reason), qPrintable(process.errorText()));
    QVERIFY(process.errorText().contains(program));
    // Nobody will ever write to the output pipe: the reader sees its end at once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWaitMs);
    process.writeLine(QStringLiteral("status")); // dropped, no harm
}

// A player's name reaches the console inside a leader line; the ';' in it must not end the "say" and
// start a command of the player's choosing.
void TestServerProcess::rosterNameCannotInjectACommand()
{
    GameFolder folder;
    const QString roster = folder.dir.filePath(QStringLiteral("roster.txt"));
    QFile rosterFile(roster);
    QVERIFY(rosterFile.open(QIODevice::WriteOnly));
    rosterFile.write("Evil;quit\t10.0.0.5:12203\t10\t50\nGood\t10.0.0.6:12203\t5\t40\n");
    rosterFile.close();
    StandinSwitches env;
    env.set("STANDIN_ROSTER", QFile::encodeName(roster));
    env.set("STANDIN_RECORD", QFile::encodeName(folder.record));

    ServerRun run(std::make_shared<SteadyRunClock>());
    auto process = std::make_shared<ServerProcess>(Supervisor::executablePath(folder.path()),
                                                   Supervisor::serverArguments(12203, false), folder.path());
    run.setProcess(process);
    ConsoleReader reader(process->readFd());
    connect(&reader, &ConsoleReader::gotData, this, [&](const QByteArray &chunk) { run.appendConsoleChunk(chunk); });
    QVERIFY(process->start());

    // A poll reads only the answer that comes in while it waits, as on the supervision thread, with
    // this thread reading the console meanwhile. One that comes late shows nothing: poll again.
    const auto pollWhileReading = [&run] {
        std::atomic<bool> done{false};
        std::thread poller([&] {
            run.pollServer();
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        poller.join();
        return run.playerCount() == 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pollWhileReading(), kWaitMs);
    run.sendLeaderMessages();

    // The echo of one more line shows the server has run everything before it and is still there.
    // (Counting status answers would not do: the poll's own answer may still be on its way.)
    run.talkToServer(QStringLiteral("say after-the-leader-lines"));
    QTRY_VERIFY_WITH_TIMEOUT(run.consoleText().contains(QStringLiteral("console: after-the-leader-lines\n")), kWaitMs);
    QVERIFY(process->isRunning());

    const QStringList recorded = folder.recorded();
    QVERIFY(!recorded.contains(QStringLiteral("quit")));
    bool announced = false;
    for (const QString &line : recorded) {
        QVERIFY2(!line.trimmed().startsWith(QStringLiteral("quit")), qPrintable(line));
        announced = announced || line.startsWith(QStringLiteral("say ---- Evil,quit"));
    }
    QVERIFY(announced);
    process->writeLine(QStringLiteral("quit"));
    QTRY_VERIFY_WITH_TIMEOUT(!process->isRunning(), kWaitMs);
}

// Launch through the supervisor, a chat line, the quit request: the loop sends "quit" until the
// server has gone, then the end of the run cleans up.
void TestServerProcess::wholeRunEndsAfterQuit()
{
    GameFolder folder;
    StandinSwitches env;
    env.set("STANDIN_RECORD", QFile::encodeName(folder.record));
    StateRecorder host;
    Supervisor supervisor(&host);
    // Emitted on the supervision thread; counted on this one.
    int finished = 0;
    connect(&supervisor, &Supervisor::runFinished, this, [&finished] { ++finished; });

    LaunchParameters parameters;
    parameters.gameFolder = folder.path();
    parameters.netPort = 12204;
    parameters.servMessText = QStringLiteral("Welcome\n");
    parameters.productHost = QStringLiteral("yrl.example");
    const QString configPath = serverConfigPath(folder.path(), 12204);
    QString error;
    parameters.configFile = RunConfigFile::claim(folder.path(), 12204, &error);
    QVERIFY2(parameters.configFile, qPrintable(error));
    QVERIFY(parameters.configFile->write(QStringLiteral("set sv_hostname Whole run\nmap dm/mohdm1\n"), &error));
    QVERIFY(supervisor.prepareRun(QStringLiteral("banner\n")));
    QVERIFY(supervisor.launch(parameters));
    // From here on only the run holds the file, as after a front end's launch.
    parameters.configFile.reset();
    QVERIFY(supervisor.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(supervisor.gameIsRunning(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(folder.recorded().contains(QStringLiteral("set sv_hostname Whole run")), kWaitMs);
    QVERIFY(QFile::exists(configPath));
    QVERIFY2(!RunConfigFile::claim(folder.path(), 12204, &error), "a second run on the port was let in");

    supervisor.rconCommand(QStringLiteral("hello all"));
    QTRY_VERIFY_WITH_TIMEOUT(supervisor.run()->consoleText().contains(QStringLiteral("console: hello all")), kWaitMs);
    supervisor.requestQuit();
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, kWaitMs);

    QVERIFY(!supervisor.isBusy());
    QVERIFY(!supervisor.gameIsRunning());
    const QStringList recorded = folder.recorded();
    QVERIFY(recorded.contains(QStringLiteral("say hello all")));
    const qsizetype quitting = recorded.indexOf(QStringLiteral("say ---- The admin is quitting the server..."));
    QVERIFY(quitting > 0);
    QCOMPARE(recorded.indexOf(QStringLiteral("quit")), quitting + 1);
    // The end of the run removed the file and released its lock.
    QVERIFY(!QFile::exists(configPath));
    QVERIFY2(RunConfigFile::claim(folder.path(), 12204, &error), qPrintable(error));
    QVERIFY(supervisor.run()->consoleText().startsWith(QStringLiteral("banner\n")));
    QVERIFY(supervisor.run()->consoleText().endsWith(QStringLiteral("\nPlease wait, server is going down...\n")));
    const QStringList events = host.events();
    const qsizetype running = events.indexOf(QStringLiteral("launchStatus:running:The server is running."));
    QVERIFY(running >= 0);
    // Ended as asked: no alarm.
    QVERIFY(running < events.indexOf(QStringLiteral("launchStatus:ended:The server is not running.")));
    QCOMPARE(events.last(), QStringLiteral("phase:ended"));
}

// What the server writes to its standard error (here: its port is taken) is in the console, each line
// on a line of its own and marked as error output, and none of it is lost when the server ends.
void TestServerProcess::errorOutputReachesTheConsole()
{
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QCOMPARE(::bind(taken, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    QCOMPARE(::getsockname(taken, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    GameFolder folder;
    StandinSwitches env;
    env.set("STANDIN_EXIT_AFTER", "2");
    StateRecorder host;
    Supervisor supervisor(&host);
    int finished = 0;
    connect(&supervisor, &Supervisor::runFinished, this, [&finished] { ++finished; });
    LaunchParameters parameters;
    parameters.gameFolder = folder.path();
    parameters.netPort = port;
    QVERIFY(supervisor.prepareRun(QStringLiteral("banner\n")));
    QVERIFY(supervisor.launch(parameters));
    QTRY_COMPARE_WITH_TIMEOUT(finished, 1, kWaitMs);
    ::close(taken);

    const QString console = supervisor.run()->consoleText();
    const QString expected =
        QStringLiteral("\nstderr: vozar_lnxded: couldn't listen on UDP 127.0.0.1:%1: Address already "
                       "in use; no remote console\n")
            .arg(port);
    QVERIFY2(console.contains(expected), qPrintable(console));
}

// Pieces of output as they come in: "o:" on standard output, "e:" on standard error, "end" for the
// error stream's end.
void TestServerProcess::errorLinesStandApart_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("console");
    QTest::newRow("whole lines") << QStringList{"o:map: dm/mohdm1\n", "e:bad 1\nbad 2\n"}
                                 << "map: dm/mohdm1\nstderr: bad 1\nstderr: bad 2\n";
    QTest::newRow("a line in two pieces")
        << QStringList{"e:couldn't list", "o:a\n", "e:en\n"} << "a\nstderr: couldn't listen\n";
    QTest::newRow("standard output in the middle of a line")
        << QStringList{"o:Loading ", "e:oops\n", "o:map\n"} << "Loading \nstderr: oops\nmap\n";
    QTest::newRow("last line without its end")
        << QStringList{"e:Segmentation fault", "end"} << "stderr: Segmentation fault\n";
}

void TestServerProcess::errorLinesStandApart()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, console);
    ServerRun run(std::make_shared<SteadyRunClock>());
    run.resetConsole(QString());
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("end"))
            run.flushErrorOutput();
        else if (piece.startsWith(QLatin1String("o:")))
            run.appendConsoleChunk(piece.mid(2).toLatin1());
        else
            run.appendErrorChunk(piece.mid(2).toLatin1());
    }
    QCOMPARE(run.consoleText(), console);
}

void TestServerProcess::leavingTheProgramEndsAServerThatIgnoresQuit()
{
    GameFolder folder;
    StandinSwitches env;
    env.set("STANDIN_IGNORE_QUIT", "1");
    auto supervisor = std::make_unique<Supervisor>(nullptr);
    LaunchParameters parameters;
    parameters.gameFolder = folder.path();
    parameters.netPort = 12206;
    QVERIFY(supervisor->launch(parameters));
    QTRY_VERIFY_WITH_TIMEOUT(supervisor->gameIsRunning(), kWaitMs);
    const auto process = std::dynamic_pointer_cast<ServerProcess>(supervisor->run()->process());
    QVERIFY(process);
    const pid_t pid = process->pid();

    supervisor->requestQuit();
    supervisor.reset();
    // Ended and reaped: no such process any more.
    QCOMPARE(::kill(pid, 0), -1);
    QCOMPARE(errno, ESRCH);
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_serverprocess.moc"
