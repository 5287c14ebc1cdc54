// Kick, ban, map and bot changes on a run without a window: the console lines in order, what the
// management window is told, and the refusals that keep typed or reported text out of the console.

#include "history/runrecord.h"
#include "run/consolechannel.h"
#include "run/liveadmin.h"
#include "run/runhost.h"
#include "run/serverrun.h"
#include "run/supervisor.h"
#include "run/virtualrunclock.h"

#include <QTest>

#include <functional>
#include <memory>

using namespace yrl;

namespace {

// Takes every line, as a server that runs.
class RecordingProcess : public ConsoleChannel
{
public:
    QStringList lines;
    std::function<void(const QString &)> onLine;
    // Answers "status" the way a server does: into the console, while the poll waits for it.
    std::function<void()> answerStatus;

    bool start() override { return true; }
    QString errorText() const override { return {}; }
    bool isRunning() override { return true; }
    void writeLine(const QString &line) override
    {
        lines << line;
        if (line == QLatin1String("status") && answerStatus)
            std::exchange(answerStatus, nullptr)();
        // A copy: the hook may take itself away while it runs.
        if (const auto hook = onLine)
            hook(line);
    }
    int readFd() const override { return -1; }
    void stop() override {}
};

class RecordingHost : public RunHost
{
public:
    RunOptions opts;
    QString banned;
    QStringList events;

    RunOptions options() override { return opts; }
    QString bannedListString() override { return banned; }
    void setStatusMessage(const QString &) override {}
    void stopSpinner() override {}
    void applyIdleState() override {}
    void setManServerName(const QString &) override {}
    void setManServerStatus(const QString &text, StatusColour colour) override
    {
        static const char *names[] = {"black", "red", "blue"};
        events << QStringLiteral("status:%1:%2").arg(names[int(colour)], text);
    }
    void setManSpinner(bool turning) override { events << (turning ? "spinner:on" : "spinner:off"); }
    void setManQuitButtonEnabled(bool) override {}
    void setCurrentServMess(const QString &) override {}
    void setCurrentMap(const QString &) override {}
    void setPlayerCountText(const QString &) override {}
    void reloadPlayerTable() override { events << "reload"; }
    void showManagementWindow() override {}
    void hideManagementWindow() override {}
    void consoleChanged(const QString &, bool) override {}
    bool confirmQuitWithPlayers() override { return true; }
    void reloadBanList() override {}
    void updateApplicationBadge(int) override {}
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

// A prepared run with a recording process and the given players, as the last poll left them.
struct Harness {
    std::shared_ptr<VirtualRunClock> clock = std::make_shared<VirtualRunClock>();
    RecordingHost host;
    std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();
    Supervisor supervisor{host, clock};
    LiveAdmin admin{supervisor, clock};

    explicit Harness(const QStringList &playerLines = {})
    {
        supervisor.prepareRun(QString());
        run().setProcess(process);
        host.opts.autoKickEnabled = true;
        if (!playerLines.isEmpty())
            showPlayers(playerLines);
    }
    ServerRun &run() { return *supervisor.run(); }
    void showPlayers(const QStringList &playerLines)
    {
        poll(playerLines);
        process->lines.clear();
        host.events.clear();
    }
    // A poll the server answers with these players.
    void poll(const QStringList &playerLines)
    {
        process->answerStatus = [this, block = statusBlock(playerLines)] { run().appendConsoleText(block); };
        run().pollServer();
    }
    // The name column as the administrator's table shows it.
    QString nameAt(qsizetype row) { return run().playerAt(row).value().shownName(); }
    qint64 nowMs() const { return clock->now().time_since_epoch().count(); }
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
        QTest::newRow("padded client number") << 0
                                               << QStringList{"say ---- The admin is kicking " + padded("Sniper")
                                                                  + "...",
                                                              "clientkick 7"}
                                               << padded("Sniper");
        // The name reaches the console as chat, never as a second command.
        QTest::newRow("name with a command") << 1
                                              << QStringList{"say ---- The admin is kicking " + padded("x,quit")
                                                                 + "...",
                                                             "clientkick 12"}
                                              << padded("x;quit");
    }

    void kick()
    {
        QFETCH(int, row);
        QFETCH(QStringList, lines);
        QFETCH(QString, statusName);
        Harness h(kPlayers);
        const qint64 before = h.nowMs();
        QCOMPARE(h.admin.manKickPlayer(row), AdminOutcome::Done);
        QCOMPARE(h.process->lines, lines);
        QCOMPARE(h.nameAt(row), QString("------- KICKED!"));
        QCOMPARE(h.host.events,
                 (QStringList{"spinner:on", "status:blue:Kicked: " + statusName, "reload", "spinner:off"}));
        // Two lines and the kick's own pause, all before the table is shown again.
        QCOMPARE(h.nowMs() - before, 1000);
    }

