// Drives the built stand-in server through its pipes, as the launcher does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr int kWait = 10000; // generous: the machine is shared; never a statement about speed

const QString kProgram = QStringLiteral(YRL_BIN_DIR "/vozar_lnxded");

// Client 0 a human, 1 a bot, 2 a human whose name carries the characters the console treats specially.
const QByteArray kRoster = "Kessler\t192.0.2.15:12203\t7\t48\n"
                           "Bot_Sarge\tbot\t3\t0\n"
                           "Bad;Name:\"x\t198.51.100.7:27960\t-2\t112\n";

// One run of the stand-in in a game folder of its own, its output gathered as whole lines.
class StandinRun {
public:
    explicit StandinRun(const QMap<QString, QString> &environment = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &key : env.keys()) {
            if (key.startsWith(QLatin1String("STANDIN_")))
                env.remove(key);
        }
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(game.path());
        process.setProgram(kProgram);
        QDir(game.path()).mkpath(QStringLiteral("main"));
    }
    ~StandinRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWait);
        }
    }

    QString path(const QString &name) const { return game.filePath(name); }
    bool write(const QString &name, const QByteArray &text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    bool start(const QStringList &args = {})
    {
        process.setArguments(args);
        process.start();
        return process.waitForStarted(kWait);
    }
    void send(const QByteArray &bytes) { process.write(bytes); }
    void sendLine(const QByteArray &line) { process.write(line + '\n'); }

    // Reads until `done` holds, the output ends or the wait runs out.
    bool waitUntil(const std::function<bool()> &done)
    {
        QDeadlineTimer deadline(kWait);
        for (;;) {
            take();
            if (done())
                return true;
            if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
                return false;
            process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
        }
    }

    // Waits for a whole line equal to `line`; lines up to it are used up.
    bool waitForLine(const QByteArray &line)
    {
        return waitUntil([&] {
            const qsizetype at = lines.indexOf(line, next);
            if (at >= 0)
                next = at + 1;
            return at >= 0;
        });
    }

    // A say round trip: every line sent before it has been run once its echo is back.
    bool sync()
    {
        sendLine("say sync-marker");
        return waitForLine("console: sync-marker");
    }

    // The answer to "status": the line "Server is not running.", or the block from its "map: " line
    // to the empty line that ends it, both included. Empty when no whole answer came.
    QList<QByteArray> status()
    {
        sendLine("status");
        QList<QByteArray> answer;
        waitUntil([&] {
            for (qsizetype i = next; i < lines.size(); ++i) {
                if (lines[i] == "Server is not running.") {
                    answer = {lines[i]};
                    next = i + 1;
                    return true;
                }
                if (lines[i].startsWith("map: ")) {
                    const qsizetype end = lines.indexOf(QByteArray(), i);
                    if (end < 0)
                        return false;
                    answer = lines.mid(i, end - i + 1);
                    next = end + 1;
                    return true;
                }
            }
            return false;
        });
        return answer;
    }

    bool quit()
    {
        sendLine("quit");
        return process.waitForFinished(kWait) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QTemporaryDir game;
    QProcess process;
    QByteArray bytes;        // everything read so far
    QList<QByteArray> lines; // complete lines, without their line ends
    qsizetype next = 0;

private:
    void take()
    {
        const QByteArray chunk = process.readAllStandardOutput();
        bytes += chunk;
        partial += chunk;
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << partial.left(end);
            partial.remove(0, end + 1);
        }
    }
    QByteArray partial;
};

