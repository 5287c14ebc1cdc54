// A whole run against the stand-in server in real time. Auto-kick removes a banned player at the
// first poll; somebody else then takes his slot, and the next status answer cannot be read. Kicking
// from the old player list would throw the newcomer out, so nobody may be kicked at that poll.
// The polls come 30 seconds apart, so this takes a good minute.

#include "document/runconfigfile.h"
#include "run/serverrun.h"
#include "run/supervisor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "standinswitches.h"

#include <atomic>
#include <memory>

using namespace yrl;

namespace {

// Bounds only. A QTRY that runs out keeps watching twice as long before it reports, so three times a
// bound still has to fit into the time a test may take.
// The first poll comes 30 s into the run; should its answer come too late, the next one 30 s on counts.
constexpr int kFirstPollWaitMs = 75000;
// Anything else: the next poll 30 s on, a few ticks, the end of the run.
constexpr int kWaitMs = 45000;

const QString kBanned = QStringLiteral("192.0.2.66");

QStringList recorded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only whole lines: the stand-in may be writing the last one.
    QString text = QString::fromUtf8(file.readAll());
    text.truncate(text.lastIndexOf(u'\n') + 1);
    QStringList lines = text.split(u'\n');
    lines.removeLast();
    return lines;
}

QStringList kicks(const QStringList &record)
{
    return record.filter(QRegularExpression(QStringLiteral("^clientkick\\b")));
}

// The newest status block of the console: its "map: " line up to the empty line that ends it.
QString newestBlock(const QString &console)
{
    const qsizetype start = console.lastIndexOf(QStringLiteral("\nmap: "));
    if (start < 0)
        return {};
    const qsizetype end = console.indexOf(QStringLiteral("\n\n"), start + 1);
    return end < 0 ? QString() : console.mid(start + 1, end - start);
}

} // namespace

class TestAutoKickRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unreadableAnswerKicksNobody();
};

void TestAutoKickRun::initTestCase()
{
    QVERIFY2(QFileInfo(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded")).isExecutable(),
             "the stand-in server is missing: build standin_server");
}

void TestAutoKickRun::unreadableAnswerKicksNobody()
{
    QTemporaryDir game;
    QVERIFY(game.isValid());
    const QString server = Supervisor::executablePath(game.path());
    QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
    QVERIFY(QFile::copy(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), server));
    QVERIFY(QFile::setPermissions(server, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                              | QFileDevice::ExeOther));
    std::shared_ptr<RunConfigFile> configFile = RunConfigFile::claim(game.path(), 12203);
    QVERIFY(configFile && configFile->write(QStringLiteral("set sv_maxclients 8\nmap \"dm/mohdm1\"\n")));

    // The banned player sits between two other humans, on client 1.
    const QString roster = game.filePath(QStringLiteral("roster.txt"));
    {
        QFile file(roster);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Kessler\t192.0.2.15:12203\t7\t48\n"
                   "Rogue\t"
                   + kBanned.toUtf8()
                   + ":12203\t3\t80\n"
                     "Moreau\t203.0.113.9:27960\t1\t112\n");
    }
    const QString record = game.filePath(QStringLiteral("record.txt"));
    StandinSwitches environment;
    environment.set("STANDIN_ROSTER", QFile::encodeName(roster));
    environment.set("STANDIN_RECORD", QFile::encodeName(record));
    environment.set("STANDIN_JOIN_AFTER_KICK", "Innocent\t192.0.2.77:12203\t0\t60");
    environment.set("STANDIN_SHORT_STATUS_FROM", "kick");

    Supervisor supervisor(nullptr);
    // Auto-kick on. The leader lines follow auto-kick in the tick of each poll, so they tell the test
    // when that tick's auto-kick has had its chance.
    RunOptions options;
    options.autoKickEnabled = true;
    options.leadMessEnabled = true;
    supervisor.setOptions(options);
    supervisor.setBannedListString(kBanned);
    // Emitted on the supervision thread; the flag is set on this one. Shared, since a failed check
    // leaves this function while the signal may still be on its way.
    const auto finished = std::make_shared<bool>(false);
    connect(
        &supervisor, &Supervisor::runFinished, this, [finished] { *finished = true; }, Qt::QueuedConnection);

    QVERIFY(supervisor.prepareRun(QString()));
    LaunchParameters parameters;
    parameters.gameFolder = game.path();
    parameters.netPort = 12203;
    parameters.configFile = std::move(configFile);
    QVERIFY(supervisor.launch(parameters));

    // The first poll the server answers in time: the banned player is kicked, and only he. (A poll
    // whose answer comes late shows nothing and kicks nobody, so this may be the second poll.)
    QTRY_VERIFY_WITH_TIMEOUT(!kicks(recorded(record)).isEmpty(), kFirstPollWaitMs);
    QStringList lines = recorded(record);
    QCOMPARE(kicks(lines), QStringList{QStringLiteral("clientkick 1")});
    const qsizetype pollsAtKick = lines.count(QStringLiteral("status"));

    // The next poll, and its tick's auto-kick: the leader lines come after it.
    const auto leadersAfterNextPoll = [&] {
        const QStringList now = recorded(record);
        qsizetype polls = 0;
        for (qsizetype i = 0; i < now.size(); ++i) {
            if (now[i] == QLatin1String("status"))
                ++polls;
            else if (polls > pollsAtKick && now[i].contains(QLatin1String(" is in the lead with ")))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(leadersAfterNextPoll(), kWaitMs);

    // The scene is as meant: the answer of that poll shows the newcomer in the freed slot and is
    // cut short, so the poll rebuilt nothing. The answer comes in through this thread's reader, maybe
    // only after the poll stopped waiting for it: wait until the console holds one per poll.
    QTRY_VERIFY_WITH_TIMEOUT(supervisor.run()->consoleText().count(QStringLiteral("\nmap: ")) > pollsAtKick, kWaitMs);
    const QString block = newestBlock(supervisor.run()->consoleText());
    const QRegularExpression innocentOnSlot1(
        QStringLiteral("\n  1 +-?\\d+ +\\d+ Innocent +\\d+ +192\\.0\\.2\\.77:12203 "));
    QVERIFY2(block.contains(innocentOnSlot1), qPrintable(block));
    QVERIFY2(block.contains(QRegularExpression(QStringLiteral("\n[^\n]{1,30}\n"))), qPrintable(block));

    QCOMPARE(kicks(recorded(record)), QStringList{QStringLiteral("clientkick 1")});

    supervisor.requestQuit();
    QTRY_VERIFY_WITH_TIMEOUT(*finished, kWaitMs);
    // The record is complete once the server has run "quit": no kick came late either.
    lines = recorded(record);
    QVERIFY(lines.contains(QStringLiteral("quit")));
    QCOMPARE(kicks(lines), QStringList{QStringLiteral("clientkick 1")});
}

QTEST_GUILESS_MAIN(TestAutoKickRun)
#include "tst_autokickrun.moc"