    // The row keeps the player's name under its mark; a second kick sends nothing, since the client
    // number may already be somebody else's, and a ban still names the player, not the mark.
    void kickedRowIsNotKickedAgain()
    {
        Harness h(kPlayers);
        h.admin.manKickPlayer(0);
        QCOMPARE(h.run().playerAt(0).value()[3], padded("Sniper"));
        h.process->lines.clear();
        QCOMPARE(h.admin.manKickPlayer(0), AdminOutcome::AlreadyKicked);
        QVERIFY(h.process->lines.isEmpty());
        QCOMPARE(h.admin.manBanPlayer(0, LiveAdmin::alwaysYes(), nullptr), AdminOutcome::Done);
        QVERIFY(!h.process->lines.join(u'\n').contains(QLatin1String("KICKED!")));
        QVERIFY(h.process->lines.join(u'\n').contains(padded("Sniper")));
    }

    // What the administrator does goes into the player history beside what auto-kick and the polls report;
    // the player's name as a terminal may show it.
    void actionsReachThePlayerHistory()
    {
        Harness h(kPlayers);
        const auto recorder = std::make_shared<EventRecorder>();
        h.run().setObserver(recorder);
        QCOMPARE(h.admin.manKickPlayer(1), AdminOutcome::Done);
        QCOMPARE(h.admin.manBanPlayer(0, LiveAdmin::alwaysYes(), nullptr), AdminOutcome::Done);
        QCOMPARE(h.admin.changeMap("obj/obj_team2"), AdminOutcome::Done);
        QCOMPARE(h.admin.changeMap("dm/mohdm1;quit"), AdminOutcome::Refused);
        QCOMPARE(recorder->events, (QStringList{"kick: x;quit (192.0.2.11)", "ban: Sniper (192.0.2.10)",
                                                "admin-map: obj/obj_team2"}));
    }

    void kickRefusals_data()
    {
        QTest::addColumn<QStringList>("players");
        QTest::addColumn<int>("row");
        QTest::addColumn<AdminOutcome>("outcome");
        QTest::newRow("row past the end") << kPlayers << 3 << AdminOutcome::NoEntry;
        QTest::newRow("negative row") << kPlayers << -1 << AdminOutcome::NoEntry;
        // Read as a number this would be client 0: somebody else.
        QTest::newRow("no client number") << QStringList{playerLine("abc", 5, "Odd", "192.0.2.20:1")} << 0
                                          << AdminOutcome::Refused;
    }

    void kickRefusals()
    {
        QFETCH(QStringList, players);
        QFETCH(int, row);
        QFETCH(AdminOutcome, outcome);
        Harness h(players);
        QCOMPARE(h.admin.manKickPlayer(row), outcome);
        QVERIFY(h.process->lines.isEmpty());
        QVERIFY(h.host.events.isEmpty());
    }

    void kickMarksOnlyTheEntryItKicked()
    {
        // A poll lands while the kick lines go out and puts another player at the row.
        Harness h(kPlayers);
        h.process->onLine = [&](const QString &line) {
            if (line.startsWith("clientkick")) {
                h.process->onLine = nullptr;
                h.poll({playerLine(" 12", 20, "Medic", "192.0.2.11:27901")});
            }
        };
        h.admin.manKickPlayer(0);
        QCOMPARE(h.nameAt(0), padded("Medic"));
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
        QTest::newRow("list with addresses") << 0 << true << "10.0.0.1 10.0.0.2" << QStringList{bannedSay}
                                             << "10.0.0.1 10.0.0.2 192.0.2.10";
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
        h.host.opts.autoKickEnabled = autoKick;
        h.host.banned = listBefore;
        QStringList asked;
        QStringList written;
        const auto confirm = [&](const QString &address, const QString &name) {
            asked << address + u'|' + name;
            return true;
        };
        const auto write = [&](const QString &text) { written << text; };

        const PlayerEntry entry = h.run().playerAt(row).value();
        QCOMPARE(h.admin.manBanPlayer(row, confirm, write), AdminOutcome::Done);
        QCOMPARE(asked, QStringList{entry[4] + u'|' + entry[3]});
        QCOMPARE(h.process->lines, lines);
        QCOMPARE(written, QStringList{listAfter});
        QVERIFY(h.run().banListChanged());
        QStringList events{"spinner:on", "status:blue:BANNED: " + entry[3], "spinner:off"};
        if (!autoKick)
            events.insert(1, "reload");
        QCOMPARE(h.host.events, events);
        // The kicked entry shows it until the next poll; a ban left to auto-kick changes no entry.
        QCOMPARE(h.nameAt(row) == QLatin1String("------- KICKED!"), !autoKick);
    }

