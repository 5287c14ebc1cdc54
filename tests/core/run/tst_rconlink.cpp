// The remote console against the stand-in server over UDP on 127.0.0.1: the first contact and its
// failures, answers in several datagrams, and whole sessions under supervision in real time.

#include "run/liveadmin.h"
#include "run/rconlink.h"
#include "run/serverrun.h"
#include "run/session.h"
#include "staterecorder.h"
#include "run/statuspoll.h"
#include "run/supervisor.h"

#include <QFile>
#include <QFileInfo>
#include "remotestandin.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

using namespace yrl;

namespace {

// Bounds only; every wait ends on its condition. The first poll comes 30 s into a session.
constexpr int kWaitMs = 30000;
constexpr int kFirstPollWaitMs = 75000;
const QString kPassword = QStringLiteral("Remote-Secret-5");

// A UDP socket on 127.0.0.1 for a peer the test plays itself; `address` gets its port. -1 on failure.
int fakePeerSocket(sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

// Reads what a link writes to its console until `done` holds for it.
QByteArray readConsoleUntil(int fd, const std::function<bool(const QByteArray &)> &done, int timeoutMs)
{
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    while (!done(text) && timer.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, n);
        }
    }
    return text;
}

// A remote session under supervision, as the launcher runs one: auto-kick on for one address, and
// what its views were told.
struct RemoteSession {
    Session session;
    StateRecorder told;
    // Set on this thread when the run has ended; shared, as the signal may come after a failed check.
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);

    RemoteSession()
    {
        RunOptions options;
        options.autoKickEnabled = true;
        session.setOptions(options);
        session.setBannedListString(QStringLiteral("192.0.2.66"));
        QObject::connect(&session, &Session::finished, &session, [f = finished] { *f = true; });
        QObject::connect(&session, &Session::stateChanged, &session,
                         [this] { told.runStateChanged(*session.run(), session.state()); });
    }

    bool connectTo(const RemoteServer &server, const RconLink::Timing &timing, const QString &name = QString())
    {
        if (!session.prepareRun(QString()))
            return false;
        LaunchParameters parameters;
        parameters.serverName = name;
        parameters.remoteLabel = server.label();
        return session.connectRemote(std::make_shared<RconLink>(server, kPassword, true, timing), parameters);
    }

    bool connected(const RemoteServer &server)
    {
        return session.state().launchStatus == "Connected to " + server.label() + ".";
    }
};

RconLink::Timing quickTiming()
{
    RconLink::Timing timing;
    timing.keepAliveMs = 500;
    timing.silenceLimitMs = 3000;
    timing.afterQuitSilenceMs = 1500;
    return timing;
}

} // namespace

class TestRconLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded")).isExecutable(),
                 "the stand-in server is missing: build standin_server");
    }

    void addressText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label"); // empty: refused
        QTest::newRow("name and port") << "game.example.org:12203"
                                       << "game.example.org:12203";
        QTest::newRow("blanks around") << "  10.0.0.5:27960 "
                                       << "10.0.0.5:27960";
        QTest::newRow("v6 in brackets") << "[::1]:12203"
                                        << "[::1]:12203";
        QTest::newRow("no port") << "game.example.org"
                                 << "";
        QTest::newRow("port 0") << "host:0"
                                << "";
        QTest::newRow("port too high") << "host:65536"
                                       << "";
        QTest::newRow("port not a number") << "host:12a"
                                           << "";
        QTest::newRow("bare v6") << "::1:12203"
                                 << "";
        QTest::newRow("blank in the host") << "my host:12203"
                                           << "";
        QTest::newRow("command in the host") << "a;quit:12203"
                                             << "a;quit:12203"; // a name, never a command
    }

    void addressText()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        const std::optional<RemoteServer> server = RemoteServer::fromText(text);
        QCOMPARE(server ? server->label() : QString(), label);
    }

    // The first contact, as the connect dialog and the headless mode make it.
    void probe_data()
    {
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("marked");
        using P = RconProbeResult;
        QTest::newRow("connected") << kPassword << kPassword << QStringList() << int(P::Connected) << true;
        QTest::newRow("sibling engine's dialect")
            << kPassword << kPassword << QStringList{"STANDIN_RCON_NO_MARKER=1"} << int(P::Connected) << false;
        QTest::newRow("bad password") << kPassword << "guess" << QStringList() << int(P::BadPassword) << true;
        QTest::newRow("no password on the server") << "" << kPassword << QStringList() << int(P::NoPasswordSet) << true;
        QTest::newRow("never answers") << kPassword << kPassword << QStringList{"STANDIN_RCON_SILENT=1"}
                                       << int(P::NoAnswer) << true;
        // A peer that keeps talking cannot hold the first contact past its deadline.
        QTest::newRow("server that chatters")
            << kPassword << kPassword << QStringList{"STANDIN_RCON_CHATTER_MS=50"} << int(P::Connected) << true;
        QTest::newRow("password that would end the quotes")
            << kPassword << "a\" quit \"" << QStringList() << int(P::BadPasswordText) << true;
    }

    void probe()
    {
        QFETCH(QString, serverPassword);
        QFETCH(QString, password);
        QFETCH(QStringList, environment);
        QFETCH(int, outcome);
        QFETCH(bool, marked);
        RemoteStandin standin;
        QVERIFY(standin.start(serverPassword, environment));
        const RconProbeResult result = probeRemoteServer(standin.address(), password, 1500);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.message().isEmpty(), outcome == RconProbeResult::Connected);
        if (outcome == RconProbeResult::Connected) {
            QCOMPARE(result.marked, marked);
            QCOMPARE(result.hostName, QStringLiteral("Remote Test"));
            QCOMPARE(result.map, QStringLiteral("dm/mohdm1"));
            QCOMPARE(result.players, 3);
        }
        // The password is never a command of its own.
        QVERIFY(!recorded(standin.record).contains(QStringLiteral("rcon: quit")));
    }

    // A status answer is used only when it is the block the server printed: the getstatus answer the
    // server gives right after it counts the players and names them.
    void statusAnswerIsChecked_data()
    {
        const QByteArray whole = "map: dm/mohdm1\n"
                                 "num score ping name            lastmsg address               qport rate\n"
                                 "--- ----- ---- --------------- ------- --------------------- ----- -----\n"
                                 "  0     7   48 Kessler              50      192.0.2.15:12203  1024 25000\n"
                                 "  1     3   80 Rogue                50      192.0.2.66:12203  5123 25000\n"
                                 "  2     5   60 Innocent             50        10.0.0.7:12203  9222 25000\n"
                                 "  3     1    0 Bot_Sarge             0                   bot     0 16384\n"
                                 "\n";
        const QByteArray counted = "\\sv_hostname\\Remote Test\\challenge\\yrl1-x\n7 48 \"^1Kessler\"\n3 80 \"Rogue\"\n"
                                   "5 60 \"Innocent\"\n1 0 \"Bot_Sarge\"\n";
        const qsizetype rogue = whole.indexOf("  1     3");
        const qsizetype innocent = whole.indexOf("  2     5");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("statusText");
        QTest::addColumn<bool>("holds");
        QTest::newRow("whole") << whole << counted << true;
        // Innocent's number and name glued to the address of the line a lost piece cut into.
        QTest::newRow("lost piece glues two players")
            << whole.left(rogue + 20) + whole.mid(innocent + 30) << counted << false;
        QTest::newRow("lost piece inside a name")
            << QByteArray(whole).remove(whole.indexOf("ssl"), 3) << counted << false;
        QTest::newRow("first piece lost") << whole.mid(rogue) << counted << false;
        QTest::newRow("last piece lost") << whole.left(innocent + 40) << counted << false;
        QTest::newRow("a line of another answer in between")
            << QByteArray(whole).insert(innocent, "chatter 1\n") << counted << false;
        QTest::newRow("a player joined in between") << whole << counted + "0 999 \"Newcomer\"\n" << false;
        QByteArray caret = whole;
        caret.replace("Rogue   ", "Rogue^  ");
        QTest::newRow("a name that ends in a caret")
            << caret << QByteArray(counted).replace("\"Rogue\"", "\"Rogue^\"") << true;
        // A client that is leaving: in the sibling engines' status, not in their getstatus.
        const QByteArray sibling = "map: oa_dm1\n"
                                   "cl score ping name            address                                 rate \n"
                                   "-- ----- ---- --------------- --------------------------------------- -----\n"
                                   " 0     0    0 Sarge           ^7bot                                     16384\n"
                                   " 1     3  ZMB Leaving         ^7192.0.2.9:27960                         25000\n"
                                   "\n";
        QTest::newRow("sibling engine, a client leaving")
            << sibling << QByteArray("\\challenge\\c\n0 0 \"Sarge\"\n") << true;
        QTest::newRow("no players") << whole.left(whole.indexOf("  0     7")) + "\n"
                                    << QByteArray("\\sv_hostname\\Remote Test\n") << true;
    }

    void statusAnswerIsChecked()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, statusText);
        QFETCH(bool, holds);
        const QString problem = rcon::statusAnswerProblem(answer, statusText);
        QVERIFY2(problem.isEmpty() == holds, qPrintable(problem));
    }

    // A host name with two addresses, the first of which never answers: the first contact tries both,
    // and the session talks to the one that answered. The name comes from the test's own hosts file.
    void everyAddressIsTried()
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo *found = nullptr;
        QStringList addresses;
        if (::getaddrinfo("twofold.test", "12203", &hints, &found) == 0) {
            for (addrinfo *a = found; a; a = a->ai_next) {
                char numeric[NI_MAXHOST] = {};
                ::getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
                addresses << QString::fromLatin1(numeric);
            }
            ::freeaddrinfo(found);
        }
        if (addresses != QStringList{"127.0.0.2", "127.0.0.1"}) {
            const char *why = "twofold.test does not resolve to 127.0.0.2, 127.0.0.1: nss_wrapper is missing "
                              "(scripts/install-deps.sh installs libnss-wrapper)";
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(why);
            QSKIP(why);
        }
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword));
        // Something on the first address takes every datagram and answers none.
        const int sink = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sinkAddress{};
        sinkAddress.sin_family = AF_INET;
        sinkAddress.sin_port = htons(standin.port);
        sinkAddress.sin_addr.s_addr = htonl(0x7f000002);
        QCOMPARE(::bind(sink, reinterpret_cast<sockaddr *>(&sinkAddress), sizeof sinkAddress), 0);
        const RemoteServer server{QStringLiteral("twofold.test"), standin.port, {}};
        const RconProbeResult result = probeRemoteServer(server, kPassword, 1500);
        ::close(sink);
        QCOMPARE(result.outcome, RconProbeResult::Connected);
        QCOMPARE(result.address, QStringLiteral("127.0.0.1"));
        // The session goes to that address, not to the name's first.
        RemoteServer answered = server;
        answered.address = result.address;
        RconLink link(answered, kPassword, result.marked);
        QVERIFY(link.start());
        link.writeLine(QStringLiteral("status"));
        const QByteArray console = readConsoleUntil(
            link.readFd(), [](const QByteArray &t) { return t.endsWith("\n\n"); }, kWaitMs);
        QVERIFY2(parseStatusLog(QString::fromLatin1(console)).rebuilt, console.constData());
        link.stop();
    }

    // A port where nothing listens is told as such, and the password is checked before anything is sent.
    void refusedPortAndUnusablePasswords_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        using P = RconProbeResult;
        QTest::newRow("nothing listens") << kPassword << int(P::NothingListens) << "Nothing listens on that port";
        QTest::newRow("a blank in the password") << "Xq7v Zk9w" << int(P::BadPasswordText) << "holds a blank";
        QTest::newRow("a quote in the password") << "my\"pass" << int(P::BadPasswordText) << "no \"";
    }

    void refusedPortAndUnusablePasswords()
    {
        QFETCH(QString, password);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        // A port nobody holds: the host answers each datagram with a refusal.
        const RconProbeResult result =
            probeRemoteServer(RemoteServer{QStringLiteral("127.0.0.1"), freeUdpPort(), {}}, password, 1500);
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY2(result.message().contains(message), qPrintable(result.message()));
        // No fragment of the password is shown.
        for (const QString &piece : password.split(u' '))
            QVERIFY2(!result.message().contains(piece), qPrintable(result.message()));
    }

    void unresolvableHost()
    {
        const RconProbeResult result =
            probeRemoteServer(RemoteServer{QStringLiteral("no-such-host.invalid"), 12203, {}}, kPassword, 1500);
        QCOMPARE(result.outcome, RconProbeResult::HostNotFound);
        QVERIFY2(result.message().contains(QStringLiteral("no-such-host.invalid")), qPrintable(result.message()));
    }

    // An answer in three or more datagrams reaches the console whole, after the command that asked.
    void splitAnswerIsJoined()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword, {"STANDIN_RCON_CHUNK=100"}));
        QVERIFY(standin.said("Kessler")); // the roster is in place
        RconLink link(standin.address(), kPassword, true);
        QVERIFY(link.start());
        link.writeLine(QStringLiteral("status"));
        const QByteArray console = readConsoleUntil(
            link.readFd(), [](const QByteArray &t) { return t.contains("Bot_Sarge") && t.endsWith("\n\n"); }, kWaitMs);
        QVERIFY2(console.startsWith("]status\nmap: dm/mohdm1\n"), console.constData());
        // The same block the server printed on its own console.
        QTRY_VERIFY_WITH_TIMEOUT(standin.said(QString::fromLatin1(console.mid(8).trimmed())), kWaitMs);
        QVERIFY(console.size() > 300); // three datagrams at least
        QVERIFY(!console.contains(kPassword.toLatin1()));
        link.stop();
        QVERIFY(!link.isRunning());
    }

    // What the path does to an answer: a lost piece drops the status answer (the poll is skipped), late
    // pieces are joined without a break, and the sibling engines' layout reads the same players.
    void statusOverAFaultyPath_data()
    {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<bool>("whole");
        QTest::newRow("a piece lost") << QStringList{"STANDIN_RCON_CHUNK=100", "STANDIN_RCON_LOSE_PIECE=3"} << true
                                      << false;
        QTest::newRow("the first piece lost")
            << QStringList{"STANDIN_RCON_CHUNK=100", "STANDIN_RCON_LOSE_PIECE=1"} << true << false;
        QTest::newRow("pieces 300 ms apart")
            << QStringList{"STANDIN_RCON_CHUNK=100", "STANDIN_RCON_DELAY_PIECE_MS=300"} << true << true;
        QTest::newRow("sibling engine") << QStringList{"STANDIN_RCON_NO_MARKER=1", "STANDIN_RCON_LAYOUT=sibling"}
                                        << false << true;
        QTest::newRow("sibling engine, pieces lost")
            << QStringList{"STANDIN_RCON_NO_MARKER=1", "STANDIN_RCON_LAYOUT=sibling", "STANDIN_RCON_CHUNK=120",
                           "STANDIN_RCON_LOSE_PIECE=2"}
            << false << false;
    }

    void statusOverAFaultyPath()
    {
        QFETCH(QStringList, environment);
        QFETCH(bool, marked);
        QFETCH(bool, whole);
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword, environment));
        RconLink link(standin.address(), kPassword, marked);
        QVERIFY(link.start());
        link.writeLine(QStringLiteral("status"));
        const QByteArray note = kIncompleteStatusNote.toLatin1();
        const QByteArray console = readConsoleUntil(
            link.readFd(), [&](const QByteArray &t) { return t.contains(note) || t.endsWith("\n\n"); }, kWaitMs);
        link.stop();
        QVERIFY2(console.startsWith("]status\n"), console.constData());
        QCOMPARE(console.contains(note), !whole);
        if (!whole) {
            // Nothing of the answer is left for the poll to read.
            QVERIFY2(!console.contains("map: "), console.constData());
            QCOMPARE(parseStatusLog(QString::fromLatin1(console)).foundStart, false);
            return;
        }
        const StatusPollResult poll = parseStatusLog(QString::fromLatin1(console));
        QVERIFY2(poll.rebuilt, console.constData());
        QStringList rows;
        for (const PlayerEntry &entry : poll.players)
            rows << entry[0].trimmed() + u' ' + entry[3].trimmed() + u' ' + entry[4] + u' ' + entry[1].trimmed();
        QCOMPARE(rows, QStringList({"0 Kessler 192.0.2.15 48", "1 Rogue 192.0.2.66 80", "2 Bot_Sarge IP Error bot"}));
        QCOMPARE(poll.botCount, 1);
    }

    // A path that delivers the confirmation before the answer: the answer then comes unasked, and is shown
    // marked as such, never as a status block the poll could take.
    void answerAfterItsConfirmation()
    {
        sockaddr_in address{};
        const int peer = fakePeerSocket(address);
        QVERIFY(peer >= 0);
        std::atomic<bool> done{false};
        std::thread server([&] {
            bool statusAsked = false;
            while (!done.load()) {
                pollfd p{peer, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                char buffer[2048];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n =
                    ::recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
                const QByteArray request(buffer, int(std::max<ssize_t>(0, n)));
                const auto send = [&](const QByteArray &body) {
                    const QByteArray datagram = QByteArray("\xff\xff\xff\xff\x01", 5) + body;
                    ::sendto(peer, datagram.constData(), size_t(datagram.size()), 0,
                             reinterpret_cast<sockaddr *>(&from), fromLength);
                };
                if (request.contains("rcon ")) {
                    statusAsked = request.endsWith(" status");
                    continue;
                }
                const qsizetype challenge = request.indexOf("getstatus ");
                if (challenge < 0)
                    continue;
                send("statusResponse\n\\challenge\\" + request.mid(challenge + 10) + "\n7 48 \"Kessler\"\n");
                if (std::exchange(statusAsked, false))
                    send("print\nmap: dm/mohdm1\n"
                         "num score ping name            lastmsg address               qport rate\n"
                         "--- ----- ---- --------------- ------- --------------------- ----- -----\n"
                         "  0     7   48 Kessler              50      192.0.2.15:12203  1024 25000\n\n");
            }
        });
        RconLink link(RemoteServer{QStringLiteral("127.0.0.1"), ntohs(address.sin_port), {}}, kPassword, true,
                      quickTiming());
        QVERIFY(link.start());
        link.writeLine(QStringLiteral("status"));
        link.writeLine(QStringLiteral("say next"));
        const QByteArray console = readConsoleUntil(
            link.readFd(),
            [](const QByteArray &t) { return t.contains("(unasked) map: dm/mohdm1") && t.contains("]say next"); },
            kWaitMs);
        link.stop();
        done.store(true);
        server.join();
        ::close(peer);
        QVERIFY2(console.contains(kIncompleteStatusNote.toLatin1() + " (no answer came)"), console.constData());
        QVERIFY2(console.contains("(unasked) map: dm/mohdm1"), console.constData());
        const StatusPollResult poll = parseStatusLog(QString::fromLatin1(console));
        QVERIFY(!poll.foundStart);
        QVERIFY(poll.sawIncomplete);
    }

    // A server that never stops sending: commands still go out in their time, and the console gets
    // no more than its share of what arrives.
    void floodIsBounded()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword, {"STANDIN_RCON_FLOOD_BYTES=60000", "STANDIN_RCON_RATE_MS=0"}));
        RconLink::Timing timing;
        timing.spacingMs = 50;
        RconLink link(standin.address(), kPassword, true, timing);
        QVERIFY(link.start());
        QByteArray console;
        const auto readSome = [&](const QString &recordedLine) {
            console += readConsoleUntil(
                link.readFd(), [&](const QByteArray &) { return recorded(standin.record).contains(recordedLine); },
                kWaitMs);
        };
        for (int i = 1; i <= 8; ++i)
            link.writeLine(QStringLiteral("say line %1").arg(i));
        readSome(QStringLiteral("rcon: say line 8"));
        QVERIFY(recorded(standin.record).contains(QStringLiteral("rcon: say line 8")));
        console += readConsoleUntil(
            link.readFd(), [](const QByteArray &t) { return t.contains("sends more than the console shows"); },
            kWaitMs);
        QVERIFY(console.contains("sends more than the console shows"));
        // Later commands still go out, and add nothing but their own lines.
        link.writeLine(QStringLiteral("say line 9"));
        readSome(QStringLiteral("rcon: say line 9"));
        QVERIFY(recorded(standin.record).contains(QStringLiteral("rcon: say line 9")));
        QVERIFY2(console.size() < RconLink::kConsoleBytesPerMinute + RconLink::kStrayBytesPerMinute + 4096,
                 qPrintable(QString::number(console.size())));
        QVERIFY(link.isRunning());
        link.stop();
    }

    // Datagrams that are no answer of the game's do not keep a session alive.
    void foreignDatagramsAreNotAnAnswer()
    {
        sockaddr_in address{};
        const int peer = fakePeerSocket(address);
        QVERIFY(peer >= 0);
        RconLink::Timing timing = quickTiming();
        RconLink link(RemoteServer{QStringLiteral("127.0.0.1"), ntohs(address.sin_port), {}}, kPassword, true, timing);
        QVERIFY(link.start());
        // The link's own address, from its first keep-alive; then an infoResponse every 100 ms.
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        char buffer[2048];
        QVERIFY(::recvfrom(peer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &fromLength) > 0);
        const QByteArray chatter("\xff\xff\xff\xff\x01infoResponse\n\\chatter\\1", 35);
        QByteArray console;
        QElapsedTimer timer;
        timer.start();
        while (link.isRunning() && timer.elapsed() < kWaitMs) {
            ::sendto(peer, chatter.constData(), size_t(chatter.size()), 0, reinterpret_cast<sockaddr *>(&from),
                     fromLength);
            console += readConsoleUntil(
                link.readFd(), [](const QByteArray &) { return false; }, 100);
        }
        ::close(peer);
        QVERIFY(!link.isRunning());
        QVERIFY2(console.contains("has not answered for 3 seconds; the session is over."), console.constData());
        link.stop();
    }

    // The run repeats its quit every tick until the server has gone; a server elsewhere gets it once
    // (it may be one that its host restarts at once), in any letter case.
    void quitGoesOutOnce()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword, {"STANDIN_IGNORE_QUIT=1", "STANDIN_RCON_RATE_MS=0"}));
        RconLink::Timing timing;
        timing.spacingMs = 50;
        RconLink link(standin.address(), kPassword, true, timing);
        QVERIFY(link.start());
        for (const char *line : {"quit", "QUIT", "quit now", "quit"})
            link.writeLine(QString::fromLatin1(line));
        link.writeLine(QStringLiteral("status"));
        // The status goes out after whatever quit was queued before it.
        QTRY_VERIFY_WITH_TIMEOUT(recorded(standin.record).contains(QStringLiteral("rcon: status")), kWaitMs);
        const QStringList quits =
            recorded(standin.record)
                .filter(QRegularExpression("^rcon: quit", QRegularExpression::CaseInsensitiveOption));
        QCOMPARE(quits, QStringList{QStringLiteral("rcon: quit")});
        link.stop();
        QVERIFY(!link.isRunning());
    }

    // A whole session: the poll fills the player table, auto-kick throws out the banned address, the
    // administrator kicks and bans, then leaves with the server still running.
    void sessionPollKickBanDisconnect()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword));
        RemoteSession remote;
        Session &session = remote.session;
        QVERIFY(remote.connectTo(standin.address(), RconLink::Timing(), QStringLiteral("Remote Test")));
        QTRY_VERIFY_WITH_TIMEOUT(remote.connected(standin.address()), kWaitMs);

        // The first poll: the table, and the banned address kicked at once.
        QTRY_VERIFY_WITH_TIMEOUT(recorded(standin.record).contains(QStringLiteral("rcon: clientkick 1")),
                                 kFirstPollWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!session.state().players.isEmpty(), kWaitMs);
        QVERIFY(remote.told.events().contains(QStringLiteral("status:running:The server is running.")));
        QStringList names;
        for (const PlayerEntry &entry : session.state().players)
            names << entry[3].trimmed();
        QVERIFY2(names.contains(QStringLiteral("Kessler")) && names.contains(QStringLiteral("Bot_Sarge")),
                 qPrintable(names.join(u',')));
        QVERIFY(recorded(standin.record).contains(QStringLiteral("rcon: status")));

        // The administrator's kick and ban, with the same console lines as for a server of ours.
        const QList<PlayerEntry> players = session.state().players;
        qsizetype kessler = -1;
        for (qsizetype i = 0; i < players.size(); ++i)
            if (players[i][3].trimmed() == QStringLiteral("Kessler"))
                kessler = i;
        QVERIFY(kessler >= 0);
        QCOMPARE(session.ban(kessler), AdminOutcome::Done);
        QCOMPARE(session.bannedListString(), QStringLiteral("192.0.2.66 192.0.2.15"));
        QTRY_VERIFY_WITH_TIMEOUT(
            recorded(standin.record).filter(QRegularExpression("^rcon: say ---- Kessler .* is BANNED")).size() == 1,
            kWaitMs);
        QCOMPARE(session.kick(kessler), AdminOutcome::Done);
        QTRY_VERIFY_WITH_TIMEOUT(
            recorded(standin.record).contains(QStringLiteral("rcon: clientkick ") + players[kessler][0].trimmed()),
            kWaitMs);
        QVERIFY(!session.consoleText().contains(kPassword));

        session.disconnectRemote();
        QTRY_VERIFY_WITH_TIMEOUT(*remote.finished, kWaitMs);
        QVERIFY(session.consoleText().contains(
            QStringLiteral("Disconnected from %1; the server keeps running.").arg(standin.address().label())));
        // Left running, and still taking its console.
        QCOMPARE(standin.process.state(), QProcess::Running);
        QVERIFY(!recorded(standin.record).contains(QStringLiteral("rcon: quit")));
        QCOMPARE(probeRemoteServer(standin.address(), kPassword, 1500).outcome, RconProbeResult::Connected);
    }

    // The server goes away during a session: it is shown as not answering, and after the silence
    // limit the session ends with a line that says so.
    void serverGoesAway()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword));
        RemoteSession remote;
        Session &session = remote.session;
        QVERIFY(remote.connectTo(standin.address(), quickTiming()));
        QTRY_VERIFY_WITH_TIMEOUT(remote.connected(standin.address()), kWaitMs);

        standin.process.kill();
        QVERIFY(standin.process.waitForFinished(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(*remote.finished, kWaitMs);
        QVERIFY2(session.consoleText().contains(QStringLiteral("has not answered for 3 seconds; the session is over.")),
                 qPrintable(session.consoleText()));
        // Nobody asked for this end: it is shown as a problem.
        QCOMPARE(session.state().launchStatus, QStringLiteral("Not connected."));
        QCOMPARE(session.state().launchStatusKind, StatusKind::NotAnswering);
    }

    // "Quit Server": the server is told to quit, and the session ends once it has gone.
    void quitEndsTheServer()
    {
        RemoteStandin standin;
        QVERIFY(standin.start(kPassword));
        RemoteSession remote;
        Session &session = remote.session;
        QVERIFY(remote.connectTo(standin.address(), quickTiming()));
        QTRY_VERIFY_WITH_TIMEOUT(remote.connected(standin.address()), kWaitMs);
        session.requestQuit();
        QVERIFY(standin.process.waitForFinished(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(*remote.finished, kWaitMs);
        QVERIFY(recorded(standin.record).contains(QStringLiteral("rcon: quit")));
        QVERIFY2(session.consoleText().contains(QStringLiteral("has quit.")), qPrintable(session.consoleText()));
    }
};

QTEST_GUILESS_MAIN(TestRconLink)
#include "tst_rconlink.moc"