// Bytes waiting in the server's standard input that it has not read yet; -1 when that cannot be told.
int unreadInput(const QProcess &process)
{
    const QByteArray input = "/proc/" + QByteArray::number(process.processId()) + "/fd/0";
    const int fd = ::open(input.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int count = -1;
    if (::ioctl(fd, FIONREAD, &count) != 0)
        count = -1;
    ::close(fd);
    return count;
}

QList<QByteArray> fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> result = file.readAll().split('\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// The client lines of a status block: between the two title lines and the closing empty line.
QList<QByteArray> clientLines(const QList<QByteArray> &block)
{
    return block.size() >= 4 ? block.mid(3, block.size() - 4) : QList<QByteArray>();
}

int botCount(const QList<QByteArray> &block)
{
    int bots = 0;
    for (const QByteArray &line : clientLines(block))
        bots += line.size() == 72 && line.mid(57, 3) == "bot";
    return bots;
}

} // namespace

class TestStandinServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void statusAnswer_data();
    void statusAnswer();
    void notRunningUntilMapLoads_data();
    void notRunningUntilMapLoads();
    void execFromGameFolder_data();
    void execFromGameFolder();
    void commandSplitting_data();
    void commandSplitting();
    void clientKick_data();
    void clientKick();
    void joinAfterKick_data();
    void joinAfterKick();
    void shortStatus_data();
    void shortStatus();
    void botMinPlayers_data();
    void botMinPlayers();
    void faultSwitches_data();
    void faultSwitches();
};

void TestStandinServer::initTestCase()
{
    QVERIFY2(QFileInfo(kProgram).isExecutable(),
             qPrintable(kProgram + QLatin1String(" is missing: build standin_server")));
}

void TestStandinServer::statusAnswer_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("front");   // number, score, ping and name: characters 0 to 30
    QTest::addColumn<QByteArray>("address"); // the address column: characters 39 to 59

    QTest::newRow("human with IP:port") << 0 << QByteArray("  0     7   48 Kessler         ")
                                        << QByteArray("     192.0.2.15:12203");
    QTest::newRow("bot") << 1 << QByteArray("  1     3    0 Bot_Sarge       ") << QByteArray("                  bot");
    QTest::newRow("name with ; : and quote, negative score")
        << 2 << QByteArray("  2    -2  112 Bad;Name:\"x     ") << QByteArray("   198.51.100.7:27960");
}

void TestStandinServer::statusAnswer()
{
    QFETCH(int, row);
    QFETCH(QByteArray, front);
    QFETCH(QByteArray, address);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    const QList<QByteArray> block = server.status();
    QCOMPARE(block.size(), 7);
    QCOMPARE(block.first(), QByteArray("map: dm/mohdm1"));
    QVERIFY(block[1].size() > 30);
    QVERIFY(block[2].size() > 30);
    QVERIFY(block.last().isEmpty());

    const QByteArray line = clientLines(block).value(row);
    QCOMPARE(line.size(), 72);
    QCOMPARE(line.left(31), front);
    QCOMPARE(line.mid(39, 21), address);
    QCOMPARE(line.mid(57, 3) == "bot", address.trimmed() == "bot");
    // A roster given by a test stays still, so two answers agree.
    QCOMPARE(server.status(), block);
    QVERIFY(server.quit());
}

void TestStandinServer::notRunningUntilMapLoads_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("no map yet") << QByteArray() << QByteArray("Server is not running.");
    QTest::newRow("empty map name") << QByteArray("map \"\"") << QByteArray("Server is not running.");
    QTest::newRow("map loaded") << QByteArray("map dm/mohdm2") << QByteArray("map: dm/mohdm2");
}

void TestStandinServer::notRunningUntilMapLoads()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, answer);

    StandinRun server;
    QVERIFY(server.start());
    if (!before.isEmpty())
        server.sendLine(before);
    const QList<QByteArray> block = server.status();
    QVERIFY(!block.isEmpty());
    QCOMPARE(block.first(), answer);
    QVERIFY(server.quit());
}

void TestStandinServer::execFromGameFolder_data()
{
    QTest::addColumn<QString>("file");      // where the script is written, relative to the game folder
    QTest::addColumn<QString>("execName");  // what the command line names
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("answer"); // first line of the status answer
    QTest::addColumn<QByteArray>("hostname");

    QTest::newRow("config in main") << QStringLiteral("main/yrlmoh.cfg") << QStringLiteral("yrlmoh.cfg")
                                    << QByteArray("execing yrlmoh.cfg") << QByteArray("map: dm/mohdm1")
                                    << QByteArray("Alpha;Bravo");
    QTest::newRow("missing config") << QString() << QStringLiteral("yrlmoh.cfg")
                                    << QByteArray("couldn't exec yrlmoh.cfg") << QByteArray("Server is not running.")
                                    << QByteArray("noname");
    QTest::newRow("name leaving main") << QStringLiteral("escape.cfg") << QStringLiteral("../escape.cfg")
                                       << QByteArray("couldn't exec ../escape.cfg")
                                       << QByteArray("Server is not running.") << QByteArray("noname");
}

