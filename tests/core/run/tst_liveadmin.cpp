// Kick, ban, map and bot changes as requests to a session without a window: the console lines in
// order and with their spacing, the state the views are told, the questions, and the refusals that
// keep typed or reported text out of the console. The run happens in virtual time inside launch();
// the requests are made from its pauses, as a window would make them while the server runs.

#include "history/runrecord.h"
#include "run/consolechannel.h"
#include "run/liveadmin.h"
#include "run/session.h"
#include "run/serverrun.h"
#include "run/supervisor.h"
#include "run/virtualrunclock.h"
#include "staterecorder.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>

#include <QTest>

#include <functional>
#include <memory>

using namespace yrl;

namespace {

// Takes every line, as a server that runs, and answers "status" with the players it is given.
class RecordingProcess : public ConsoleChannel
{
public:
    explicit RecordingProcess(std::shared_ptr<VirtualRunClock> clock)
        : m_clock(std::move(clock))
    {
    }

    QStringList lines;
    QList<qint64> times;
    std::function<void(const QString &)> onLine;
    // The players of the next status answers; the harness puts the answer into the console.
    std::function<void(const QString &line)> answer;
    qint64 exitAtMs = 200'000;

    bool start() override { return true; }
    QString errorText() const override { return {}; }
    bool isRunning() override { return m_clock->now().time_since_epoch().count() < exitAtMs; }
    void writeLine(const QString &line) override
    {
        lines << line;
        times << m_clock->now().time_since_epoch().count();
        if (answer)
            answer(line);
        // A copy: the hook may take itself away while it runs.
        if (const auto hook = onLine)
            hook(line);
    }
    int readFd() const override { return -1; }
    void stop() override { exitAtMs = 0; }

private:
    std::shared_ptr<VirtualRunClock> m_clock;
};

QString playerLine(const char *num, int score, const char *name, const char *address)
{
    return QString::asprintf("%3s %5d %4d %-16s%7d %21s %5d %5d", num, score, 40, name, 0, address, 12203, 5000);
}

QString statusBlock(const QStringList &players)
{
    QString text = QStringLiteral("map: dm/mohdm1\n"
                                  "num score ping name            lastmsg address               qport rate\n"
                                  "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    for (const QString &p : players)
        text += p + u'\n';
    return text + u'\n';
}

// A session whose run happens inside launch(), in virtual time. The first poll (at 31 s) shows the
// players; the administrator's requests are made at a moment after it, with the state the window
// would show by then, and the run goes on until every line has gone out.
struct Harness {
    std::shared_ptr<VirtualRunClock> clock = std::make_shared<VirtualRunClock>();
    std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>(clock);
    Session session{clock};
    StateRecorder recorder; // what the run told, beside the session
    QStringList players;
    RunOptions options;
    QString banned;
    qint64 requestsFrom = 0; // where the lines of the requests begin
    VirtualRunClock::PauseHook hook;

    explicit Harness(const QStringList &playerLines = {})
        : players(playerLines)
    {
        options.autoKickEnabled = true;
        session.supervisor().setRunOnCallingThread(true);
        session.supervisor().setProcessFactory(
            [this](const QString &, const QStringList &, const QString &) { return process; });
        QObject::connect(&session, &Session::stateChanged, &session,
                         [this] { recorder.runStateChanged(run(), session.state()); });
        process->answer = [this](const QString &line) {
            if (line == QLatin1String("status"))
                session.run()->appendConsoleText(statusBlock(players));
        };
    }
    ServerRun &run() { return *session.run(); }
    // Runs the server; `requests` is called once, at 40 s, after the first poll.
    void runWith(const std::function<void()> &requests)
    {
        session.setOptions(options);
        session.setBannedListString(banned);
        bool done = false;
        clock->setPauseHook([&](RunClock::TimePoint now) {
            if (hook)
                hook(now);
            if (done || now.time_since_epoch().count() < 40'000)
                return;
            done = true;
            // What the window shows by now.
            QCoreApplication::processEvents();
            recorder.clear();
            requestsFrom = process->lines.size();
            requests();
        });
        session.prepareRun(QString());
        process->exitAtMs = 55'000;
        QVERIFY(session.launch(LaunchParameters{QStringLiteral("/nonexistent"), 12203}));
        QCoreApplication::processEvents();
    }
    // The lines the requests sent.
    QStringList sent() const { return process->lines.mid(requestsFrom); }
    QList<qint64> sentAt() const { return process->times.mid(requestsFrom); }
    // The name column as the administrator's table shows it.
    QString nameAt(qsizetype row) { return session.state().players.value(row).shownName(); }
    qint64 nowMs() const { return clock->now().time_since_epoch().count(); }
    // Answers every question with `yes`, and keeps them as "title|message".
    void answerAll(bool yes)
    {
        auto asked = std::make_shared<QStringList>();
        QObject::connect(&session, &Session::questionAsked, &session, [this, asked, yes](const SessionQuestion &q) {
            *asked << q.title + u'|' + q.message;
            session.answer(q.id, yes);
        });
        m_asked = asked;
    }
    QStringList asked() const { return m_asked ? *m_asked : QStringList(); }

private:
    std::shared_ptr<QStringList> m_asked;
};

// Three players, highest score first: rows 0 "Sniper", 1 "x;quit", 2 "NoPort" (address "IP Error").
const QStringList kPlayers{playerLine("  7", 30, "Sniper", "192.0.2.10:27901"),
                           playerLine(" 12", 20, "x;quit", "192.0.2.11:27901"),
                           playerLine("  3", 10, "NoPort", "192.0.2.12")};

QString padded(const char *name)
{
    return QString::asprintf("%-16s", name);
}

// The run's events as the player history receives them: "kind: detail".
class EventRecorder : public yrl::RunObserver
{
public:
    void sampleTaken(const yrl::PollSample &) override {}
    void eventHappened(const yrl::RunEvent &e) override { events << yrl::runEventName(e.kind) + ": " + e.detail; }
    QStringList events;
};

} // namespace

class TestLiveAdmin : public QObject
{
    Q_OBJECT

private slots:
    void kick_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("statusName");
        // Field 0 holds "  7": the kick line carries the bare number.
        QTest::newRow("padded client number")
            << 0 << QStringList{"say ---- The admin is kicking " + padded("Sniper") + "...", "clientkick 7"}
            << padded("Sniper");
        // The name reaches the console as chat, never as a second command.
        QTest::newRow("name with a command")
            << 1 << QStringList{"say ---- The admin is kicking " + padded("x,quit") + "...", "clientkick 12"}
            << padded("x;quit");
    }

    // The request returns at once; the lines follow on the supervision side with their spacing, and
    // the kick's own pause keeps the next line off for another 0.5 s.
    void kick()
    {
        QFETCH(int, row);
        QFETCH(QStringList, lines);
        QFETCH(QString, statusName);
        Harness h(kPlayers);
        qint64 requested = -1;
        qint64 returned = -1;
        h.runWith([&] {
            requested = h.nowMs();
            QCOMPARE(h.session.kick(row), AdminOutcome::Done);
            h.session.command("after the kick");
            returned = h.nowMs();
        });
        QCOMPARE(returned, requested);
        QCOMPARE(h.sent(), lines + QStringList{"say after the kick"});
        const QList<qint64> at = h.sentAt();
        QCOMPARE(at[1] - at[0], 250);
        QCOMPARE(at[2] - at[1], 750);
        QCOMPARE(h.nameAt(row), QString("------- KICKED!"));
        const QStringList told = h.recorder.events();
        // Told while the lines go out, then done.
        for (const QString &event : {"status:answering:Kicked: " + statusName, QString("busy:on"),
                                     QString("status:answering:A message was sent by the admin."), QString("busy:off")})
            QVERIFY2(told.contains(event), qPrintable(event));
        QVERIFY(told.indexOf("busy:on") < told.lastIndexOf("busy:off"));
    }

    // The row keeps the player's name under its mark; a second kick sends nothing, since the client
    // number may already be somebody else's, and a ban still names the player, not the mark.
    void kickedRowIsNotKickedAgain()
    {
        Harness h(kPlayers);
        h.runWith([&] {
            h.session.kick(0);
            // Again at once, before this thread has been told of the mark: the run knows.
            QCOMPARE(h.session.kick(0), AdminOutcome::AlreadyKicked);
            QCoreApplication::processEvents();
            QCOMPARE(h.session.state().players.value(0)[3], padded("Sniper"));
            QCOMPARE(h.session.kick(0), AdminOutcome::AlreadyKicked);
            QCOMPARE(h.session.ban(0), AdminOutcome::Done);
        });
        QCOMPARE(h.sent().filter("clientkick").size(), 1);
        QVERIFY(!h.sent().join(u'\n').contains(QLatin1String("KICKED!")));
        QVERIFY(h.sent().last().contains(padded("Sniper")));
    }

    // What the administrator does goes into the player history beside what auto-kick and the polls report;
    // the player's name as a terminal may show it.
    void actionsReachThePlayerHistory()
    {
        Harness h(kPlayers);
        const auto recorder = std::make_shared<EventRecorder>();
        h.hook = [&](RunClock::TimePoint) {
            if (h.session.run())
                h.session.run()->setObserver(recorder);
            h.hook = nullptr;
        };
        h.runWith([&] {
            recorder->events.clear();
            QCOMPARE(h.session.kick(1), AdminOutcome::Done);
            QCOMPARE(h.session.ban(0), AdminOutcome::Done);
            QCOMPARE(h.session.changeMap("obj/obj_team2"), AdminOutcome::Done);
            QCOMPARE(h.session.changeMap("dm/mohdm1;quit"), AdminOutcome::Refused);
        });
        QCOMPARE(recorder->events.mid(0, 3),
                 (QStringList{"kick: x;quit (192.0.2.11)", "ban: Sniper (192.0.2.10)", "admin-map: obj/obj_team2"}));
    }

    void kickRefusals_data()
    {
        QTest::addColumn<QStringList>("players");
        QTest::addColumn<int>("row");
        QTest::addColumn<AdminOutcome>("outcome");
        QTest::newRow("row past the end") << kPlayers << 3 << AdminOutcome::NoEntry;
        QTest::newRow("negative row") << kPlayers << -1 << AdminOutcome::NoEntry;
        // Read as a number this would be client 0: somebody else.
        QTest::newRow("no client number")
            << QStringList{playerLine("abc", 5, "Odd", "192.0.2.20:1")} << 0 << AdminOutcome::Refused;
    }

    void kickRefusals()
    {
        QFETCH(QStringList, players);
        QFETCH(int, row);
        QFETCH(AdminOutcome, outcome);
        Harness h(players);
        h.runWith([&] { QCOMPARE(h.session.kick(row), outcome); });
        QVERIFY(h.sent().filter(QRegularExpression("^(say|clientkick)")).isEmpty());
        QVERIFY(h.recorder.eventsStartingWith("status:answering").isEmpty());
    }

    // A poll lands before the kick's mark is set and puts another player at the row: the mark stays
    // with the entry that was kicked, and the newcomer is shown as he is.
    void kickMarksOnlyTheEntryItKicked()
    {
        Harness h(kPlayers);
        h.runWith([&] {
            h.players = {playerLine(" 12", 20, "Medic", "192.0.2.11:27901")};
            h.session.run()->pollServer();
            h.session.kick(0); // the row the window still shows: Sniper
        });
        QCOMPARE(h.nameAt(0), padded("Medic"));
        QVERIFY(h.sent().contains("clientkick 7"));
    }

    void ban_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("autoKick");
        QTest::addColumn<QString>("listBefore");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("listAfter");
        const QString bannedSay = "say ---- " + padded("Sniper")
                                  + " is BANNED from this server by the admin and will be kicked within 30 seconds.";
        QTest::newRow("empty list") << 0 << true << "" << QStringList{bannedSay} << "192.0.2.10";
        QTest::newRow("list with addresses")
            << 0 << true << "10.0.0.1 10.0.0.2" << QStringList{bannedSay} << "10.0.0.1 10.0.0.2 192.0.2.10";
        // Already banned: appended again, the list keeps both.
        QTest::newRow("already banned") << 0 << true << "192.0.2.10" << QStringList{bannedSay}
                                        << "192.0.2.10 192.0.2.10";
        // Nothing else would kick during this run, so the ban keeps its announcement itself.
        QTest::newRow("auto-kick off") << 0 << false << "" << QStringList{bannedSay, "clientkick 7"} << "192.0.2.10";
        QTest::newRow("name with a command")
            << 1 << true << ""
            << QStringList{"say ---- " + padded("x,quit")
                           + " is BANNED from this server by the admin and will be kicked within 30 seconds."}
            << "192.0.2.11";
    }

