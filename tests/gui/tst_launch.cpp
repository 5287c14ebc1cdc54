#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/prefspanel.h"
#include "aids/statusline.h"
#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "scripteddialogs.h"
#include "freeudpport.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"
#include "run/supervisor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// The whole program against the stand-in server, in real time: launch, first status poll, quit.
class TestLaunch : public QObject
{
    Q_OBJECT

    // Upper bounds only, far beyond what a loaded machine needs; every wait ends on its condition.
    // A QTRY that runs out keeps watching twice as long before it reports, so three times a bound
    // still has to fit into the time a test may take.
    static constexpr int kWaitMs = 30000;
    // The first poll comes 30 s after the start; should its status answer come too late, the next
    // poll 30 s on still fills the table.
    static constexpr int kFirstPollWaitMs = 75000;

    QTemporaryDir m_config;
    // Every test starts with a game folder that passes the start-up check.
    QScopedPointer<QTemporaryDir> m_game;

    static QStringList recorded(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    static void makeGameFolder(const QString &game, bool withMain = true)
    {
        if (withMain)
            QVERIFY(QDir(game).mkdir("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(game + "/vozar_lnxded", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                  | QFileDevice::ExeOther));
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
    }

    void init()
    {
        QSettings().clear();
        m_game.reset(new QTemporaryDir);
        makeGameFolder(m_game->path());
        QSettings().setValue("gameAppPath", m_game->path());
        QSettings().setValue("autoUpdateCheck", "0");
    }

    void launchPollAndQuit()
    {
        QTemporaryDir game;
        makeGameFolder(game.path());
        const QString record = game.path() + "/record.txt";
        {
            QFile roster(game.path() + "/roster.txt");
            QVERIFY(roster.open(QIODevice::WriteOnly));
            // Scores differ, so leader lines go out naming the player whose name tries to end the line.
            roster.write("Sniper\t192.0.2.10:12203\t10\t45\n"
                         "x;quit\t192.0.2.11:12203\t3\t80\n"
                         "Bot_Sarge\tbot\t5\t0\n");
        }
        qputenv("STANDIN_ROSTER", QFile::encodeName(game.path() + "/roster.txt"));
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        QSettings().setValue("gameAppPath", game.path());
        QSettings().setValue("autoUpdateCheck", "0");

        ScriptedDialogs dialogs;
        dialogs.alertAnswers.enqueue(1); // "OK" to the players-connected question
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        Ui::ManagementWindow &man = o.managementWindow->ui;
        o.docController->selectedMapArray = {"dm/mohdm2", "dm/mohdm3"};
        ui.isOnlineServer->setChecked(false);
        const quint16 port = freeUdpPort();
        ui.netPortLabel->setText(QString::number(port));

        ui.launchButton->click();
        const QString cfg = yrl::serverConfigPath(game.path(), port);
        // The stand-in writes its record as it goes: wait for the whole line, not just its start.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(record).value(0),
                                  QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1").arg(port), kWaitMs);
        QVERIFY(QFile::exists(cfg));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(cfg).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QVERIFY(o.managementWindow->isVisible());
        QVERIFY(!o.mainWindow->isVisible());
        QVERIFY(!ui.launchButton->isEnabled());
        QVERIFY(!ui.quitMenuItem->isEnabled());
        QVERIFY(ui.stopMenuItem->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ui.statusMessage->text(), QString("The server is running."), kWaitMs);

        // The first poll comes 30 s after the server was seen running. A poll shows the map, the
        // count and the badge before it reloads the table, so once the table is filled the rest is
        // on screen too.
        QAbstractItemModel *table = man.playerTable->model();
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, kFirstPollWaitMs);
        QCOMPARE(man.noOfPlayers->text(), QString("3 player(s) and 1 bot(s)"));
        QCOMPARE(man.manServerStatus->text(), QString("The server is running."));
        QCOMPARE(man.manCurrentMap->text(), QString("dm/mohdm2"));
        QCOMPARE(table->index(0, 3).data().toString().trimmed(), QString("Sniper"));
        QCOMPARE(table->index(0, 4).data().toString(), QString("192.0.2.10"));
        QCOMPARE(table->index(1, 1).data().toString(), QString("bot"));
        QCOMPARE(table->index(2, 3).data().toString().trimmed(), QString("x;quit"));
        QCOMPARE(table->headerData(3, Qt::Horizontal, Qt::UserRole).toString(), QString("3"));
        QVERIFY(QApplication::windowIcon().cacheKey() != 0);

        // The leader lines name "x;quit" without running quit.
        // Names keep the blanks that fill their column, as the server printed them.
        const auto lastLine = [&] {
            const QStringList lines = recorded(record);
            return std::any_of(lines.begin(), lines.end(), [](const QString &l) {
                return l.startsWith("say ---- x,quit ") && l.endsWith(" is last with 3 kills...");
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(lastLine(), kWaitMs);
        QVERIFY(!recorded(record).contains("quit"));

        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        man.manQuitButton->click();
        QCOMPARE(dialogs.alerts.value(0).title, QString("There are players connected"));
        QVERIFY(ended.wait(kWaitMs));
        const QStringList lines = recorded(record);
        QVERIFY(lines.contains("say ---- The admin is quitting the server..."));
        QVERIFY(lines.contains("quit"));
        QCOMPARE(ui.statusMessage->text(), QString("The server is not running."));
        QCOMPARE(statusLineColour(ui.statusMessage), StatusColour::Black); // asked for: no problem
        QVERIFY(ui.launchButton->isEnabled());
        QVERIFY(ui.quitMenuItem->isEnabled());
        QVERIFY(!ui.stopMenuItem->isEnabled());
        QVERIFY(!ui.kickMenuItem->isEnabled());
        QVERIFY(!QFile::exists(cfg));
        QVERIFY(!o.managementWindow->isVisible());
        QVERIFY(o.mainWindow->isVisible());
        QCOMPARE(man.noOfPlayers->text(), QString("Please wait while the game starts..."));
        QVERIFY(!o.launchController->runInProgress());

        // A relaunch starts with an empty table: the last run's rows must not be kicked or banned.
        QCOMPARE(table->rowCount(), 3);
        ui.launchButton->click();
        QVERIFY(o.launchController->runInProgress());
        QCOMPARE(table->rowCount(), 0);
        // Stopped in its pause before the server starts: the launch ends at once, and what waited goes on.
        bool wentOn = false;
        o.launchController->quitServerThenDo([&wentOn] { wentOn = true; });
        QVERIFY(wentOn);
        QVERIFY(!o.launchController->runInProgress());
        QVERIFY(ui.launchButton->isEnabled());
        qunsetenv("STANDIN_ROSTER");
        qunsetenv("STANDIN_RECORD");
    }

    void missingExecutableEndsTheRunWithTheReason()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        // The executable goes away after the start-up check, so only the launch finds out.
        QTemporaryDir game;
        QVERIFY(QDir(game.path()).mkdir("main"));
        o.prefsPanel->ui.gameFolder->setText(game.path());
        o.mainWindow->ui.netPortLabel->setText(QString::number(freeUdpPort()));
        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        o.launchController->launchGameInit();
        QVERIFY(ended.wait(kWaitMs));
        QVERIFY(o.managementWindow->ui.theText->toPlainText().contains("vozar_lnxded"));
        QVERIFY(!spinnerTurning(o.mainWindow->ui.spinner));
        QVERIFY(o.mainWindow->ui.launchButton->isEnabled());
        QCOMPARE(o.mainWindow->ui.statusMessage->text(), QString("The server is not running."));
        QCOMPARE(statusLineColour(o.mainWindow->ui.statusMessage), StatusColour::Red); // nobody asked
        // The run's configuration file went with the run.
        QCOMPARE(
            QDir(game.path() + "/main").entryList({"yrlmoh*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{});
    }

    void failedConfigWriteReturnsToIdle()
    {
        QTemporaryDir game;
        makeGameFolder(game.path(), false); // the server is there, its "main" folder is not
        QSettings().setValue("gameAppPath", game.path());
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.launchButton->click();
        // The configuration is written after the launch's pause.
        QTRY_COMPARE(dialogs.alerts.size(), 1);
        QCOMPARE(dialogs.alerts[0].title, QString("Cannot launch the server"));
        QVERIFY(o.mainWindow->ui.launchButton->isEnabled());
        QVERIFY(o.mainWindow->ui.quitMenuItem->isEnabled());
        QVERIFY(!spinnerTurning(o.mainWindow->ui.spinner));
        QVERIFY(!o.launchController->runInProgress());
    }

    // A port another run holds, through its configuration file or through its server, is refused with
    // the alert before anything is written or started.
    void portInUseIsNeverLaunched_data()
    {
        QTest::addColumn<bool>("serverOnPort"); // else another run's configuration file is locked
        QTest::newRow("a server holds the port") << true;
        QTest::newRow("another run holds the port's file") << false;
    }

    void portInUseIsNeverLaunched()
    {
        QFETCH(bool, serverOnPort);
        const quint16 port = freeUdpPort();
        QProcess server;
        std::unique_ptr<yrl::RunConfigFile> otherRun;
        QString expected;
        if (serverOnPort) {
            server.setWorkingDirectory(m_game->path());
            server.start(m_game->path() + "/vozar_lnxded", {QString("+set net_port %1").arg(port)});
            QByteArray said;
            QTRY_VERIFY_WITH_TIMEOUT((said += server.readAllStandardError()).contains("remote console on UDP"),
                                     kWaitMs);
            expected = QString("UDP port %1 is in use by process %2 (vozar_lnxded). A server of an earlier run may "
                               "still be running; end it first.")
                           .arg(port)
                           .arg(server.processId());
        } else {
            otherRun = yrl::RunConfigFile::claim(m_game->path(), port);
            QVERIFY(otherRun && otherRun->write("set sv_hostname \"Other\"\n"));
            expected = QString("Another run in this game folder uses port %1 (its configuration file "
                               "main/yrlmoh-%1.cfg is in use). Give this server a port of its own.")
                           .arg(port);
        }
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.netPortLabel->setText(QString::number(port));
        o.mainWindow->ui.launchButton->click();
        // The port is looked at after the launch's pause.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.alerts.size(), 1, kWaitMs);
        QCOMPARE(dialogs.alerts[0].title, QString("Cannot launch the server"));
        QCOMPARE(dialogs.alerts[0].message, expected);
        QVERIFY(!o.launchController->runInProgress());
        QVERIFY(o.mainWindow->ui.launchButton->isEnabled());
        QCOMPARE(QDir(m_game->path() + "/main").entryList({"yrlmoh*"}, QDir::AllEntries | QDir::NoDotAndDotDot),
                 serverOnPort ? QStringList{} : QStringList{QString("yrlmoh-%1.cfg").arg(port)});
        if (!serverOnPort)
            QCOMPARE(QFile(otherRun->path()).size(), qint64(strlen("set sv_hostname \"Other\"\n")));
        if (serverOnPort) {
            QCOMPARE(server.state(), QProcess::Running);
            server.write("quit\n");
            QVERIFY(server.waitForFinished(kWaitMs));
        }
    }

    // A port the server cannot use is refused before anything is written or started.
    void unusablePortIsNeverLaunched()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.netPortLabel->setText("abc99999");
        o.mainWindow->ui.launchButton->click();
        QCOMPARE(dialogs.alerts.size(), 1);
        QCOMPARE(dialogs.alerts[0].title, QString("Cannot launch the server"));
        QVERIFY(dialogs.alerts[0].message.contains("from 1 to 65535"));
        QVERIFY(!o.launchController->runInProgress());
        QVERIFY(!o.launchController->currentRun());
        QCOMPARE(QDir(m_game->path() + "/main")
                     .entryList({"yrlmoh*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{});
        QVERIFY(o.mainWindow->ui.launchButton->isEnabled());
        QCOMPARE(o.mainWindow->ui.netPortLabel->text(), QString("abc99999"));
    }

    void botCheck_data()
    {
        QTest::addColumn<QString>("bots");
        QTest::addColumn<QString>("maxPlayers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("botsAfter");
        QTest::newRow("16 of 16, zero bots") << "16"
                                             << "16" << 0 << true << "0";
        QTest::newRow("16 of 16, never mind") << "16"
                                              << "16" << 1 << true << "16";
        QTest::newRow("15 of 16") << "15"
                                  << "16" << 0 << false << "15";
        QTest::newRow("no player limit") << "40"
                                         << "0" << 0 << false << "40";
        QTest::newRow("empty becomes 0") << ""
                                         << "8" << 0 << false << "0";
    }

    void botCheck()
    {
        QFETCH(QString, bots);
        QFETCH(QString, maxPlayers);
        QFETCH(int, answer);
        QFETCH(bool, warned);
        QFETCH(QString, botsAfter);
        ScriptedDialogs dialogs;
        dialogs.alertAnswers.enqueue(answer);
        MainInterface iface;
        iface.start();
        Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
        ui.botsLabel->setText(bots);
        ui.maxPlayersLabel->setText(maxPlayers);
        iface.outlets().launchController->checkBotsValue();
        QCOMPARE(dialogs.alerts.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(dialogs.alerts[0].title, QString("More bots than players"));
            QCOMPARE(dialogs.alerts[0].message,
                     QString("The amount of bots (%1) is equal to, or bigger than the maximum amount of players (%2). "
                             "Your server will be FULL with bots and no additional players will be able to join.")
                         .arg(bots, maxPlayers));
            QCOMPARE(dialogs.alerts[0].buttons, (QStringList{"Zero bots", "Never mind"}));
        }
        QCOMPARE(ui.botsLabel->text(), botsAfter);
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