void TestStandinServer::execFromGameFolder()
{
    QFETCH(QString, file);
    QFETCH(QString, execName);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, hostname);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("empty.txt")},
                       {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.write(QStringLiteral("empty.txt"), QByteArray()));
    if (!file.isEmpty()) {
        QVERIFY(server.write(file, "// Created by the launcher\n"
                                   "\n"
                                   "set sv_hostname \"Alpha;Bravo\"\n"
                                   "seta rconPassword \"secret\"\n"
                                   "set sv_maxclients 8\n"
                                   "set bot_minplayers 2\n"
                                   "map \"dm/mohdm1\"\n"));
    }
    QVERIFY(server.start({QStringLiteral("+exec"), execName, QStringLiteral("+set"), QStringLiteral("net_port"),
                          QStringLiteral("12203"), QStringLiteral("+set"), QStringLiteral("dedicated"),
                          QStringLiteral("2")}));

    QVERIFY(server.waitForLine("Command line: +exec " + execName.toUtf8() + " +set net_port 12203 +set dedicated 2"));
    QVERIFY(server.waitForLine(message));
    const QList<QByteArray> block = server.status();
    QVERIFY(!block.isEmpty());
    QCOMPARE(block.first(), answer);
    if (answer.startsWith("map: "))
        QCOMPARE(botCount(block), 2);
    server.sendLine("sv_hostname");
    QVERIFY(server.waitForLine("\"sv_hostname\" is:\"" + hostname + '"'));
    QVERIFY(server.quit());
    QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).value(0),
             "argv: +exec|" + execName.toUtf8() + "|+set|net_port|12203|+set|dedicated|2");
}

void TestStandinServer::commandSplitting_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("pieceAt"); // the line leaves in two writes cut here; -1 for one write
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("quits");

    const QByteArray shutdown("----- Server Shutdown (Server quit) -----");
    QTest::newRow("quoted ; stays in the chat line")
        << QByteArray("say \"a;quit\"") << -1 << QList<QByteArray>{"say \"a;quit\""} << QByteArray("console: a;quit")
        << false;
    QTest::newRow("bare ; adds a command") << QByteArray("say a;quit") << -1 << QList<QByteArray>{"say a", "quit"}
                                           << QByteArray("console: a") << true;
    QTest::newRow("quote in a value closes the quoting")
        << QByteArray("set sv_hostname \"x\";quit\"") << -1
        << QList<QByteArray>{"set sv_hostname \"x\"", "quit\""} << shutdown << true;
    QTest::newRow("comment hides ;") << QByteArray("say hi // ;quit") << -1
                                     << QList<QByteArray>{"say hi // ;quit"} << QByteArray("console: hi") << false;
    QTest::newRow("chat keeps inner quotes")
        << QByteArray("say hello \"a;b\" world") << -1 << QList<QByteArray>{"say hello \"a;b\" world"}
        << QByteArray("console: hello \"a;b\" world") << false;
    QTest::newRow("carriage return tolerated") << QByteArray("say crlf\r") << -1 << QList<QByteArray>{"say crlf"}
                                               << QByteArray("console: crlf") << false;
    QTest::newRow("line in two pieces") << QByteArray("say partial;quit") << 7
                                        << QList<QByteArray>{"say partial", "quit"} << QByteArray("console: partial")
                                        << true;
    QTest::newRow("unknown command") << QByteArray("frobnicate now") << -1 << QList<QByteArray>{"frobnicate now"}
                                     << QByteArray("Unknown command \"frobnicate\"") << false;
}

