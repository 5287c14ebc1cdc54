// The supervision loop in virtual time: a scripted process and a recording listener, so the timer rules
// of a run of many minutes or hours are checked to the millisecond in an instant.

#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "run/consolechannel.h"
#include "run/servermessages.h"
#include "run/serverrun.h"
#include "run/supervisor.h"
#include "history/runrecord.h"
#include "run/virtualrunclock.h"
#include "staterecorder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace yrl;

namespace {

qint64 msOf(RunClock::TimePoint t)
{
    return t.time_since_epoch().count();
}

struct Sent {
    qint64 ms;
    QString line;
};

// A dedicated server that exists only in virtual time.
class ScriptedProcess : public ConsoleChannel
{
public:
    explicit ScriptedProcess(std::shared_ptr<VirtualRunClock> clock)
        : m_clock(std::move(clock))
    {
    }

    bool startOk = true;
    QString startError;
    bool runsAfterStart = true;
    qint64 exitAtMs = 10LL * 3600 * 1000; // a safety net: every run ends
    int quitsToExit = 1;
    std::function<void(const QString &)> onLine; // the server's reaction to a console line
    int answerWait = 0;                          // like the remote console: answers may take this long

    QList<Sent> sent;
    QList<qint64> checks; // the moments the loop asked whether the process runs: its ticks

    bool start() override
    {
        m_started = startOk;
        m_running = startOk && runsAfterStart;
        return startOk;
    }
    QString errorText() const override { return startError; }
    bool isRunning() override
    {
        const qint64 now = msOf(m_clock->now());
        checks << now;
        if (now >= exitAtMs)
            m_running = false;
        return m_running;
    }
    void writeLine(const QString &line) override
    {
        if (!m_started || !m_running)
            return;
        sent << Sent{msOf(m_clock->now()), line};
        if (line == QLatin1String("quit") && ++m_quits >= quitsToExit)
            m_running = false;
        if (onLine)
            onLine(line);
    }
    int readFd() const override { return -1; }
    void stop() override { m_running = false; }
    int answerWaitMs() const override { return answerWait; }

    QStringList lines() const
    {
        QStringList out;
        for (const Sent &s : sent)
            out << s.line;
        return out;
    }
    QList<Sent> linesStartingWith(const QString &prefix) const
    {
        QList<Sent> out;
        for (const Sent &s : sent) {
            if (s.line.startsWith(prefix))
                out << s;
        }
        return out;
    }
    // The first tick strictly after the moment.
    qint64 tickAfter(qint64 ms) const
    {
        for (qint64 t : checks) {
            if (t > ms)
                return t;
        }
        return -1;
    }

private:
    std::shared_ptr<VirtualRunClock> m_clock;
    bool m_started = false;
    bool m_running = false;
    int m_quits = 0;
};

// One supervisor with its virtual clock, scripted process and recording listener; the run happens
// inside launch(). The game folder holds a configuration file that the end of the run must remove.
struct Harness {
    std::shared_ptr<VirtualRunClock> clock = std::make_shared<VirtualRunClock>();
    StateRecorder host;
    RunOptions opts;
    std::shared_ptr<ScriptedProcess> process = std::make_shared<ScriptedProcess>(clock);
    Supervisor supervisor{&host, clock};
    QTemporaryDir gameFolder;
    LaunchParameters parameters;

    Harness()
    {
        supervisor.setRunOnCallingThread(true);
        supervisor.setProcessFactory([this](const QString &, const QStringList &, const QString &) {
            return std::static_pointer_cast<ConsoleChannel>(process);
        });
        QDir(gameFolder.path()).mkdir(QStringLiteral("main"));
        parameters.configFile = RunConfigFile::claim(gameFolder.path(), 12203);
        if (parameters.configFile)
            parameters.configFile->write(QStringLiteral("set sv_hostname test\n"));
        parameters.gameFolder = gameFolder.path();
        parameters.netPort = 12203;
        parameters.serverName = QStringLiteral("Test server");
        parameters.productHost = QStringLiteral("yrl.example");
        parameters.servMessText = QStringLiteral("Welcome\n");
        opts.servMessTime = 5;
        opts.servMessWait = 8;
    }

    // Calls `action` once, at the first pause that reaches the moment.
    void at(qint64 ms, std::function<void()> action)
    {
        auto done = std::make_shared<bool>(false);
        auto previous = std::make_shared<VirtualRunClock::PauseHook>(m_hook);
        m_hook = [=](RunClock::TimePoint now) {
            if (*previous)
                (*previous)(now);
            if (!*done && msOf(now) >= ms) {
                *done = true;
                action();
            }
        };
        clock->setPauseHook(m_hook);
    }