    void ban()
    {
        QFETCH(int, row);
        QFETCH(bool, autoKick);
        QFETCH(QString, listBefore);
        QFETCH(QStringList, lines);
        QFETCH(QString, listAfter);
        Harness h(kPlayers);
        h.options.autoKickEnabled = autoKick;
        h.banned = listBefore;
        h.answerAll(true);
        QSignalSpy written(&h.session, &Session::banListChanged);
        PlayerEntry entry;
        h.runWith([&] {
            entry = h.session.state().players.value(row);
            QCOMPARE(h.session.ban(row), AdminOutcome::Done);
            // Stopped before the next poll, whose auto-kick would act on the new list.
            h.process->exitAtMs = 60'000;
        });
        QCOMPARE(h.asked(),
                 QStringList{LiveAdmin::banQuestionTitle(entry[4]) + u'|' + LiveAdmin::banQuestionMessage(entry[3])});
        QCOMPARE(h.sent(), lines);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().first().toString(), listAfter);
        QCOMPARE(h.session.bannedListString(), listAfter);
        QVERIFY(h.run().banListChanged());
        QVERIFY(h.recorder.events().contains("status:answering:BANNED: " + entry[3]));
        // The kicked entry shows it until the next poll; a ban left to auto-kick changes no entry.
        QCOMPARE(h.nameAt(row) == QLatin1String("------- KICKED!"), !autoKick);
    }

    void banWithoutEffect_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<AdminOutcome>("outcome");
        QTest::addColumn<int>("questions");
        QTest::newRow("IP Error: silently ignored") << 2 << true << AdminOutcome::Ignored << 0;
        QTest::newRow("Cancel") << 0 << false << AdminOutcome::Cancelled << 1;
        QTest::newRow("row gone") << 5 << true << AdminOutcome::NoEntry << 0;
    }

    void banWithoutEffect()
    {
        QFETCH(int, row);
        QFETCH(bool, answer);
        QFETCH(AdminOutcome, outcome);
        QFETCH(int, questions);
        Harness h(kPlayers);
        h.banned = "10.0.0.1";
        h.answerAll(answer);
        QSignalSpy written(&h.session, &Session::banListChanged);
        h.runWith([&] { QCOMPARE(h.session.ban(row), outcome); });
        QCOMPARE(h.asked().size(), questions);
        QCOMPARE(written.size(), 0);
        QVERIFY(!h.run().banListChanged());
        QVERIFY(h.sent().filter("BANNED").isEmpty());
    }

    // A ban asked while the run ends is still written to the list, and sends nothing.
    void banAnsweredAfterTheRunEnded()
    {
        Harness h(kPlayers);
        QList<int> open;
        QObject::connect(&h.session, &Session::questionAsked, &h.session,
                         [&](const SessionQuestion &q) { open << q.id; });
        QSignalSpy written(&h.session, &Session::banListChanged);
        h.runWith([&] { QCOMPARE(h.session.ban(0), AdminOutcome::Asked); });
        QVERIFY(!h.session.isBusy());
        QCOMPARE(open.size(), 1);
        h.session.answer(open.first(), true);
        QCOMPARE(written.size(), 1);
        QCOMPARE(h.session.bannedListString(), QString("192.0.2.10"));
        QVERIFY(h.sent().filter("BANNED").isEmpty());
        // An answer to a question no longer open changes nothing.
        h.session.answer(open.first(), true);
        QCOMPARE(written.size(), 1);
    }

    void changeMap_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<AdminOutcome>("outcome");
        QTest::newRow("stock map") << "obj/obj_team2" << AdminOutcome::Done;
        QTest::newRow("second command") << "dm/mohdm1;quit" << AdminOutcome::Refused;
        QTest::newRow("line break") << "dm/mohdm1\nquit" << AdminOutcome::Refused;
        QTest::newRow("quote") << "dm/\"x" << AdminOutcome::Refused;
        QTest::newRow("empty") << "" << AdminOutcome::Refused;
    }

    void changeMap()
    {
        QFETCH(QString, map);
        QFETCH(AdminOutcome, outcome);
        Harness h;
        h.runWith([&] { QCOMPARE(h.session.changeMap(map), outcome); });
        if (outcome == AdminOutcome::Done) {
            QCOMPARE(h.sent().mid(0, 2),
                     (QStringList{"say ---- The admin is changing the current map...", "map " + map}));
            QCOMPARE(h.recorder.events().mid(0, 3),
                     (QStringList{"status:answering:Changing the current map...", "busy:on", "busy:off"}));
        } else {
            QVERIFY(h.sent().filter(QRegularExpression("^(say|map)")).isEmpty());
            QVERIFY(h.recorder.eventsStartingWith("status:answering").isEmpty());
        }
    }

    void changeBots_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<bool>("zeroBots"); // the answer, should the question come
        QTest::addColumn<AdminOutcome>("outcome");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("botsLabel");
        QTest::addColumn<QString>("sent"); // the text in the announcement and the command
        QTest::newRow("below the limit") << "15" << 16 << true << AdminOutcome::Done << ""
                                         << "15"
                                         << "15";
        QTest::newRow("full, Zero bots") << "16" << 16 << true << AdminOutcome::Done << "16/16"
                                         << "0"
                                         << "0";
        QTest::newRow("full, Never mind") << "20" << 16 << false << AdminOutcome::Done << "20/16"
                                          << "20"
                                          << "20";
        QTest::newRow("no player limit") << "40" << 0 << true << AdminOutcome::Done << ""
                                         << "40"
                                         << "40";
        // The main window gets 0; the server gets the text as it stands.
        QTest::newRow("empty") << "" << 8 << true << AdminOutcome::Done << ""
                               << "0"
                               << "";
        QTest::newRow("second command") << "4;quit" << 16 << true << AdminOutcome::Refused << ""
                                        << ""
                                        << "";
        QTest::newRow("blank before") << " 4" << 16 << true << AdminOutcome::Refused << ""
                                      << ""
                                      << "";
        QTest::newRow("negative") << "-1" << 16 << true << AdminOutcome::Refused << ""
                                  << ""
                                  << "";
    }

    void changeBots()
    {
        QFETCH(QString, typed);
        QFETCH(int, maxPlayers);
        QFETCH(bool, zeroBots);
        QFETCH(AdminOutcome, outcome);
        QFETCH(QString, asked);
        QFETCH(QString, botsLabel);
        QFETCH(QString, sent);
        Harness h;
        h.answerAll(zeroBots);
        QSignalSpy changed(&h.session, &Session::botsChanged);
        h.runWith([&] { QCOMPARE(h.session.changeBots(typed, maxPlayers), outcome); });
        const QString question = asked.isEmpty() ? QString()
                                                 : QString(LiveAdmin::kMoreBotsTitle) + u'|'
                                                       + LiveAdmin::moreBotsMessage(asked.section('/', 0, 0).toInt(),
                                                                                    asked.section('/', 1).toInt());
        QCOMPARE(h.asked().join(""), question);
        if (outcome != AdminOutcome::Done) {
            QVERIFY(h.sent().filter(QRegularExpression("^(say|set)")).isEmpty());
            QCOMPARE(changed.size(), 0);
            return;
        }
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toString(), botsLabel);
        QCOMPARE(changed.first().at(1).toString(), sent);
        QCOMPARE(h.sent().mid(0, 2),
                 (QStringList{"say ---- The admin has changed the number of bots to " + sent + "...",
                              "set bot_minplayers " + sent}));
    }

    // Without anybody to ask, the session answers by its own rule: ban, keep the bots.
    void questionsWithoutAFrontEnd()
    {
        Harness h(kPlayers);
        QSignalSpy bots(&h.session, &Session::botsChanged);
        h.runWith([&] {
            QCOMPARE(h.session.ban(0), AdminOutcome::Done);
            QCOMPARE(h.session.changeBots("20", 16), AdminOutcome::Done);
        });
        QCOMPARE(h.session.bannedListString(), QString("192.0.2.10"));
        QCOMPARE(bots.first().at(0).toString(), QString("20"));
    }

    // The server crashes; while the end of the run is shown, the administrator still clicks. Nothing is
    // queued that would never go out, and the crash stays a crash.
    void requestsAfterTheServerHasGone()
    {
        Harness h(kPlayers);
        const auto recorder = std::make_shared<EventRecorder>();
        bool tried = false;
        h.hook = [&](RunClock::TimePoint) {
            if (const auto run = h.session.run())
                run->setObserver(recorder);
            if (tried || !h.session.run() || h.run().gameIsRunning() || !h.session.isBusy())
                return;
            tried = true;
            QCoreApplication::processEvents();
            QCOMPARE(h.session.kick(0), AdminOutcome::NoServer);
            QCOMPARE(h.session.changeMap("dm/mohdm2"), AdminOutcome::NoServer);
            QVERIFY(!h.session.quit());
            h.session.disconnectRemote();
            h.session.command("anyone there?");
        };
        h.runWith([] {});
        QVERIFY(tried);
        QCOMPARE(h.session.state().launchStatusKind, StatusKind::NotAnswering);
        QVERIFY(!h.session.state().busy);
        QVERIFY(!h.session.state().quitting);
        QVERIFY(h.process->lines.filter(QRegularExpression("kicking|clientkick|anyone|map ")).isEmpty());
        QVERIFY(recorder->events.filter(QRegularExpression("^(kick|quit|admin-map)")).isEmpty());
        QVERIFY(!recorder->events.filter("crash").isEmpty());
    }

    void noRunYet()
    {
        Session session(std::make_shared<VirtualRunClock>());
        QCOMPARE(session.kick(0), AdminOutcome::NoServer);
        QCOMPARE(session.ban(0), AdminOutcome::NoServer);
        QCOMPARE(session.changeMap("dm/mohdm1"), AdminOutcome::NoServer);
        QCOMPARE(session.changeBots("4", 16), AdminOutcome::NoServer);
        QVERIFY(!session.quit());
        session.command("say nobody hears this");
        QVERIFY(!session.run());
    }
};

QTEST_GUILESS_MAIN(TestLiveAdmin)
#include "tst_liveadmin.moc"