void TestStandinServer::commandSplitting()
{
    QFETCH(QByteArray, line);
    QFETCH(int, pieceAt);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QByteArray, output);
    QFETCH(bool, quits);

    StandinRun server({{QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.start());
    if (pieceAt >= 0) {
        server.send(line.left(pieceAt));
        QVERIFY(server.process.waitForBytesWritten(kWait));
        // The server has taken the first piece on its own before the rest is sent.
        QTRY_COMPARE_WITH_TIMEOUT(unreadInput(server.process), 0, kWait);
        server.send(line.mid(pieceAt) + '\n');
    } else {
        server.sendLine(line);
    }

    if (quits) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), 0);
        QVERIFY(server.waitForLine(output));
    } else {
        QVERIFY(server.waitForLine(output));
        QVERIFY(server.sync());
        QVERIFY(server.quit());
        commands << "say sync-marker" << "quit";
    }
    QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).mid(1), commands);
}

void TestStandinServer::clientKick_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QList<QByteArray>>("left"); // client numbers after the kick

    QTest::newRow("human") << QByteArray("clientkick 0") << QByteArray("Kessler was kicked")
                           << QList<QByteArray>{"  1", "  2"};
    QTest::newRow("bot") << QByteArray("clientkick 1") << QByteArray("Bot_Sarge was kicked")
                         << QList<QByteArray>{"  0", "  2"};
    QTest::newRow("name with ;") << QByteArray("clientkick 2") << QByteArray("Bad;Name:\"x was kicked")
                                 << QList<QByteArray>{"  0", "  1"};
    QTest::newRow("free slot") << QByteArray("clientkick 5") << QByteArray("Client 5 is not active")
                               << QList<QByteArray>{"  0", "  1", "  2"};
    QTest::newRow("beyond sv_maxclients") << QByteArray("clientkick 16") << QByteArray("Bad client slot: 16")
                                          << QList<QByteArray>{"  0", "  1", "  2"};
    QTest::newRow("not a number") << QByteArray("clientkick one") << QByteArray("Bad slot number: one")
                                  << QList<QByteArray>{"  0", "  1", "  2"};
}

void TestStandinServer::clientKick()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, message);
    QFETCH(QList<QByteArray>, left);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+set"), QStringLiteral("sv_maxclients"), QStringLiteral("16"),
                          QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    server.sendLine(command);
    QVERIFY(server.waitForLine(message));

    QList<QByteArray> numbers;
    for (const QByteArray &line : clientLines(server.status()))
        numbers << line.left(3);
    QCOMPARE(numbers, left);
    QVERIFY(server.quit());
}

void TestStandinServer::joinAfterKick_data()
{
    QTest::addColumn<QString>("newcomer");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QList<QByteArray>>("clients"); // number, name and address of each status line

    const QString innocent = QStringLiteral("Innocent\t192.0.2.77:12203");
    QTest::newRow("takes the kicked client's slot")
        << innocent << QList<QByteArray>{"clientkick 0"}
        << QList<QByteArray>{"  0 Innocent 192.0.2.77:12203", "  1 Bot_Sarge bot",
                             "  2 Bad;Name:\"x 198.51.100.7:27960"};
    QTest::newRow("slot above free ones")
        << innocent << QList<QByteArray>{"clientkick 2"}
        << QList<QByteArray>{"  0 Kessler 192.0.2.15:12203", "  1 Bot_Sarge bot", "  2 Innocent 192.0.2.77:12203"};
    QTest::newRow("joins once") << innocent << QList<QByteArray>{"clientkick 0", "clientkick 2"}
                                << QList<QByteArray>{"  0 Innocent 192.0.2.77:12203", "  1 Bot_Sarge bot"};
    QTest::newRow("kick of a free slot lets nobody in")
        << innocent << QList<QByteArray>{"clientkick 5"}
        << QList<QByteArray>{"  0 Kessler 192.0.2.15:12203", "  1 Bot_Sarge bot",
                             "  2 Bad;Name:\"x 198.51.100.7:27960"};
    QTest::newRow("without an address the switch is ignored")
        << QStringLiteral("Innocent") << QList<QByteArray>{"clientkick 0"}
        << QList<QByteArray>{"  1 Bot_Sarge bot", "  2 Bad;Name:\"x 198.51.100.7:27960"};
}