    // Prepares a run that reads `opts` and `banned`.
    void prepare()
    {
        supervisor.setOptions(opts);
        supervisor.setBannedListString(banned);
        supervisor.prepareRun(QStringLiteral("banner\n"));
    }
    void launch()
    {
        prepare();
        supervisor.launch(parameters);
    }

    QString banned;

private:
    VirtualRunClock::PauseHook m_hook;
};

QString playerLine(int num, int score, const char *name, const char *address)
{
    return QString::asprintf("%3d %5d %4d %-16s%7d %21s %5d %5d", num, score, 40, name, 50, address, 1234, 25000);
}

QString padded(const char *name)
{
    return QString::asprintf("%-16s", name);
}

// What a run reports to its history and notifications, as text.
class RecordingObserver : public RunObserver
{
public:
    QStringList reports;
    void sampleTaken(const PollSample &s) override
    {
        reports << QStringLiteral("sample:%1/%2/%3/%4/%5")
                       .arg(s.humans)
                       .arg(s.bots)
                       .arg(s.map)
                       .arg(s.complete ? "complete" : "no answer")
                       .arg(s.humanNames.join(u','));
    }
    void eventHappened(const RunEvent &e) override
    {
        reports << QStringLiteral("event:%1:%2").arg(runEventName(e.kind), e.detail);
    }
};

} // namespace

class TestSupervisor : public QObject
{
    Q_OBJECT

private slots:
    void serverMessageCycle();
    void messagesSwitchedOnLate();
    void quitDuringDuePoll();
    void endOfRun_data();
    void endOfRun();
    void pollThenAutoKickThenLeaders();
    void skippedRemoteAnswerChangesNothing();
    void runReportsWhatHappened_data();
    void runReportsWhatHappened();
    void heartBeatAfterEightHours();
    void launchRefusedUntilTheRunHasEnded();
    void scheduledEnd_data();
    void scheduledEnd();
    void tasksOfOneMinuteRunInListOrder();
    void endsThatMeet_data();
    void endsThatMeet();
};

