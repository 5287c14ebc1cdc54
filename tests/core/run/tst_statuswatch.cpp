// The watch of many servers against stand-in servers, and against peers the test plays itself, on
// 127.0.0.1: what each look reports, what the observer hears when a server goes and comes back, datagrams
// that are not the answer, and the player history the looks feed.

#include "history/historystore.h"
#include "history/historywriter.h"
#include "run/statuswatch.h"

#include "freeudpport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

using namespace yrl;

namespace {

// Bounds only; every wait ends on its condition.
constexpr int kWaitMs = 30000;

// A stand-in server elsewhere, with a name, a map and players of its own. Started again on the port of
// one that was killed, it is that server back.
struct Standin {
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QString output;
    bool portTaken = false; // the port asked for was held by another program

    // Roster lines "name<TAB>address<TAB>score<TAB>ping"; the address "bot" makes a bot (ping 0).
    bool start(const QString &hostName, const QString &map, int maxClients, const QStringList &roster,
               const QStringList &environment = {}, quint16 onPort = 0)
    {
        QFile file(dir.filePath(QStringLiteral("roster.txt")));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (const QString &line : roster)
            file.write(line.toUtf8() + '\n');
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STANDIN_ROSTER"), file.fileName());
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Another program may take a free port before the stand-in does: a few are tried, unless the
        // port is given.
        for (int attempt = 0; attempt < (onPort ? 1 : 5); ++attempt) {
            port = onPort ? onPort : freeUdpPort();
            output.clear();
            process.start(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"),
                          {QStringLiteral("+set net_port %1").arg(port), QStringLiteral("+set sv_hostname ") + hostName,
                           QStringLiteral("+set sv_maxclients %1").arg(maxClients), QStringLiteral("+map ") + map});
            if (!process.waitForStarted(kWaitMs))
                return false;
            if (QTest::qWaitFor([&] { return said("remote console on UDP") || said("no remote console"); }, kWaitMs)
                && said("remote console on UDP"))
                return true;
            portTaken = said("no remote console");
            stop();
        }
        return false;
    }

    bool said(const QString &text)
    {
        output += QString::fromLatin1(process.readAll());
        return output.contains(text);
    }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }

    RemoteServer server() const { return RemoteServer{QStringLiteral("127.0.0.1"), port, {}}; }

    ~Standin() { stop(); }
};

// A server the test plays by hand on 127.0.0.1: it sees each request and answers what the case needs,
// from its own socket or from another one.
struct Peer {
    struct Request {
        QByteArray challenge;
        bool marked = false;
        sockaddr_in from{};
    };

    int fd = -1;
    quint16 port = 0;

    Peer()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~Peer()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    RemoteServer server() const { return RemoteServer{QStringLiteral("127.0.0.1"), port, {}}; }

    // The getstatus requests that have come, without waiting.
    QList<Request> take()
    {
        QList<Request> requests;
        char buffer[2048];
        for (;;) {
            Request request;
            socklen_t length = sizeof request.from;
            const ssize_t n =
                ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&request.from), &length);
            if (n <= 0)
                return requests;
            QByteArray text(buffer, int(n));
            if (!text.startsWith("\xff\xff\xff\xff"))
                continue;
            text.remove(0, 4);
            request.marked = text.startsWith('\x02');
            if (request.marked)
                text.remove(0, 1);
            if (!text.startsWith("getstatus "))
                continue;
            request.challenge = text.mid(10);
            requests.append(request);
        }
    }

    // Waits for at least `count` requests in all, adding them to `requests`.
    bool waitFor(QList<Request> &requests, qsizetype count)
    {
        return QTest::qWaitFor(
            [&] {
                requests += take();
                return requests.size() >= count;
            },
            kWaitMs);
    }

    // Sends a getstatus answer to whoever made `request`, from this peer or from `viaFd`.
    void answer(const Request &request, const QByteArray &statusText, bool marked, int viaFd = -1) const
    {
        const QByteArray datagram =
            QByteArray("\xff\xff\xff\xff") + (marked ? "\x01" : "") + "statusResponse\n" + statusText;
        ::sendto(viaFd >= 0 ? viaFd : fd, datagram.constData(), size_t(datagram.size()), 0,
                 reinterpret_cast<const sockaddr *>(&request.from), sizeof request.from);
    }
};

