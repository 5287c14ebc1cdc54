// Two sessions in one process, as an administrator with two servers has them: one launched here against
// the stand-in server, one over the remote console to another stand-in. Both poll, one bans (and its
// auto-kick follows), the other kicks, and both end; nothing of one reaches the other. The runs keep
// time ten times faster than real, so a poll comes every 3 seconds.

#include "document/runconfigfile.h"
#include "document/serversettings.h"
#include "run/rconlink.h"
#include "run/session.h"
#include "run/supervisor.h"

#include "fastrunclock.h"
#include "remotestandin.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "standinswitches.h"

using namespace yrl;

namespace {

// Bound only; every wait ends on its condition.
constexpr int kWaitMs = 30000;
const QString kPassword = QStringLiteral("Two-Sessions-7");

QStringList kicksIn(const QStringList &record)
{
    return record.filter(QRegularExpression(QStringLiteral("clientkick")));
}

qsizetype rowOf(const Session &session, const QString &name)
{
    const QList<PlayerEntry> &players = session.state().players;
    for (qsizetype row = 0; row < players.size(); ++row)
        if (players[row][3].trimmed() == name && !players[row].kicked())
            return row;
    return -1;
}

} // namespace

class TestTwoSessions : public QObject
{
    Q_OBJECT

private slots:
    void localAndRemoteSideBySide();
};