// servMessTime 5, servMessWait 8: timer rules at tick granularity, with the 0.25 s of every line sent
// (each 30 s poll sends "status") moving the ticks on.
void TestSupervisor::serverMessageCycle()
{
    Harness h;
    h.opts.servMessEnabled = true;
    // normalised text: every line ends with "\n", so an empty element stands before the advert line
    h.parameters.servMessText = QStringLiteral("Welcome\nNo camping;quit\n");
    h.process->exitAtMs = 630'000; // inside the second cycle, before its second line
    h.launch();

    const QString advert = serverAdvertLine(h.parameters.productHost);
    const QList<Sent> says = h.process->linesStartingWith(QStringLiteral("say "));
    QVERIFY(says.size() >= 4);
    // Polls at 31.0, 62.25, ..., 281.0 s leave the ticks at x.25 s from 282.25 s on: the first line
    // goes out on the first tick after 300 s. The next is due at 308 s (8 s from the first line's due
    // time, not from 300.5 s). At 311.75 s a poll runs; the tick at 317 s takes the empty element and
    // sends nothing, so the advert line follows on the next tick.
    QCOMPARE(says[0].ms, 300'250);
    QCOMPARE(says[0].line, QStringLiteral("say Welcome"));
    QCOMPARE(says[1].ms, 308'500);
    QCOMPARE(says[1].line, QStringLiteral("say No camping,quit")); // a ';' would start a second command
    QCOMPARE(h.process->tickAfter(308'750), 309'750);
    QCOMPARE(says[2].ms, 318'000);
    QCOMPARE(says[2].line, QStringLiteral("say ") + advert);

    // The cycle runs out on the first tick after 324 s (advert at 316 + 8); the next one opens 300 s
    // after that tick.
    const qint64 ranOut = h.process->tickAfter(324'000);
    QCOMPARE(ranOut, 324'250);
    QCOMPARE(says[3].ms, h.process->tickAfter(ranOut + 300'000));
    QCOMPARE(says[3].line, QStringLiteral("say Welcome"));

    // The advert line is sent but never shown.
    QCOMPARE(h.host.eventsStartingWith(QStringLiteral("currentServMess:")),
             QStringList({"currentServMess:[Waiting to send first message.]", "currentServMess:Welcome",
                          "currentServMess:No camping;quit", "currentServMess:Welcome"}));
}

// With the messages off, their timers are not looked at; switched on later, every line whose time
// has passed goes out, one per tick.
void TestSupervisor::messagesSwitchedOnLate()
{
    Harness h;
    // Ticked at 400 s: the run reads its options at every tick.
    h.at(400'000, [&] {
        RunOptions on = h.opts;
        on.servMessEnabled = true;
        h.supervisor.setOptions(on);
    });
    h.parameters.servMessText = QStringLiteral("A\nB\nC\n");
    h.process->exitAtMs = 420'000;
    h.launch();

    const QList<Sent> says = h.process->linesStartingWith(QStringLiteral("say "));
    QCOMPARE(says.size(), 4);
    const qint64 first = h.process->tickAfter(399'999);
    QCOMPARE(says[0].ms, first);
    QCOMPARE(says[1].ms, h.process->tickAfter(says[0].ms));
    QCOMPARE(says[2].ms, h.process->tickAfter(says[1].ms));
    // the empty element takes one tick of its own
    QCOMPARE(says[3].ms, h.process->tickAfter(h.process->tickAfter(says[2].ms)));
    QCOMPARE(says[3].line, QStringLiteral("say ") + serverAdvertLine(h.parameters.productHost));
}

// The quit check comes first: a quit asked for while a poll is due sends "quit" instead, once a tick,
// until the process has gone.
void TestSupervisor::quitDuringDuePoll()
{
    Harness h;
    h.process->quitsToExit = 3;
    h.at(30'500, [&] { h.supervisor.requestQuit(); });
    h.launch();

    QCOMPARE(h.process->lines(), QStringList({"say ---- The admin is quitting the server...", "quit", "quit", "quit"}));
    const QList<Sent> quits = h.process->linesStartingWith(QStringLiteral("quit"));
    // asked at 31 s, the end of the pause of the tick whose poll is due (the request's line takes 0.25 s)
    QCOMPARE(quits[0].ms, 31'250);
    QCOMPARE(quits[1].ms, 32'500);
    QCOMPARE(quits[2].ms, 33'750);
    QVERIFY(h.host.events().contains(QStringLiteral("status:answering:Please wait, server is going down...")));
    QVERIFY(h.host.events().contains(QStringLiteral("quitting")));
    QVERIFY(!h.supervisor.gameIsRunning());
}

void TestSupervisor::endOfRun_data()
{
    QTest::addColumn<bool>("startOk");
    QTest::addColumn<qint64>("exitAtMs"); // 0: the process has ended before the loop looks
    QTest::addColumn<bool>("banListChanged");
    QTest::addColumn<bool>("signOn");
    QTest::addColumn<QStringList>("expectedTail"); // what the run tells after its start

    const QStringList ending{"phase:ending", "console+\nPlease wait, server is going down...\n", "phase:closing",
                             "launchStatus:not answering:The server is not running.", "phase:ended"};
    QTest::newRow("cannot start") << false << qint64(0) << false << false
                                  << QStringList{"console+\nCannot start: no such file\n"} + ending;
    QTest::newRow("exits at once, signed on, a ban during the run") << true << qint64(0) << true << true << ending;
    QTest::newRow("crashes after 5 s") << true << qint64(5'000) << false << false
                                       << QStringList{"phase:running", "launchStatus:running:The server is running.",
                                                      "currentServMess:[Waiting to send first message.]"}
                                              + ending;
}

void TestSupervisor::endOfRun()
{
    QFETCH(bool, startOk);
    QFETCH(qint64, exitAtMs);
    QFETCH(bool, banListChanged);
    QFETCH(bool, signOn);
    QFETCH(QStringList, expectedTail);

    Harness h;
    h.process->startOk = startOk;
    h.process->startError = QStringLiteral("Cannot start: no such file");
    h.process->runsAfterStart = exitAtMs > 0;
    h.process->exitAtMs = exitAtMs;
    h.opts.signOnEnabled = signOn;
    h.parameters.signOn = signOn;
    QSignalSpy finished(&h.supervisor, &Supervisor::runFinished);

    h.prepare();
    h.supervisor.run()->setBanListChanged(banListChanged);
    QVERIFY(h.supervisor.launch(h.parameters));

    QStringList expected{"console=banner\n", "phase:starting", "serverName:Test server",
                         "status:answering:Launching the server..."};
    if (signOn)
        expected << "signOn";
    QCOMPARE(h.host.events(), expected + expectedTail);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!h.supervisor.isBusy());
    QVERIFY(!h.supervisor.gameIsRunning());
    // The run let go of its configuration file: only the harness's own copy holds it now.
    QCOMPARE(h.parameters.configFile.use_count(), 1L);
    QVERIFY(h.supervisor.run()->consoleText().endsWith(QStringLiteral("\nPlease wait, server is going down...\n")));
}

// A due poll parses the status answer, then auto-kick acts on the new list, then the leader lines
// are computed from the players auto-kick has left on the server: the kicked one is no longer named,
// and the kick's mark, which is the administrator's alone, reaches no console line.
void TestSupervisor::pollThenAutoKickThenLeaders()
{
    Harness h;
    h.opts.autoKickEnabled = true;
    h.opts.leadMessEnabled = true;
    h.banned = QStringLiteral("10.0.0.9 10.0.0.3");
    h.process->exitAtMs = 40'000;
    ServerRun *run = nullptr;
    h.process->onLine = [&](const QString &line) {
        if (line != QLatin1String("status"))
            return;
        const QString block =
            QStringLiteral("map: dm/mohdm6\n"
                           "num score ping name            lastmsg address               qport rate\n"
                           "--- ----- ---- --------------- ------- --------------------- ----- -----\n")
            + playerLine(0, 10, "A", "10.0.0.1:12203") + "\n" + playerLine(1, 5, "B", "10.0.0.2:12203") + "\n"
            + playerLine(2, 5, "C", "10.0.0.3:12203") + "\n\n";
        run->appendConsoleChunk(block.toLatin1());
    };
    h.prepare();
    run = h.supervisor.run().get();
    h.supervisor.launch(h.parameters);

    // playerArray after the poll: A (10), C (5), B (5): equal scores in the reverse of the server's order
    QCOMPARE(
        h.process->lines(),
        QStringList({"status", "say ---- " + padded("C") + " is AUTO-KICKED because 10.0.0.3 is a banned IP address.",
                     "clientkick 2", "say ---- " + padded("A") + " is in the lead with 10 kills!!",
                     "say ---- " + padded("B") + " is last with 5 kills..."}));
    QCOMPARE(h.process->sent[0].ms, 31'000);

    const QStringList events = h.host.events();
    const qsizetype polled = events.indexOf(QStringLiteral("status:running:The server is running."));
    QVERIFY(polled > 0);
    // The poll's state, then the kicked row marked, then the auto-kick's lines under way.
    QCOMPARE(events.mid(polled, 10),
             QStringList({"status:running:The server is running.", "currentMap:dm/mohdm6",
                          "noOfPlayers:3 player(s) and 0 bot(s)", "players", "badge:3", "players",
                          "status:answering:AUTOKICKED: " + padded("C"), "busy:on", "busy:off", "phase:ending"}));
    QCOMPARE(run->shownPlayerCount(), 3);
    QCOMPARE(run->playerAt(1).value().shownName(), QStringLiteral("--- AUTOKICKED!"));
    QCOMPARE(run->playerAt(1).value()[3], padded("C"));
}

// The remote console writes a note in place of a status answer that lost a piece on the way: that poll
// changes nothing and kicks nobody, and the next whole answer is used as usual.
void TestSupervisor::skippedRemoteAnswerChangesNothing()
{
    Harness h;
    h.opts.autoKickEnabled = true;
    h.banned = QStringLiteral("10.0.0.3");
    h.process->answerWait = 5000;
    h.process->exitAtMs = 70'000;
    ServerRun *run = nullptr;
    int polls = 0;
    h.process->onLine = [&](const QString &line) {
        if (line != QLatin1String("status"))
            return;
        if (++polls == 1) {
            // What a lost piece leaves: the start of C's line glued to the end of another's.
            run->appendConsoleChunk(kIncompleteStatusNote.toLatin1()
                                    + " (3 player lines where the server counts 4); this poll is skipped.\n");
            return;
        }
        const QString block =
            QStringLiteral("map: dm/mohdm6\n"
                           "num score ping name            lastmsg address               qport rate\n"
                           "--- ----- ---- --------------- ------- --------------------- ----- -----\n")
            + playerLine(0, 10, "A", "10.0.0.1:12203") + "\n" + playerLine(2, 5, "C", "10.0.0.3:12203") + "\n\n";
        run->appendConsoleChunk(block.toLatin1());
    };
    h.prepare();
    run = h.supervisor.run().get();
    h.supervisor.launch(h.parameters);

    QCOMPARE(h.process->lines(),
             QStringList({"status", "status",
                          "say ---- " + padded("C") + " is AUTO-KICKED because 10.0.0.3 is a banned IP address.",
                          "clientkick 2"}));
    // The skipped poll did not wait out the answer time, and said nothing of a server that does not answer.
    QVERIFY(h.process->sent[1].ms - h.process->sent[0].ms < 30'000 + h.process->answerWait);
    for (const QString &event : h.host.events())
        QVERIFY2(!event.contains(QStringLiteral("does not answer")), qPrintable(event));
}

void TestSupervisor::runReportsWhatHappened_data()
{
    QTest::addColumn<QString>("story");
    QTest::addColumn<QStringList>("expected");
    const QString first = "sample:2/1/dm/mohdm6/complete/A,C";
    QTest::newRow("polls, an auto-kick, a map change, the quit") << "quit"
                                                                 << QStringList{"event:start:launched",
                                                                                first,
                                                                                "event:auto-kick:C (10.0.0.3)",
                                                                                "sample:2/1/obj/obj_team2/complete/A,C",
                                                                                "event:map:obj/obj_team2",
                                                                                "event:auto-kick:C (10.0.0.3)",
                                                                                "event:quit:",
                                                                                "event:end:quit"};
    QTest::newRow("ends by itself") << "crash"
                                    << QStringList{"event:start:launched", first, "event:auto-kick:C (10.0.0.3)",
                                                   "event:crash:The server ended without being asked to quit."};
    QTest::newRow("a poll without an answer")
        << "silent" << QStringList{"event:start:launched", "sample:0/0//no answer/", "event:quit:", "event:end:quit"};
    QTest::newRow("never starts") << "no start" << QStringList{};
}

void TestSupervisor::runReportsWhatHappened()
{
    QFETCH(QString, story);
    QFETCH(QStringList, expected);
    Harness h;
    h.opts.autoKickEnabled = true;
    h.banned = QStringLiteral("10.0.0.3");
    auto observer = std::make_shared<RecordingObserver>();
    h.parameters.observer = observer;
    h.process->startOk = story != "no start";
    h.process->exitAtMs = story == "crash" ? 45'000 : 200'000;
    ServerRun *run = nullptr;
    int polls = 0;
    h.process->onLine = [&](const QString &line) {
        if (line != QLatin1String("status") || story == "silent")
            return;
        const QString map = ++polls == 1 ? "dm/mohdm6" : "obj/obj_team2";
        const QString block =
            "map: " + map
            + "\n"
              "num score ping name            lastmsg address               qport rate\n"
              "--- ----- ---- --------------- ------- --------------------- ----- -----\n"
            + playerLine(0, 10, "A", "10.0.0.1:12203") + "\n"
            + QString::asprintf("%3d %5d %4s %-16s%7d %21s %5d %5d", 1, 5, "bot", "Bot", 0, "bot", 0, 0) + "\n"
            + playerLine(2, 5, "C", "10.0.0.3:12203") + "\n\n";
        run->appendConsoleChunk(block.toLatin1());
    };
    // The quit after the second poll (or the first, for a server that never answers).
    h.at(story == "silent" ? 35'000 : 65'000, [&] { h.supervisor.requestQuit(); });
    h.prepare();
    run = h.supervisor.run().get();
    h.supervisor.launch(h.parameters);
    QCOMPARE(observer->reports.join(" | "), expected.join(" | "));
}

void TestSupervisor::heartBeatAfterEightHours()
{
    Harness h;
    h.parameters.signOn = true;
    h.process->exitAtMs = 28'810'000;
    // The moment of each sign-on, as the end of the first pause after it was told.
    QList<qint64> signOnTimes;
    h.clock->setPauseHook([&](RunClock::TimePoint now) {
        while (signOnTimes.size() < h.host.eventsStartingWith(QStringLiteral("signOn")).size())
            signOnTimes << msOf(now);
    });
    h.launch();

    QCOMPARE(signOnTimes.size(), 2); // the launch, then the heartbeat
    QCOMPARE(signOnTimes[0], 1'000); // told before the first tick's pause
    // Told in the tick that found it due, before that tick's 1 s pause.
    const qint64 due = h.process->tickAfter(28'800'000);
    QVERIFY(signOnTimes[1] > due && signOnTimes[1] <= due + 1'250);
}

// The idle state of the end of the run enables the launch controls before the run is over: a launch
// then must not start a second run on top of it.
void TestSupervisor::launchRefusedUntilTheRunHasEnded()
{
    Harness h;
    h.process->exitAtMs = 3'000;
    bool launchedDuringRun = true;
    bool preparedDuringRun = true;
    bool busyDuringRun = false;
    h.at(1'500, [&] {
        busyDuringRun = h.supervisor.isBusy();
        launchedDuringRun = h.supervisor.launch(h.parameters);
        preparedDuringRun = h.supervisor.prepareRun(QStringLiteral("second banner\n"));
    });
    h.launch();
    QVERIFY(busyDuringRun);
    QVERIFY(!launchedDuringRun);
    QVERIFY(!preparedDuringRun);
    QCOMPARE(h.host.eventsStartingWith(QStringLiteral("phase:starting")).size(), 1);

    // Once over, a launch starts a fresh run.
    const std::shared_ptr<ServerRun> first = h.supervisor.run();
    first->setBanListChanged();
    h.process = std::make_shared<ScriptedProcess>(h.clock);
    h.process->exitAtMs = msOf(h.clock->now()) + 2'000;
    QVERIFY(h.supervisor.launch(h.parameters));
    QVERIFY(h.supervisor.run() != first);
    QVERIFY(!h.supervisor.run()->banListChanged());
}

QTEST_GUILESS_MAIN(TestSupervisor)
namespace {

ScheduleTask dailyTask(QTime time, ScheduleTask::Action action, const QString &argument = QString())
{
    ScheduleTask task;
    task.time = time;
    task.action = action;
    task.argument = argument;
    return task;
}

// A status answer with `humans` people and one bot.
QString statusBlock(int humans)
{
    QString block = QStringLiteral("map: dm/mohdm6\n"
                                   "num score ping name            lastmsg address               qport rate\n"
                                   "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    for (int i = 0; i < humans; ++i)
        block += playerLine(i, 10 - i, "Player", "10.0.0.1:12203") + "\n";
    block += QString::asprintf("%3d %5d %4s %-16s%7d %21s %5d %5d", humans, 0, "bot", "Bot", 0, "bot", 0, 0);
    return block + "\n\n";
}

} // namespace

// A restart task in virtual time, the host's clock in Europe/Berlin: the warnings at their lead times,
// one quit, the history's marks; with the wait for an empty server, the end comes when the last person
// has left or the limit is reached, and the warnings count down to that limit.
void TestSupervisor::scheduledEnd_data()
{
    QTest::addColumn<QTime>("start");       // the wall clock at the launch, 10 June 2026
    QTest::addColumn<bool>("waits");        // the wait for an empty server
    QTest::addColumn<int>("limitMinutes");  // its limit
    QTest::addColumn<int>("peopleLeaveAt"); // seconds after the launch; -1: they never do
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("action"); // ScheduleTask::Action
    // What reaches the server but status polls, and when, in seconds after the launch: the line is sent
    // within two seconds of that moment (a tick and the pauses of the lines before it).
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("at");
    QTest::addColumn<QStringList>("events");

    const QString five = QStringLiteral("say Server restarts in 5 minutes");
    const QString one = QStringLiteral("say Server restarts in 1 minute");
    const QString ten = QStringLiteral("say Server restarts in 10 seconds");
    const QString quit = QStringLiteral("quit");
    const int restart = int(ScheduleTask::Action::Restart);
    const int quitTask = int(ScheduleTask::Action::Quit);
    const QStringList restarted{"start:launched", "scheduled-restart:daily at 05:00", "end:scheduled restart"};

    QTest::newRow("warnings, then the restart at 05:00")
        << QTime(4, 50) << false << 30 << -1 << false << restart << QStringList{five, one, ten, quit}
        << QList<int>{300, 540, 590, 600} << restarted;
    QTest::newRow("launched 30 s before: only the warning still ahead")
        << QTime(4, 59, 30) << false << 30 << -1 << false << restart << QStringList{ten, quit} << QList<int>{20, 30}
        << restarted;
    QTest::newRow("waits: an empty server restarts at once, unwarned")
        << QTime(4, 50) << true << 30 << 0 << false << restart << QStringList{quit} << QList<int>{600} << restarted;
    // The last person leaves at 05:07; the first poll after that sees it.
    QTest::newRow("waits: the restart follows the last player out")
        << QTime(4, 50) << true << 30 << 1020 << false << restart << QStringList{quit} << QList<int>{1020} << restarted;
    QTest::newRow("waits: at the limit, warned before it")
        << QTime(4, 50) << true << 10 << -1 << false << restart << QStringList{five, one, ten, quit}
        << QList<int>{900, 1140, 1190, 1200} << restarted;
    QTest::newRow("waits: a warning as long as the wait is said when it begins")
        << QTime(4, 50) << true << 5 << -1 << false << restart << QStringList{five, one, ten, quit}
        << QList<int>{600, 840, 890, 900} << restarted;
    QTest::newRow("over the remote console a restart does not run")
        << QTime(4, 50) << false << 30 << -1 << true << restart << QStringList{} << QList<int>{}
        << QStringList{"start:connected to 10.0.0.5:12203", "crash:The server at 10.0.0.5:12203 stopped answering; "
                                                            "the session is over."};
    QTest::newRow("over the remote console a quit task quits")
        << QTime(4, 50) << false << 30 << -1 << true << quitTask << QStringList{five, one, ten, quit}
        << QList<int>{300, 540, 590, 600}
        << QStringList{"start:connected to 10.0.0.5:12203", "scheduled-quit:daily at 05:00", "end:scheduled quit"};
}

void TestSupervisor::scheduledEnd()
{
    QFETCH(QTime, start);
    QFETCH(bool, waits);
    QFETCH(int, limitMinutes);
    QFETCH(int, peopleLeaveAt);
    QFETCH(bool, remote);
    QFETCH(int, action);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, at);
    QFETCH(QStringList, events);

    const QTimeZone berlin("Europe/Berlin");
    QVERIFY(berlin.isValid());
    Harness h;
    h.clock->setTimeZone(berlin);
    h.clock->setWallTime(QDateTime(QDate(2026, 6, 10), start, berlin));
    h.opts.schedule.tasks = {dailyTask(QTime(5, 0), ScheduleTask::Action(action))};
    h.opts.schedule.warnings = restartWarningsFrom(QString::fromLatin1(kDefaultRestartWarnings));
    h.opts.schedule.waitsForEmpty = waits;
    h.opts.schedule.waitLimitMinutes = limitMinutes;
    if (remote)
        h.parameters.remoteLabel = QStringLiteral("10.0.0.5:12203");
    h.process->exitAtMs = 3'000'000;
    auto observer = std::make_shared<RecordingObserver>();
    h.parameters.observer = observer;
    ServerRun *run = nullptr;
    h.process->onLine = [&](const QString &line) {
        if (line != QLatin1String("status"))
            return;
        const bool left = peopleLeaveAt >= 0 && msOf(h.clock->now()) >= peopleLeaveAt * 1000LL;
        run->appendConsoleChunk(statusBlock(left ? 0 : 2).toLatin1());
    };
    // The console is bounded: what the schedule said at the start is looked at soon after.
    QString earlyConsole;
    h.at(10'000, [&] { earlyConsole = run->consoleText(); });
    h.prepare();
    run = h.supervisor.run().get();
    h.supervisor.launch(h.parameters);

    QList<Sent> sent;
    for (const Sent &line : h.process->sent)
        if (line.line != QLatin1String("status"))
            sent << line;
    QStringList sentLines;
    for (const Sent &line : sent)
        sentLines << line.line;
    QCOMPARE(sentLines, lines);
    for (qsizetype i = 0; i < sent.size(); ++i) {
        const qint64 due = at.at(i) * 1000LL;
        // A tick is due within a second, and with the wait an empty server shows at the next poll.
        const qint64 slack = waits && peopleLeaveAt > 0 && sent.at(i).line == u"quit" ? 32'000 : 2'000;
        QVERIFY2(
            sent.at(i).ms >= due && sent.at(i).ms <= due + slack,
            qPrintable(QStringLiteral("%1 at %2 ms, due at %3 ms").arg(sent.at(i).line).arg(sent.at(i).ms).arg(due)));
    }
    QStringList reported;
    for (const QString &report : observer->reports)
        if (report.startsWith(QStringLiteral("event:")))
            reported << report.mid(6);
    QCOMPARE(reported, events);
    QCOMPARE(run->scheduledEnd() == ServerRun::ScheduledEnd::Restart, events.contains("end:scheduled restart"));
    if (remote && action == int(ScheduleTask::Action::Restart))
        QVERIFY(earlyConsole.contains(QStringLiteral("restart tasks do not run in this session")));
}

// Tasks due at the same minute run in the order of the list, and the console says what the schedule did.
void TestSupervisor::tasksOfOneMinuteRunInListOrder()
{
    const QTimeZone newYork("America/New_York");
    Harness h;
    h.clock->setTimeZone(newYork);
    h.clock->setWallTime(QDateTime(QDate(2026, 11, 1), QTime(20, 59, 30), newYork));
    h.opts.schedule.tasks = {dailyTask(QTime(21, 0), ScheduleTask::Action::Say, QStringLiteral("Rotation; next")),
                             dailyTask(QTime(21, 0), ScheduleTask::Action::ChangeMap, QStringLiteral("obj/obj_team2")),
                             dailyTask(QTime(21, 0), ScheduleTask::Action::Console, QStringLiteral("/g_gravity 800"))};
    h.process->exitAtMs = 120'000;
    h.launch();
    QStringList sent;
    for (const Sent &line : h.process->sent)
        if (line.line != QLatin1String("status"))
            sent << line.line;
    QCOMPARE(sent, QStringList({"say Rotation, next", "map obj/obj_team2", "g_gravity 800"}));
    QVERIFY(h.supervisor.run()->consoleText().contains(
        QStringLiteral("Scheduled (daily at 21:00): change the map to obj/obj_team2")));
}

// What meets a scheduled end on its way: a quit task, an edit of the schedule, the administrator's
// quit. People stay on the server throughout, so a restart waits (limit 30 min) when it may.
void TestSupervisor::endsThatMeet_data()
{
    QTest::addColumn<QString>("story");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("end"); // ServerRun::ScheduledEnd
    const QString start = QStringLiteral("start:launched");
    QTest::newRow("a quit due during a waiting restart takes its place")
        << "quit during the wait" << QStringList{start, "scheduled-quit:daily at 05:10", "end:scheduled quit"}
        << int(ServerRun::ScheduledEnd::Quit);
    QTest::newRow("a restart and a quit in one minute: the quit")
        << "quit in the same minute" << QStringList{start, "scheduled-quit:daily at 05:00", "end:scheduled quit"}
        << int(ServerRun::ScheduledEnd::Quit);
    QTest::newRow("a waiting restart switched off does not happen")
        << "switched off during the wait" << QStringList{start, "quit:", "end:quit"}
        << int(ServerRun::ScheduledEnd::None);
    QTest::newRow("the administrator's quit during the scheduled one starts nothing again")
        << "admin quit during the end" << QStringList{start, "scheduled-restart:daily at 05:00", "quit:", "end:quit"}
        << int(ServerRun::ScheduledEnd::None);
}

void TestSupervisor::endsThatMeet()
{
    QFETCH(QString, story);
    QFETCH(QStringList, events);
    QFETCH(int, end);
    const QTimeZone berlin("Europe/Berlin");
    Harness h;
    h.clock->setTimeZone(berlin);
    h.clock->setWallTime(QDateTime(QDate(2026, 6, 10), QTime(4, 59), berlin));
    const ScheduleTask restart = dailyTask(QTime(5, 0), ScheduleTask::Action::Restart);
    const ScheduleTask quit =
        dailyTask(story == "quit in the same minute" ? QTime(5, 0) : QTime(5, 10), ScheduleTask::Action::Quit);
    h.opts.schedule.tasks = {restart, quit};
    h.opts.schedule.waitsForEmpty = story != "quit in the same minute" && story != "admin quit during the end";
    h.opts.schedule.waitLimitMinutes = 30;
    if (story == "switched off during the wait") {
        h.opts.schedule.tasks = {restart};
        h.at(600'000, [&] {
            RunOptions edited = h.opts;
            edited.schedule.tasks.first().enabled = false;
            h.supervisor.setOptions(edited);
        });
        // Long after the limit: the administrator ends it.
        h.at(3'000'000, [&] { h.supervisor.requestQuit(); });
    }
    if (story == "admin quit during the end") {
        h.process->quitsToExit = 3; // a server slow to go down
        h.at(61'500, [&] { h.supervisor.requestQuit(); });
    }
    h.process->exitAtMs = 4'000'000;
    auto observer = std::make_shared<RecordingObserver>();
    h.parameters.observer = observer;
    ServerRun *run = nullptr;
    h.process->onLine = [&](const QString &line) {
        if (line == QLatin1String("status"))
            run->appendConsoleChunk(statusBlock(2).toLatin1());
    };
    h.prepare();
    run = h.supervisor.run().get();
    h.supervisor.launch(h.parameters);

    QStringList reported;
    for (const QString &report : observer->reports)
        if (report.startsWith(QStringLiteral("event:")))
            reported << report.mid(6);
    QCOMPARE(reported, events);
    QCOMPARE(int(run->scheduledEnd()), end);
}

#include "tst_supervisor.moc"