void TestStandinServer::joinAfterKick()
{
    QFETCH(QString, newcomer);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QList<QByteArray>, clients);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")},
                       {QStringLiteral("STANDIN_JOIN_AFTER_KICK"), newcomer}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    for (const QByteArray &command : commands)
        server.sendLine(command);
    QVERIFY(server.sync());

    QList<QByteArray> seen;
    for (const QByteArray &line : clientLines(server.status())) {
        QCOMPARE(line.size(), 72);
        seen << line.left(3) + ' ' + line.mid(15, 16).trimmed() + ' ' + line.mid(39, 21).trimmed();
    }
    QCOMPARE(seen, clients);
    QVERIFY(server.quit());
}

void TestStandinServer::shortStatus_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QList<bool>>("cut"); // for three answers in a row: is the first client line cut short
    QTest::addColumn<int>("kickBefore");  // the answer before which client 2 is kicked; -1: none

    QTest::newRow("from the second answer on") << QStringLiteral("2") << QList<bool>{false, true, true} << -1;
    QTest::newRow("from the first") << QStringLiteral("1") << QList<bool>{true, true, true} << -1;
    QTest::newRow("0 is ignored") << QStringLiteral("0") << QList<bool>{false, false, false} << -1;
    QTest::newRow("fraction is ignored") << QStringLiteral("1.5") << QList<bool>{false, false, false} << -1;
    QTest::newRow("not a number") << QStringLiteral("two") << QList<bool>{false, false, false} << -1;
    QTest::newRow("after the first kick") << QStringLiteral("kick") << QList<bool>{false, true, true} << 1;
    QTest::newRow("no kick, never") << QStringLiteral("kick") << QList<bool>{false, false, false} << -1;
}

void TestStandinServer::shortStatus()
{
    QFETCH(QString, from);
    QFETCH(QList<bool>, cut);
    QFETCH(int, kickBefore);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")},
                       {QStringLiteral("STANDIN_SHORT_STATUS_FROM"), from}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), kRoster));
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    for (int answer = 0; answer < cut.size(); ++answer) {
        if (answer == kickBefore)
            server.sendLine("clientkick 2");
        const QList<QByteArray> block = server.status();
        const QList<QByteArray> clients = clientLines(block);
        QCOMPARE(clients.size(), kickBefore >= 0 && answer >= kickBefore ? 2 : 3);
        // Only the first client line breaks off, and it keeps its start; the block still ends as usual.
        QCOMPARE(clients[0].size(), cut[answer] ? 20 : 72);
        QVERIFY(clients[0].startsWith("  0     7   48 Kess"));
        for (qsizetype other = 1; other < clients.size(); ++other)
            QCOMPARE(clients[other].size(), 72);
        QVERIFY(block.last().isEmpty());
    }
    QVERIFY(server.quit());
}

void TestStandinServer::botMinPlayers_data()
{
    QTest::addColumn<int>("maxClients");
    QTest::addColumn<int>("minPlayers");
    QTest::addColumn<int>("bots");
    QTest::addColumn<int>("laterMinPlayers"); // set while the map runs
    QTest::addColumn<int>("laterBots");

    // The roster holds two humans.
    QTest::newRow("fills up to the minimum") << 8 << 5 << 3 << 2 << 0;
    QTest::newRow("humans already enough") << 8 << 1 << 0 << 4 << 2;
    QTest::newRow("capped by sv_maxclients") << 4 << 10 << 2 << 3 << 1;
}

