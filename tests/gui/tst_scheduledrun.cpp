// A schedule in the window against the stand-in server. Once the server runs, the host's clock is set
// to 04:54:50 in Europe/Berlin and the run's clock goes a hundred times faster than real time, so a
// restart at 05:00 with its warnings at 5 min, 1 min and 10 s before happens within seconds, with real
// processes throughout.

#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/programstate.h"
#include "document/settingsdocument.h"
#include "fastrunclock.h"
#include "history/historystore.h"
#include "history/runrecord.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

// The port of the runs here: free when this program starts, so no server of a test run beside this one
// holds it, since a launch refuses a port in use.
const quint16 kPort = freeUdpPort();

namespace {

// Far beyond what a loaded machine needs; every wait ends on its condition.
constexpr int kWaitMs = 30000;

QStringList recorded(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int launches(const QString &record)
{
    const QStringList lines = recorded(record);
    return int(std::count_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("argv: "); }));
}

} // namespace

class TestScheduledRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_record;

    // A document whose server restarts at 05:00 and greets at 06:30.
    QString scheduledDocument(const QString &name, const QString &port)
    {
        ServerSettings settings = ServerSettings::defaults();
        settings.serverName = "Scheduled";
        settings.netPortLabel = port;
        settings.isOnlineServer = false;
        settings.enableServMess = false;
        yrl::ScheduleTask restart;
        restart.time = QTime(5, 0);
        restart.action = yrl::ScheduleTask::Action::Restart;
        yrl::ScheduleTask greeting;
        greeting.time = QTime(6, 30);
        greeting.argument = "Good morning";
        settings.schedule = {restart, greeting};
        const QString document = m_home.path() + "/" + name;
        return yrl::writeSettingsDocument(document, settings) ? document : QString();
    }

    // Launches `document` in the window on a clock of the host's zone in Europe/Berlin that runs in real
    // time until the test sets it; returns once the schedule's next task shows.
    static void launch(const Outlets &o, const QString &document, std::shared_ptr<FastRunClock> &clock)
    {
        o.docController->loadServerConfig(document);
        clock = std::make_shared<FastRunClock>(1);
        clock->setTimeZone(QTimeZone("Europe/Berlin"));
        o.launchController->setRunClock(clock);
        o.mainWindow->ui.launchButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(o.managementWindow->ui.manNextTask->text().startsWith("restart the server at "),
                                 kWaitMs);
    }

    // Sets the host's clock to `time` on 10 June 2026 in Berlin while the server runs (the schedule goes
    // on from the new time, and nothing before it runs), waits until the run has taken it, then runs the
    // clock a hundred times faster.
    static void setClockTo(const Outlets &o, FastRunClock &clock, QTime time)
    {
        clock.setWallTime(QDateTime(QDate(2026, 6, 10), time, QTimeZone("Europe/Berlin")));
        QTRY_COMPARE_WITH_TIMEOUT(o.managementWindow->ui.manNextTask->text(),
                                  QString("restart the server at Wed 10 Jun 05:00"), kWaitMs);
        clock.setScale(100);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.path() + "/state"));
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        const QString game = m_home.path() + "/game";
        QVERIFY(QDir(game).mkpath("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(game + "/vozar_lnxded", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                  | QFileDevice::ExeOther));
        m_record = m_home.path() + "/record.txt";
        {
            // Nobody on the server: the quit at the end asks nothing.
            QFile roster(m_home.path() + "/roster.txt");
            QVERIFY(roster.open(QIODevice::WriteOnly));
        }
        qputenv("STANDIN_ROSTER", QFile::encodeName(m_home.path() + "/roster.txt"));
        qputenv("STANDIN_RECORD", QFile::encodeName(m_record));
        QSettings().clear();
        QSettings().setValue("autoUpdateCheck", "0");
        QSettings().setValue("gameAppPath", game);
    }

    void init() { QFile::remove(m_record); }

    void restartInTheWindow()
    {
        const QString record = m_record;
        const QString document = scheduledDocument("scheduled.yrlmoh", QString::number(kPort));
        QVERIFY(!document.isEmpty());

        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        std::shared_ptr<FastRunClock> clock;
        launch(o, document, clock);
        if (QTest::currentTestFailed())
            return;
        Ui::ManagementWindow &man = o.managementWindow->ui;
        setClockTo(o, *clock, QTime(4, 54, 50));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(launches(record), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(man.manNextTask->text(), QString("say: Good morning at Wed 10 Jun 06:30"), kWaitMs);

        QStringList restartLines;
        for (const QString &line : recorded(record))
            if (line.startsWith("say Server") || line == "quit" || line.startsWith("argv: "))
                restartLines << line;
        const QString argv = QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1").arg(kPort);
        QCOMPARE(restartLines, QStringList({argv, "say Server restarts in 5 minutes", "say Server restarts in 1 minute",
                                            "say Server restarts in 10 seconds", "quit", argv}));
        // The new run's console: the server's own output comes when it comes.
        QTRY_VERIFY_WITH_TIMEOUT(man.theText->toPlainText().contains(
                                     QString("Command line: +exec yrlmoh-%1.cfg +set net_port %1").arg(kPort)),
                                 kWaitMs);

        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        man.manQuitButton->click();
        QVERIFY(ended.wait(kWaitMs));
        QCOMPARE(launches(record), 2);

        // The history of the document: two starts, the scheduled restart between them, no crash.
        QStringList events;
        yrl::HistoryStore store(yrl::HistoryStore::defaultPath());
        QVERIFY(store.open(false));
        const QString key = yrl::HistoryStore::documentKey(document);
        // The writer has its own thread: the end of the run may still be on its way.
        QTRY_VERIFY_WITH_TIMEOUT(store.events(key, 0, std::numeric_limits<qint64>::max()).size() >= 6, kWaitMs);
        for (const yrl::RunEvent &event : store.events(key, 0, std::numeric_limits<qint64>::max()))
            events << yrl::runEventName(event.kind) + ": " + event.detail;
        QCOMPARE(events, QStringList({"start: launched", "scheduled-restart: daily at 05:00", "end: scheduled restart",
                                      "start: launched", "quit: ", "end: quit"}));
    }

    // A document handed over during the run opens when it ends: the administrator's choice wins over
    // launching the old one again.
    void documentHandedOverMeanwhile()
    {
        quint16 secondPort = freeUdpPort();
        while (secondPort == kPort)
            secondPort = freeUdpPort();
        const QString first = scheduledDocument("first.yrlmoh", QString::number(kPort));
        const QString second = scheduledDocument("second.yrlmoh", QString::number(secondPort));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        std::shared_ptr<FastRunClock> clock;
        launch(o, first, clock);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(o.docController->applicationOpenFile(second));
        setClockTo(o, *clock, QTime(4, 59, 30));
        if (QTest::currentTestFailed())
            return;

        QTRY_COMPARE_WITH_TIMEOUT(o.docController->currentFileName, second, kWaitMs);
        QVERIFY(!o.launchController->runInProgress());
        QCOMPARE(launches(m_record), 1);
        QVERIFY(recorded(m_record).contains("quit"));
    }

    void cleanupTestCase()
    {
        qunsetenv("STANDIN_ROSTER");
        qunsetenv("STANDIN_RECORD");
    }
};

QTEST_MAIN(TestScheduledRun)
#include "tst_scheduledrun.moc"