QByteArray statusText(const QByteArray &hostName, const QByteArray &challenge, const QByteArray &players = {})
{
    QByteArray info = "\\sv_hostname\\" + hostName + "\\mapname\\dm/mohdm2\\sv_maxclients\\12";
    if (!challenge.isEmpty())
        info += "\\challenge\\" + challenge;
    return info + '\n' + players;
}

// What an observer of the watch heard, from the watch's thread.
class Recorder : public RunObserver
{
public:
    void sampleTaken(const PollSample &sample) override
    {
        std::lock_guard lock(m_mutex);
        m_samples.append(sample);
    }
    void eventHappened(const RunEvent &event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }
    QList<PollSample> samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }
    QList<RunEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    QList<PollSample> m_samples;
    QList<RunEvent> m_events;
};

// Every report of a watch, in the order they came.
struct Reports {
    QList<WatchReport> all;

    explicit Reports(StatusWatch &watch)
    {
        QObject::connect(&watch, &StatusWatch::reported, &watch, [this](const WatchReport &r) { all.append(r); });
    }
    QList<WatchReport> of(const QString &key, qsizetype from = 0) const
    {
        QList<WatchReport> found;
        for (qsizetype i = from; i < all.size(); ++i) {
            if (all.at(i).key == key)
                found.append(all.at(i));
        }
        return found;
    }
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, kWaitMs); }
    bool answered(const QString &key, qsizetype from = 0) const
    {
        const QList<WatchReport> reports = of(key, from);
        return std::any_of(reports.begin(), reports.end(),
                           [](const WatchReport &r) { return r.status.outcome == ServerStatus::Answered; });
    }
};

StatusWatch::Timing quickTiming(int intervalMs, int answerTimeoutMs)
{
    StatusWatch::Timing timing;
    timing.intervalMs = intervalMs;
    timing.answerTimeoutMs = answerTimeoutMs;
    timing.missesUntilGone = 2;
    return timing;
}

QList<RunEventKind> kindsOf(const QList<RunEvent> &events, qsizetype from = 0)
{
    QList<RunEventKind> kinds;
    for (qsizetype i = from; i < events.size(); ++i)
        kinds.append(events.at(i).kind);
    return kinds;
}

} // namespace

class TestStatusWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded")).isExecutable(),
                 "the stand-in server is missing: build standin_server");
    }

    // The player lines of a getstatus answer, as the watch and the one-off status query read them.
    void statusAnswer_data()
    {
        QTest::addColumn<QByteArray>("players");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("bots");
        QTest::addColumn<QStringList>("humans");
        QTest::newRow("no players") << QByteArray() << 0 << 0 << QStringList();
        QTest::newRow("ping 0 is a bot") << QByteArray("12 48 \"Kessler\"\n3 0 \"Bot_Sarge\"\n0 61 \"Moreau\"\n") << 3
                                         << 1 << QStringList{"Kessler", "Moreau"};
        QTest::newRow("names in quotes keep their blanks and quotes")
            << QByteArray("1 50 \"Pvt \"Ryan\"\"\n") << 1 << 0 << QStringList{"Pvt \"Ryan\""};
        QTest::newRow("control characters are not passed on")
            << QByteArray("1 50 \"Kess\x07ler\x1b[2J\"\n") << 1 << 0 << QStringList{"Kess?ler?[2J"};
        QTest::newRow("a line without a ping is a human")
            << QByteArray("\"Nameless\"\n0 0 \"Bot\"\n") << 2 << 1 << QStringList{"Nameless"};
    }

    void statusAnswer()
    {
        QFETCH(QByteArray, players);
        QFETCH(int, total);
        QFETCH(int, bots);
        QFETCH(QStringList, humans);
        const ServerStatus status = serverStatusFromAnswer(statusText("Front", "c1", players));
        QCOMPARE(status.hostName, QStringLiteral("Front"));
        QCOMPARE(status.map, QStringLiteral("dm/mohdm2"));
        QCOMPARE(status.maxPlayers, 12);
        QCOMPARE(status.players, total);
        QCOMPARE(status.bots, bots);
        QCOMPARE(status.humanNames, humans);
    }

    // Several servers at once, in both dialects, each reported under its key with what it said, and each
    // answer fed to its observer and to the player history under the server's host:port.
    void severalServersAtOnce()
    {
        struct Row {
            QString hostName;
            QString map;
            int maxClients;
            QStringList roster;
            QStringList environment;
            QStringList humans;
            int bots;
        };
        const QList<Row> rows{
            {"Alpha Front",
             "dm/mohdm1",
             8,
             {"Kessler\t192.0.2.15:12203\t7\t48", "Bot_Sarge\tbot\t1\t0", "Moreau\t192.0.2.16:12203\t2\t80"},
             {},
             {"Kessler", "Moreau"},
             1},
            {"Bravo Base",
             "obj/obj_team2",
             12,
             {"Bot_Baker\tbot\t0\t0", "Bot_Able\tbot\t3\t0"},
             {"STANDIN_RCON_NO_MARKER=1"},
             {},
             2},
            {"Charlie Hill", "dm/mohdm6", 16, {}, {}, {}, 0},
        };
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("history.sqlite"));
        HistoryWriter history(database, QStringLiteral("/local.yrlmoh"));
        StatusWatch watch(quickTiming(500, 2000));
        Reports reports(watch);
        std::vector<std::unique_ptr<Standin>> standins;
        std::vector<std::shared_ptr<Recorder>> recorders;
        for (const Row &row : rows) {
            standins.push_back(std::make_unique<Standin>());
            QVERIFY(standins.back()->start(row.hostName, row.map, row.maxClients, row.roster, row.environment));
            recorders.push_back(std::make_shared<Recorder>());
            auto observers = std::make_shared<RunObserverList>();
            observers->add(recorders.back());
            observers->add(history.observerFor(standins.back()->server().label()));
            watch.watch(standins.back()->server().label(), standins.back()->server(), observers);
        }
        QCOMPARE(watch.keys().size(), rows.size());
        QVERIFY(reports.waitFor([&] {
            return std::all_of(standins.begin(), standins.end(),
                               [&](const auto &s) { return reports.answered(s->server().label()); });
        }));
        history.flush();
        HistoryStore store(database);
        QVERIFY2(store.open(false), qPrintable(store.problem()));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Row &row = rows.at(i);
            const QString key = standins[size_t(i)]->server().label();
            const QList<WatchReport> answered = reports.of(key);
            const auto report = std::find_if(answered.begin(), answered.end(), [](const WatchReport &r) {
                return r.status.outcome == ServerStatus::Answered;
            });
            QVERIFY(report != answered.end());
            QCOMPARE(report->status.hostName, row.hostName);
            QCOMPARE(report->status.map, row.map);
            QCOMPARE(report->status.maxPlayers, row.maxClients);
            QCOMPARE(report->status.players, int(row.roster.size()));
            QCOMPARE(report->status.bots, row.bots);
            QStringList names = report->status.humanNames;
            names.sort();
            QCOMPARE(names, row.humans);
            QCOMPARE(report->status.address, QStringLiteral("127.0.0.1"));
            QCOMPARE(report->missed, 0);

            const QList<PollSample> heard = recorders[size_t(i)]->samples();
            QVERIFY(!heard.isEmpty());
            QCOMPARE(heard.first().humans, int(row.humans.size()));
            QCOMPARE(heard.first().bots, row.bots);
            QCOMPARE(heard.first().map, row.map);
            QVERIFY(heard.first().complete);

            const QList<PollSample> kept = store.samples(key, 0, QDateTime::currentMSecsSinceEpoch() + 1);
            QVERIFY2(kept.size() >= 1, qPrintable(key));
            QCOMPARE(kept.first().humans, int(row.humans.size()));
            QCOMPARE(kept.first().bots, row.bots);
        }
        // The watched servers' samples are theirs alone.
        QVERIFY(store.samples(QStringLiteral("/local.yrlmoh"), 0, QDateTime::currentMSecsSinceEpoch() + 1).isEmpty());
    }

    // A server that is killed misses looks and is told as stopped once; the same server back on its port
    // is told as started.
    void serverThatGoesAndComesBack()
    {
        const QStringList roster{"Kessler\t192.0.2.15:12203\t7\t48"};
        Standin standin;
        QVERIFY(standin.start(QStringLiteral("Comeback"), QStringLiteral("dm/mohdm1"), 8, roster));
        const QString key = standin.server().label();
        auto recorder = std::make_shared<Recorder>();
        StatusWatch::Timing timing = quickTiming(300, 2000);
        StatusWatch watch(timing);
        Reports reports(watch);
        watch.watch(key, standin.server(), recorder);
        QVERIFY(reports.waitFor([&] { return reports.answered(key); }));
        // What the observer heard up to an answer, which a miss of a server still running cannot follow as
        // fast as the kill below.
        const qsizetype eventsBefore = recorder->events().size();

        standin.stop();
        const qsizetype killedAt = reports.all.size();
        const auto missedInARow = [&](int count) {
            const QList<WatchReport> after = reports.of(key, killedAt);
            return !after.isEmpty() && after.last().missed >= count;
        };
        // Looks go on past the one that told of the stop: it is told once.
        QVERIFY(reports.waitFor([&] { return missedInARow(timing.missesUntilGone + 2); }));
        QCOMPARE(kindsOf(recorder->events(), eventsBefore), QList<RunEventKind>{RunEventKind::Crash});
        QCOMPARE(recorder->events().last().detail, QStringLiteral("stopped answering"));
        const QList<WatchReport> missed = reports.of(key, killedAt);
        QVERIFY(missed.last().status.outcome != ServerStatus::Answered);
        QVERIFY(missed.last().status.address.isEmpty());

        Standin back;
        if (!back.start(QStringLiteral("Comeback"), QStringLiteral("dm/mohdm2"), 8, roster, {}, standin.port)) {
            QVERIFY2(back.portTaken, qPrintable(back.output));
            QSKIP("another program took the port of the stopped server meanwhile");
        }
        const qsizetype backAt = reports.all.size();
        QVERIFY(reports.waitFor([&] { return reports.answered(key, backAt); }));
        QCOMPARE(kindsOf(recorder->events(), eventsBefore),
                 (QList<RunEventKind>{RunEventKind::Crash, RunEventKind::Start}));
        const QList<WatchReport> after = reports.of(key, backAt);
        const auto answer = std::find_if(after.begin(), after.end(), [](const WatchReport &r) {
            return r.status.outcome == ServerStatus::Answered;
        });
        QCOMPARE(answer->missed, 0);
        QCOMPARE(answer->status.map, QStringLiteral("dm/mohdm2"));
    }

    // Only the answer to an outstanding request of that server, from its address, changes its row; a
    // server that does not echo the challenge is known by its address.
    void datagramsThatAreNotTheAnswer_data()
    {
        QTest::addColumn<bool>("fromElsewhere");
        QTest::addColumn<QString>("challenge"); // "right", "wrong", "none"
        QTest::addColumn<bool>("taken");
        QTest::newRow("from elsewhere, with the request's challenge") << true << "right" << false;
        QTest::newRow("from elsewhere, without a challenge") << true << "none" << false;
        QTest::newRow("from the server, with another challenge") << false << "wrong" << false;
        QTest::newRow("from the server, with a challenge of its kind but not sent") << false << "forged" << false;
        QTest::newRow("from the server, without a challenge") << false << "none" << true;
        QTest::newRow("from the server, with the request's challenge") << false << "right" << true;
    }

    void datagramsThatAreNotTheAnswer()
    {
        QFETCH(bool, fromElsewhere);
        QFETCH(QString, challenge);
        QFETCH(bool, taken);
        Peer server;
        Peer elsewhere;
        QVERIFY(server.port && elsewhere.port);
        // One look, held open far longer than the case takes.
        StatusWatch watch(quickTiming(3600 * 1000, 60000));
        Reports reports(watch);
        const QString key = server.server().label();
        watch.watch(key, server.server());
        // Both dialects, as the server's is not known yet.
        QList<Peer::Request> requests;
        QVERIFY(server.waitFor(requests, 2));
        const Peer::Request request = requests.first();

        QByteArray sent = request.challenge;
        if (challenge == u"wrong")
            sent = "12345";
        else if (challenge == u"forged")
            sent = request.challenge.left(request.challenge.indexOf('-') + 1) + "1";
        else if (challenge == u"none")
            sent.clear();
        server.answer(request, statusText("Case", sent, "3 0 \"Bot\"\n"), true, fromElsewhere ? elsewhere.fd : -1);
        if (!taken)
            server.answer(request, statusText("Genuine", request.challenge), true);
        QVERIFY(reports.waitFor([&] { return !reports.of(key).isEmpty(); }));
        const WatchReport report = reports.of(key).first();
        QCOMPARE(report.status.outcome, ServerStatus::Answered);
        QCOMPARE(report.status.hostName, taken ? QStringLiteral("Case") : QStringLiteral("Genuine"));
        QCOMPARE(report.status.bots, taken ? 1 : 0);
        // The look has ended: a second answer, genuine or not, is no report.
        server.answer(request, statusText("Late", request.challenge), true);
        watch.lookNow(key);
        QVERIFY(server.waitFor(requests, 3));
        server.answer(requests.last(), statusText("Next", requests.last().challenge), true);
        QVERIFY(reports.waitFor([&] { return reports.of(key).size() >= 2; }));
        QCOMPARE(reports.of(key).at(1).status.hostName, QStringLiteral("Next"));
        // It has echoed a challenge now: an answer without one is not its own any more.
        watch.lookNow(key);
        QVERIFY(server.waitFor(requests, 4));
        server.answer(requests.last(), statusText("Spoofed", QByteArray()), true);
        server.answer(requests.last(), statusText("Third", requests.last().challenge), true);
        QVERIFY(reports.waitFor([&] { return reports.of(key).size() >= 3; }));
        QCOMPARE(reports.of(key).at(2).status.hostName, QStringLiteral("Third"));
    }

    // The first look comes at once, not an interval later, in both dialects; once the server has answered
    // in one, only that one is asked, also at the administrator's refresh.
    void firstLookAndRefreshInTheServersDialect()
    {
        Peer server;
        QVERIFY(server.port);
        StatusWatch watch(quickTiming(3600 * 1000, 60000));
        Reports reports(watch);
        const QString key = server.server().label();
        watch.watch(key, server.server());
        QList<Peer::Request> requests;
        QVERIFY(server.waitFor(requests, 2));
        QCOMPARE(requests.at(0).challenge, requests.at(1).challenge);
        QVERIFY(requests.at(0).marked != requests.at(1).marked);
        // The sibling engines' dialect: no marker byte.
        server.answer(requests.first(), statusText("Sibling", requests.first().challenge), false);
        QVERIFY(reports.waitFor([&] { return reports.of(key).size() == 1; }));

        requests.clear();
        watch.lookNow(key);
        QVERIFY(server.waitFor(requests, 1));
        server.answer(requests.first(), statusText("Sibling", requests.first().challenge), false);
        QVERIFY(reports.waitFor([&] { return reports.of(key).size() == 2; }));
        // The answer was taken after the look's requests had all gone out.
        requests += server.take();
        QCOMPARE(requests.size(), 1);
        QVERIFY(!requests.first().marked);
        QCOMPARE(reports.of(key).at(1).status.outcome, ServerStatus::Answered);
        QCOMPARE(reports.of(key).at(1).missed, 0);
    }

    // After unwatch() no report comes for the key and the server is asked nothing more; watching a key
    // again moves it to the new server.
    void unwatchAndReplace()
    {
        Peer first;
        Peer second;
        Peer marker;
        QVERIFY(first.port && second.port && marker.port);
        StatusWatch watch(quickTiming(200, 600));
        Reports reports(watch);
        watch.watch(QStringLiteral("a"), first.server());
        QList<Peer::Request> heardFirst;
        QVERIFY(first.waitFor(heardFirst, 1));
        QVERIFY(reports.waitFor([&] { return !reports.of(QStringLiteral("a")).isEmpty(); }));

        // The key moves to the second server.
        watch.watch(QStringLiteral("a"), second.server());
        const qsizetype replacedAt = reports.all.size();
        QVERIFY(reports.waitFor([&] {
            for (const Peer::Request &request : second.take())
                second.answer(request, statusText("Second", request.challenge), true);
            return reports.answered(QStringLiteral("a"), replacedAt);
        }));
        for (const WatchReport &report : reports.of(QStringLiteral("a"), replacedAt))
            QVERIFY(report.status.outcome != ServerStatus::Answered || report.status.hostName == u"Second");

        watch.unwatch(QStringLiteral("a"));
        QCOMPARE(watch.keys(), QStringList());
        const qsizetype unwatchedAt = reports.all.size();
        // Commands are taken in order: once the marker is asked, the key has gone from the watch.
        watch.watch(QStringLiteral("marker"), marker.server());
        QList<Peer::Request> heardMarker;
        QVERIFY(marker.waitFor(heardMarker, 1));
        first.take();
        second.take();
        // Two more looks at the marker, which the key would have had as well.
        QVERIFY(reports.waitFor([&] { return reports.of(QStringLiteral("marker")).size() >= 2; }));
        QVERIFY(first.take().isEmpty());
        QVERIFY(second.take().isEmpty());
        QVERIFY(reports.of(QStringLiteral("a"), unwatchedAt).isEmpty());
        QCOMPARE(watch.keys(), QStringList{"marker"});
    }

    // A server that cannot be reached is told how, and keeps being looked at.
    void unreachable_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("name that cannot be resolved")
            << "no-such-host.invalid" << int(ServerStatus::HostNotFound) << "no-such-host.invalid";
        // A port nobody holds: the host refuses each datagram.
        QTest::newRow("nothing listens") << "127.0.0.1" << int(ServerStatus::NothingListens) << "Nothing listens";
    }

    void unreachable()
    {
        QFETCH(QString, host);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        StatusWatch watch(quickTiming(200, 5000));
        Reports reports(watch);
        const RemoteServer server{host, freeUdpPort(), {}};
        watch.watch(server.label(), server);
        QVERIFY(reports.waitFor([&] { return reports.of(server.label()).size() >= 2; }));
        for (const WatchReport &report : reports.of(server.label()))
            QCOMPARE(int(report.status.outcome), outcome);
        const WatchReport second = reports.of(server.label()).at(1);
        QVERIFY2(second.status.message().contains(message), qPrintable(second.status.message()));
        QCOMPARE(second.missed, 2);
    }

    // One writer keeps the history of other servers too, each under its key, in order with its own.
    void historyOfOtherServers()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const auto sample = [](qint64 t, int humans, int bots) {
            return PollSample{t, humans, bots, QStringLiteral("dm/mohdm1"), true, {}};
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        const QString alpha = QStringLiteral("192.0.2.10:12203");
        const QString bravo = QStringLiteral("game.example.org:12203");
        std::shared_ptr<RunObserver> toAlpha;
        {
            HistoryWriter writer(path, QStringLiteral("/local.yrlmoh"));
            toAlpha = writer.observerFor(alpha);
            const std::shared_ptr<RunObserver> toBravo = writer.observerFor(bravo);
            toAlpha->sampleTaken(sample(now, 3, 1));
            toBravo->sampleTaken(sample(now, 0, 4));
            toAlpha->eventHappened(RunEvent{now + 1, RunEventKind::Crash, QStringLiteral("stopped answering")});
            writer.sampleTaken(sample(now, 7, 0));
            toAlpha->eventHappened(RunEvent{now + 2, RunEventKind::Start, {}});
            toBravo->sampleTaken(sample(now + 1000, 2, 4));
        }
        // The writer has gone: what its observers hear now is dropped, and harmless.
        toAlpha->sampleTaken(sample(now + 2000, 9, 9));

        HistoryStore store(path);
        QVERIFY2(store.open(false), qPrintable(store.problem()));
        const auto counts = [&](const QString &key) {
            QList<QPair<int, int>> found;
            for (const PollSample &s : store.samples(key, 0, now + 10000))
                found.append({s.humans, s.bots});
            return found;
        };
        QCOMPARE(counts(alpha), (QList<QPair<int, int>>{{3, 1}}));
        QCOMPARE(counts(bravo), (QList<QPair<int, int>>{{0, 4}, {2, 4}}));
        QCOMPARE(counts(QStringLiteral("/local.yrlmoh")), (QList<QPair<int, int>>{{7, 0}}));
        QCOMPARE(kindsOf(store.events(alpha, 0, now + 10000)),
                 (QList<RunEventKind>{RunEventKind::Crash, RunEventKind::Start}));
        QVERIFY(store.events(bravo, 0, now + 10000).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStatusWatch)
#include "tst_statuswatch.moc"