void TestStandinServer::botMinPlayers()
{
    QFETCH(int, maxClients);
    QFETCH(int, minPlayers);
    QFETCH(int, bots);
    QFETCH(int, laterMinPlayers);
    QFETCH(int, laterBots);

    StandinRun server({{QStringLiteral("STANDIN_ROSTER"), QStringLiteral("roster.txt")}});
    QVERIFY(server.write(QStringLiteral("roster.txt"), "Kessler\t192.0.2.15:12203\t7\t48\n"
                                                       "Moreau\t203.0.113.9:12203\t1\t80\n"));
    QVERIFY(server.start({QStringLiteral("+set"), QStringLiteral("sv_maxclients"), QString::number(maxClients),
                          QStringLiteral("+set"), QStringLiteral("bot_minplayers"), QString::number(minPlayers),
                          QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));
    QList<QByteArray> block = server.status();
    QCOMPARE(botCount(block), bots);
    QCOMPARE(clientLines(block).size(), 2 + bots);

    server.sendLine("set bot_minplayers " + QByteArray::number(laterMinPlayers));
    block = server.status();
    QCOMPARE(botCount(block), laterBots);
    QCOMPARE(clientLines(block).size(), 2 + laterBots);
    QVERIFY(server.quit());
}

void TestStandinServer::faultSwitches_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("exit at once") << QStringLiteral("STANDIN_EXIT_AT_ONCE") << QStringLiteral("1")
                                  << QStringLiteral("exit 1");
    QTest::newRow("exit after") << QStringLiteral("STANDIN_EXIT_AFTER") << QStringLiteral("1")
                                << QStringLiteral("exit 0");
    QTest::newRow("crash after") << QStringLiteral("STANDIN_CRASH_AFTER") << QStringLiteral("1")
                                 << QStringLiteral("crash");
    QTest::newRow("ignore quit") << QStringLiteral("STANDIN_IGNORE_QUIT") << QStringLiteral("1")
                                 << QStringLiteral("survives quit");
    // Closed before the first console line is read, so what follows has nowhere to go.
    QTest::newRow("close output") << QStringLiteral("STANDIN_CLOSE_OUTPUT_AFTER") << QStringLiteral("0")
                                  << QStringLiteral("output ends");
    QTest::newRow("flood") << QStringLiteral("STANDIN_FLOOD_BYTES") << QStringLiteral("300000")
                           << QStringLiteral("answers after flood");
}

void TestStandinServer::faultSwitches()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, outcome);

    StandinRun server({{variable, value}, {QStringLiteral("STANDIN_RECORD"), QStringLiteral("record.txt")}});
    QVERIFY(server.start({QStringLiteral("+map"), QStringLiteral("dm/mohdm1")}));

    if (outcome == QLatin1String("exit 1") || outcome == QLatin1String("exit 0")) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process.exitCode(), outcome == QLatin1String("exit 1") ? 1 : 0);
        // Leaving at once means the command line never ran.
        const QList<QByteArray> record = fileLines(server.path(QStringLiteral("record.txt")));
        QCOMPARE(record.contains("map dm/mohdm1"), outcome == QLatin1String("exit 0"));
    } else if (outcome == QLatin1String("crash")) {
        QVERIFY(server.process.waitForFinished(kWait));
        QCOMPARE(server.process.exitStatus(), QProcess::CrashExit);
    } else if (outcome == QLatin1String("survives quit")) {
        server.sendLine("quit");
        QVERIFY(server.sync());
        QCOMPARE(server.process.state(), QProcess::Running);
    } else if (outcome == QLatin1String("output ends")) {
        server.sendLine("say after-close");
        QVERIFY(server.quit());
        QVERIFY(server.waitForLine("Command line: +map dm/mohdm1"));
        QVERIFY(!server.lines.contains("console: after-close"));
        QCOMPARE(fileLines(server.path(QStringLiteral("record.txt"))).mid(1),
                 (QList<QByteArray>{"map dm/mohdm1", "say after-close", "quit"}));
    } else {
        const QList<QByteArray> block = server.status();
        QVERIFY(server.bytes.size() > 300000);
        QCOMPARE(block.value(0), QByteArray("map: dm/mohdm1"));
        QVERIFY(server.quit());
    }
}

QTEST_GUILESS_MAIN(TestStandinServer)
#include "tst_standinserver.moc"
