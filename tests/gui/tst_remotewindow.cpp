// The window administering a server elsewhere over its remote console, against the stand-in over UDP
// on 127.0.0.1, in real time: the connect dialog and its failures, the management window with the
// player table after the first poll, a ban with auto-kick, the explicit quit question, and disconnect.

#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/programstate.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "run/serverrun.h"
#include "settings/doccontroller.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

class TestRemoteWindow : public QObject
{
    Q_OBJECT

    // Upper bounds only; every wait ends on its condition. The first poll comes 30 s in.
    static constexpr int kWaitMs = 30000;
    static constexpr int kFirstPollWaitMs = 75000;
    const QString kPassword = QStringLiteral("Window-Remote-3");

    QTemporaryDir m_config;
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
    QString m_record;

    QStringList recorded() const
    {
        QFile f(m_record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = QString::fromLatin1(f.readAll());
        text.truncate(text.lastIndexOf(u'\n') + 1);
        return text.split(u'\n', Qt::SkipEmptyParts);
    }

    // The stand-in as a server of another host: started on its own, on a free port.
    bool startServer(const QStringList &environment = {})
    {
        QFile roster(m_dir.filePath("roster.txt"));
        if (!roster.open(QIODevice::WriteOnly))
            return false;
        roster.write("Kessler\t192.0.2.15:12203\t7\t48\nRogue\t192.0.2.66:12203\t3\t80\nBot_Sarge\tbot\t1\t0\n");
        roster.close();
        m_record = m_dir.filePath("record.txt");
        QFile::remove(m_record);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STANDIN_ROSTER", roster.fileName());
        env.insert("STANDIN_RECORD", m_record);
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        for (int attempt = 0; attempt < 5; ++attempt) {
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            m_port = probe.localPort();
            probe.close();
            m_server.start(YRL_BIN_DIR "/vozar_lnxded",
                           {QString("+set net_port %1").arg(m_port), "+set rconPassword " + kPassword,
                            "+set sv_hostname Far Away", "+map dm/mohdm1"});
            QString out;
            if (m_server.waitForStarted(kWaitMs)
                && QTest::qWaitFor(
                    [&] {
                        return (out += m_server.readAll()).contains("remote console on UDP")
                               || out.contains("no remote console");
                    },
                    kWaitMs)
                && out.contains("remote console on UDP"))
                return true;
            stopServer();
        }
        return false;
    }

    void stopServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(kWaitMs);
        }
    }

    RemoteServerRequest request(const QString &password) const
    {
        return RemoteServerRequest{"127.0.0.1", m_port, password};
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
        QDir(m_dir.path()).mkpath("game/main");
        QFile::copy(YRL_BIN_DIR "/vozar_lnxded", m_dir.filePath("game/vozar_lnxded"));
        QFile::setPermissions(m_dir.filePath("game/vozar_lnxded"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                       | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                       | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                       | QFileDevice::ExeOther);
        QSettings().setValue("gameAppPath", m_dir.filePath("game"));
        QSettings().setValue("autoUpdateCheck", "0");
    }

    void cleanup()
    {
        stopServer();
        // A test that let the program leave has asked the application to exit, which ends every event
        // loop from then on; a run of the application's own loop clears that for the next test.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    // Each failure of the first contact gets its own message, and the program stays idle.
    void connectFailures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("tried");
        QTest::newRow("bad password") << "127.0.0.1"
                                      << "guess" << QStringList() << "Bad rconpassword." << true;
        QTest::newRow("never answers") << "127.0.0.1" << kPassword << QStringList{"STANDIN_RCON_SILENT=1"}
                                       << "did not answer within a few seconds" << true;
        QTest::newRow("unknown host") << "no-such-host.invalid" << kPassword << QStringList()
                                      << "no-such-host.invalid could not be resolved" << true;
        QTest::newRow("blank in the host") << "my host" << kPassword << QStringList() << "without blanks" << false;
        QTest::newRow("password with a quote") << "127.0.0.1"
                                               << "a\"b" << QStringList() << "and no \"" << false;
    }

    void connectFailures()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        QFETCH(QStringList, environment);
        QFETCH(QString, message);
        QFETCH(bool, tried);
        QVERIFY(startServer(environment));
        ScriptedDialogs dialogs;
        dialogs.connectAnswers.enqueue(RemoteServerRequest{host, m_port, password});
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        QVERIFY(ui.connectMenuItem->isEnabled());
        ui.connectMenuItem->trigger();
        // The first contact goes on while the window does.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.alerts.size(), 1, kWaitMs);
        QCOMPARE(dialogs.alerts[0].title, QString("Cannot connect to the server"));
        QVERIFY2(dialogs.alerts[0].message.contains(message), qPrintable(dialogs.alerts[0].message));
        QVERIFY(!dialogs.alerts[0].message.contains(kPassword));
        QCOMPARE(o.state->phase(), ProgramState::Phase::Idle);
        // The launch area speaks of the connection that failed, never of a local server that stopped.
        const QString line = ui.statusMessage->text();
        if (tried)
            QCOMPARE(line, QString("Could not connect to %1:%2.").arg(host).arg(m_port));
        else
            QVERIFY2(!line.contains("not running"), qPrintable(line));
        QVERIFY(ui.launchButton->isEnabled());
        QVERIFY(ui.connectMenuItem->isEnabled());
        QVERIFY(!o.managementWindow->isVisible());
        QVERIFY(!recorded().contains("rcon: quit"));
        // The dialog came back with what was typed (and was then cancelled).
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.connectProposals.size(), 2, kWaitMs);
        QCOMPARE(dialogs.connectProposals[1].host, host);
        QCOMPARE(dialogs.connectProposals[1].port, m_port);
        QCOMPARE(dialogs.connectProposals[1].password, password);
    }

    // "Connecting..." can be ended by the administrator while a server keeps silent: no failure is
    // reported, and the dialog comes back with what was typed.
    void cancelWhileConnecting()
    {
        QVERIFY(startServer({"STANDIN_RCON_SILENT=1"}));
        ScriptedDialogs dialogs;
        dialogs.connectAnswers.enqueue(request(kPassword));
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        bool sawProgress = false;
        QTimer cancelWhenShown;
        connect(&cancelWhenShown, &QTimer::timeout, this, [&] {
            auto *progress = o.mainWindow->findChild<QProgressDialog *>("connectProgress");
            if (!progress || !progress->isVisible())
                return;
            sawProgress = true;
            QCOMPARE(o.state->phase(), ProgramState::Phase::Launching);
            cancelWhenShown.stop();
            QPushButton *cancel = progress->findChild<QPushButton *>();
            QVERIFY(cancel);
            cancel->click();
        });
        cancelWhenShown.start(20);
        ui.connectMenuItem->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(sawProgress, kWaitMs);
        // Back to the dialog with what was typed (then cancelled there too).
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.connectProposals.size(), 2, kWaitMs);
        QVERIFY2(dialogs.alerts.isEmpty(),
                 qPrintable(dialogs.alerts.value(0).title + ": " + dialogs.alerts.value(0).message));
        QCOMPARE(dialogs.connectProposals[1].port, m_port);
        QCOMPARE(o.state->phase(), ProgramState::Phase::Idle);
        QCOMPARE(ui.statusMessage->text(), QString("Not connected."));
        QVERIFY(ui.connectMenuItem->isEnabled());
        QVERIFY(ui.launchButton->isEnabled());
        QVERIFY(!o.managementWindow->isVisible());
    }

    // The connect dialog is filled from the document; Cancel does nothing.
    void proposalAndCancel()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.netPortLabel->setText("27015");
        o.mainWindow->ui.setRconPass->setText(kPassword);
        QSettings().setValue("remoteHost", "game.example.org");
        o.mainWindow->ui.connectMenuItem->trigger();
        QCOMPARE(dialogs.connectProposals.size(), 1);
        QCOMPARE(dialogs.connectProposals[0].host, QString("game.example.org"));
        QCOMPARE(dialogs.connectProposals[0].port, 27015);
        QCOMPARE(dialogs.connectProposals[0].password, kPassword);
        QVERIFY(dialogs.alerts.isEmpty());
        QCOMPARE(o.state->phase(), ProgramState::Phase::Idle);
        // The port of the last session comes before the document's.
        QSettings().setValue("remotePort", 12777);
        o.mainWindow->ui.connectMenuItem->trigger();
        QCOMPARE(dialogs.connectProposals.size(), 2);
        QCOMPARE(dialogs.connectProposals[1].port, 12777);
    }

    // Quitting the program in the middle of a session ends the session; the server runs on.
    void quitProgramDuringSession()
    {
        QVERIFY(startServer());
        ScriptedDialogs dialogs;
        dialogs.connectAnswers.enqueue(request(kPassword));
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.connectMenuItem->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Running, kWaitMs);
        iface.requestQuit();
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Quitting, kWaitMs);
        QVERIFY(dialogs.alerts.isEmpty());
        QVERIFY(o.launchController->currentRun()->consoleText().contains("the server keeps running."));
        QCOMPARE(m_server.state(), QProcess::Running);
        QVERIFY(!recorded().contains("rcon: quit"));
    }

    // A whole session: the table after the first poll, a ban that auto-kick carries out, the quit
    // question answered "Cancel", then Disconnect with the server left running.
    void sessionBanAndDisconnect()
    {
        QVERIFY(startServer());
        ScriptedDialogs dialogs;
        dialogs.connectAnswers.enqueue(request(kPassword));
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        Ui::ManagementWindow &man = o.managementWindow->ui;
        ui.enableAutoKick->setCheckState(Qt::Checked);
        o.docController->banListArray = {"192.0.2.66"};

        ui.connectMenuItem->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Running, kWaitMs);
        QVERIFY(dialogs.alerts.isEmpty());
        // The window follows as the session tells it of the start.
        QTRY_VERIFY_WITH_TIMEOUT(o.managementWindow->isVisible(), kWaitMs);
        QVERIFY(man.disconnectButton->isVisible());
        QCOMPARE(man.manServerName->text(), QString("Far Away (127.0.0.1:%1)").arg(m_port));
        QVERIFY(!ui.connectMenuItem->isEnabled());
        QVERIFY(!ui.launchButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ui.statusMessage->text(), QString("Connected to 127.0.0.1:%1.").arg(m_port), kWaitMs);

        // The first poll: the banned address is kicked at once, the rest fill the table.
        QTRY_VERIFY_WITH_TIMEOUT(recorded().contains("rcon: clientkick 1"), kFirstPollWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(man.playerTable->model()->rowCount() >= 2, kWaitMs);
        QCOMPARE(man.manCurrentMap->text(), QString("dm/mohdm1"));
        QVERIFY(man.theText->toPlainText().contains("]status\nmap: dm/mohdm1"));
        QVERIFY(!man.theText->toPlainText().contains(kPassword));

        // Quit asks first; "Cancel" keeps the server.
        dialogs.alertAnswers.enqueue(0);
        man.manQuitButton->click();
        QCOMPARE(dialogs.alerts.last().title, QString("Quit the server?"));
        QCOMPARE(dialogs.alerts.last().buttons, QStringList({"Cancel", "Quit Server"}));
        QCOMPARE(o.state->phase(), ProgramState::Phase::Running);

        man.disconnectButton->click();
        // Nothing more can be sent while the session ends.
        for (QPushButton *button : {man.kickButton, man.banButton, man.manQuitButton, man.rconSendButton})
            QVERIFY(!button->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Idle, kWaitMs);
        QVERIFY(!o.managementWindow->isVisible());
        QVERIFY(!man.disconnectButton->isVisible());
        QVERIFY(ui.connectMenuItem->isEnabled());
        QVERIFY(ui.launchButton->isEnabled());
        QCOMPARE(m_server.state(), QProcess::Running);
        QVERIFY(!recorded().contains("rcon: quit"));
        // Only the host and the port are remembered, never the password.
        QCOMPARE(QSettings().value("remoteHost").toString(), QString("127.0.0.1"));
        QCOMPARE(QSettings().value("remotePort").toInt(), int(m_port));
        QFile store(QSettings().fileName());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(!store.readAll().contains(kPassword.toUtf8()));
    }

    // "Quit Server" answered yes: the server is told to quit and the session ends when it has gone.
    void quitAnswered()
    {
        QVERIFY(startServer());
        ScriptedDialogs dialogs;
        dialogs.connectAnswers.enqueue(request(kPassword));
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::ManagementWindow &man = o.managementWindow->ui;
        o.mainWindow->ui.connectMenuItem->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Running, kWaitMs);
        dialogs.alertAnswers.enqueue(1);
        man.manQuitButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.state(), QProcess::NotRunning, kWaitMs);
        QVERIFY(recorded().contains("rcon: quit"));
        QTRY_COMPARE_WITH_TIMEOUT(o.state->phase(), ProgramState::Phase::Idle, kWaitMs);
        QVERIFY(man.theText->toPlainText().contains("has quit."));
    }
};

QTEST_MAIN(TestRemoteWindow)
#include "tst_remotewindow.moc"