void TestTwoSessions::localAndRemoteSideBySide()
{
    // The server elsewhere: Kessler on client 0, Rogue (banned there) on client 1, a bot.
    RemoteStandin elsewhere;
    QVERIFY(elsewhere.start(kPassword));

    // The server here: Kessler on client 0 as well, Cheater on client 1, Medic.
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
    const QString executable = Supervisor::executablePath(game.path());
    QVERIFY(QFile::copy(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), executable));
    QVERIFY(
        QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString roster = game.filePath(QStringLiteral("roster.txt"));
    {
        QFile file(roster);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Kessler\t192.0.2.15:12203\t7\t48\n"
                   "Cheater\t192.0.2.50:12203\t3\t80\n"
                   "Medic\t203.0.113.9:27960\t1\t112\n");
    }
    const QString record = game.filePath(QStringLiteral("record.txt"));
    StandinSwitches environment;
    environment.set("STANDIN_ROSTER", QFile::encodeName(roster));
    environment.set("STANDIN_RECORD", QFile::encodeName(record));

    RunOptions autoKick;
    autoKick.autoKickEnabled = true;
    Session here(std::make_shared<FastRunClock>(10));
    here.setOptions(autoKick);
    Session there(std::make_shared<FastRunClock>(10));
    there.setOptions(autoKick);
    there.setBannedListString(QStringLiteral("192.0.2.66"));
    QSignalSpy hereEnded(&here, &Session::finished);
    QSignalSpy thereEnded(&there, &Session::finished);
    QSignalSpy hereBans(&here, &Session::banListChanged);
    QSignalSpy thereBans(&there, &Session::banListChanged);

    LaunchParameters local = launchParameters(ServerSettings::defaults(), game.path(), QStringLiteral("yrl.example"));
    local.serverName = QStringLiteral("Here");
    local.netPort = freeUdpPort();
    local.configFile = RunConfigFile::claim(game.path(), local.netPort);
    QVERIFY(local.configFile && local.configFile->write(QStringLiteral("set sv_maxclients 8\nmap \"dm/mohdm2\"\n")));
    QVERIFY(here.prepareRun(QStringLiteral("banner\n")));
    QVERIFY(here.launch(local));
    LaunchParameters remote;
    remote.serverName = QStringLiteral("There");
    remote.remoteLabel = elsewhere.address().label();
    QVERIFY(there.prepareRun(QString()));
    QVERIFY(there.connectRemote(std::make_shared<RconLink>(elsewhere.address(), kPassword, true), remote));

    // Both poll, each its own server.
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(here, "Cheater") >= 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(there, "Kessler") >= 0, kWaitMs);
    QCOMPARE(here.state().currentMap, QStringLiteral("dm/mohdm2"));
    QCOMPARE(there.state().currentMap, QStringLiteral("dm/mohdm1"));
    QVERIFY(!here.state().remote);
    QVERIFY(there.state().remote);
    QCOMPARE(here.state().serverName, QStringLiteral("Here"));
    QCOMPARE(there.state().serverName, QStringLiteral("There"));
    // The banned address elsewhere is kicked there by that session's auto-kick.
    QTRY_VERIFY_WITH_TIMEOUT(kicksIn(recorded(elsewhere.record)).contains(QStringLiteral("rcon: clientkick 1")),
                             kWaitMs);

    // A ban here, answered by the session's own rule; the next poll's auto-kick throws Cheater out.
    QCOMPARE(here.ban(rowOf(here, "Cheater")), AdminOutcome::Done);
    QCOMPARE(here.bannedListString(), QStringLiteral("192.0.2.50"));
    QTRY_VERIFY_WITH_TIMEOUT(kicksIn(recorded(record)).contains(QStringLiteral("clientkick 1")), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(here.state().status.startsWith(QStringLiteral("AUTOKICKED: Cheater")), kWaitMs);
    // A kick there.
    QCOMPARE(there.kick(rowOf(there, "Kessler")), AdminOutcome::Done);
    QTRY_VERIFY_WITH_TIMEOUT(kicksIn(recorded(elsewhere.record)).contains(QStringLiteral("rcon: clientkick 0")),
                             kWaitMs);

    // Nothing crossed: each server got its own session's lines alone, and each list is its own.
    QCOMPARE(kicksIn(recorded(record)), QStringList{QStringLiteral("clientkick 1")});
    QCOMPARE(kicksIn(recorded(elsewhere.record)),
             (QStringList{QStringLiteral("rcon: clientkick 1"), QStringLiteral("rcon: clientkick 0")}));
    QVERIFY(recorded(elsewhere.record).filter(QStringLiteral("BANNED")).isEmpty());
    QVERIFY(recorded(record).filter(QStringLiteral("kicking")).isEmpty());
    QCOMPARE(there.bannedListString(), QStringLiteral("192.0.2.66"));
    QCOMPARE(hereBans.size(), 1);
    QCOMPARE(thereBans.size(), 0);
    QVERIFY(here.run()->banListChanged());
    QVERIFY(!there.run()->banListChanged());
    QVERIFY(!here.consoleText().contains(QStringLiteral("Remote Test")));
    QVERIFY(!there.consoleText().contains(QStringLiteral("banner")));

    // The server here quits; the session there goes on polling.
    here.requestQuit();
    QTRY_COMPARE_WITH_TIMEOUT(hereEnded.size(), 1, kWaitMs);
    QCOMPARE(here.state().phase, SessionPhase::Ended);
    QCOMPARE(here.state().launchStatusKind, StatusKind::Ended);
    QVERIFY(recorded(record).contains(QStringLiteral("quit")));
    QCOMPARE(there.state().phase, SessionPhase::Running);
    QVERIFY(there.isBusy());
    const qsizetype pollsThere = recorded(elsewhere.record).count(QStringLiteral("rcon: status"));
    QTRY_VERIFY_WITH_TIMEOUT(recorded(elsewhere.record).count(QStringLiteral("rcon: status")) > pollsThere, kWaitMs);

    // The session there leaves its server running.
    there.disconnectRemote();
    QTRY_COMPARE_WITH_TIMEOUT(thereEnded.size(), 1, kWaitMs);
    QCOMPARE(there.state().launchStatus, QStringLiteral("Not connected."));
    QCOMPARE(elsewhere.process.state(), QProcess::Running);
    QVERIFY(!recorded(elsewhere.record).contains(QStringLiteral("rcon: quit")));
    QCOMPARE(hereEnded.size(), 1);
}

QTEST_GUILESS_MAIN(TestTwoSessions)
#include "tst_twosessions.moc"