    void banConfirmedTwiceAppendsTwice()
    {
        Harness h(kPlayers);
        const auto write = [&](const QString &text) { h.host.banned = text; };
        h.admin.manBanPlayer(0, LiveAdmin::alwaysYes(), write);
        h.admin.manBanPlayer(0, LiveAdmin::alwaysYes(), write);
        QCOMPARE(h.host.banned, QString("192.0.2.10 192.0.2.10"));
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
        h.host.banned = "10.0.0.1";
        int asked = 0;
        bool written = false;
        const auto confirm = [&](const QString &, const QString &) {
            ++asked;
            return answer;
        };
        QCOMPARE(h.admin.manBanPlayer(row, confirm, [&](const QString &) { written = true; }), outcome);
        QCOMPARE(asked, questions);
        QVERIFY(!written);
        QVERIFY(!h.run().banListChanged());
        QVERIFY(h.process->lines.isEmpty());
        QVERIFY(h.host.events.isEmpty());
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
        QCOMPARE(h.admin.changeMap(map), outcome);
        if (outcome == AdminOutcome::Done) {
            QCOMPARE(h.process->lines,
                     (QStringList{"say ---- The admin is changing the current map...", "map " + map}));
            QCOMPARE(h.host.events,
                     (QStringList{"spinner:on", "status:blue:Changing the current map...", "spinner:off"}));
        } else {
            QVERIFY(h.process->lines.isEmpty());
            QVERIFY(h.host.events.isEmpty());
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
        QTest::newRow("below the limit") << "15" << 16 << true << AdminOutcome::Done << "" << "15" << "15";
        QTest::newRow("full, Zero bots") << "16" << 16 << true << AdminOutcome::Done << "16/16" << "0" << "0";
        QTest::newRow("full, Never mind") << "20" << 16 << false << AdminOutcome::Done << "20/16" << "20" << "20";
        QTest::newRow("no player limit") << "40" << 0 << true << AdminOutcome::Done << "" << "40" << "40";
        // The main window gets 0; the server gets the text as it stands.
        QTest::newRow("empty") << "" << 8 << true << AdminOutcome::Done << "" << "0" << "";
        QTest::newRow("second command") << "4;quit" << 16 << true << AdminOutcome::Refused << "" << "" << "";
        QTest::newRow("blank before") << " 4" << 16 << true << AdminOutcome::Refused << "" << "" << "";
        QTest::newRow("negative") << "-1" << 16 << true << AdminOutcome::Refused << "" << "" << "";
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
        QString question;
        const auto ask = [&](int bots, int max) {
            question = QStringLiteral("%1/%2").arg(bots).arg(max);
            return zeroBots;
        };
        const BotsChange change = h.admin.changeBotsAmount(typed, maxPlayers, ask);
        QCOMPARE(change.outcome, outcome);
        QCOMPARE(question, asked);
        if (outcome != AdminOutcome::Done) {
            QVERIFY(h.process->lines.isEmpty());
            QVERIFY(h.host.events.isEmpty());
            return;
        }
        QCOMPARE(change.botsLabel, botsLabel);
        QCOMPARE(change.manSetBotsLabel, sent);
        QCOMPARE(h.process->lines, (QStringList{"say ---- The admin has changed the number of bots to " + sent + "...",
                                                "set bot_minplayers " + sent}));
        QCOMPARE(h.host.events,
                 (QStringList{"spinner:on", "status:blue:Changed the amount of bots...", "spinner:off"}));
    }

    void noRunYet()
    {
        RecordingHost host;
        auto clock = std::make_shared<VirtualRunClock>();
        Supervisor supervisor(host, clock);
        LiveAdmin admin(supervisor, clock);
        QCOMPARE(admin.manKickPlayer(0), AdminOutcome::NoServer);
        QCOMPARE(admin.manBanPlayer(0, LiveAdmin::alwaysYes(), nullptr), AdminOutcome::NoServer);
        QCOMPARE(admin.changeMap("dm/mohdm1"), AdminOutcome::NoServer);
        QCOMPARE(admin.changeBotsAmount("4", 16, nullptr).outcome, AdminOutcome::NoServer);
        QVERIFY(host.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLiveAdmin)
#include "tst_liveadmin.moc"
