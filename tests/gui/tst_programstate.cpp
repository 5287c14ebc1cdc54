#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/prefspanel.h"
#include "app/programstate.h"
#include "document/configfile.h"
#include "document/recoverydocument.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "document/serversettings.h"
#include "settings/doccontroller.h"
#include "document/settingsdocument.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>

// The port of the runs here: free when this program starts, so no server of a test run beside this one
// holds it, since a launch refuses a port in use.
const quint16 kPort = freeUdpPort();

// One program state: events that arrive inside a question, a wait or a run never change the document
// or the run behind the administrator's back.
class TestProgramState : public QObject
{
    Q_OBJECT

    // Upper bound only, far beyond what a loaded machine needs; every wait ends on its condition.
    static constexpr int kWaitMs = 60000;

    QTemporaryDir m_config;
    QTemporaryDir m_state;
    QScopedPointer<QTemporaryDir> m_game;
    QScopedPointer<QTemporaryDir> m_docs;

    static void makeGameFolder(const QString &game)
    {
        QVERIFY(QDir(game).mkpath("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(game + "/vozar_lnxded", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                  | QFileDevice::ExeOther));
    }

    QString writeDocument(const QString &name, const QString &serverName,
                          const std::function<void(ServerSettings &)> &change = {})
    {
        ServerSettings s = ServerSettings::defaults();
        s.serverName = serverName;
        s.isOnlineServer = false;
        s.netPortLabel = QString::number(kPort);
        s.setRconPass = "Program-State-Test-7"; // not the sample, which is warned about

        if (change)
            change(s);
        const QString path = m_docs->path() + "/" + name;
        return yrl::writeSettingsDocument(path, s) ? path : QString();
    }

    static QString storedServerName(const QString &path)
    {
        return yrl::readSettingsDocumentFile(path, ServerSettings::defaults()).settings.serverName;
    }

    static QStringList recorded(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QProcessEnvironment programEnvironment(const QString &config, const QString &state)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_STATE_HOME", state);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    static void writePreferences(const QString &config, const QString &game, const QString &extra = {})
    {
        QDir(config).mkpath("yrlmoh");
        QFile conf(config + "/yrlmoh/yrlmoh.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("[General]\ngameAppPath=%1\nautoUpdateCheck=0\n%2").arg(game, extra).toUtf8());
    }

    // A program in the window with a ready game folder, past its start-up.
    struct Session {
        ScriptedDialogs dialogs;
        MainInterface iface;
        const Outlets &o = iface.outlets();
        Session() { iface.start(); }
        ProgramState &state() const { return *o.state; }
    };

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
    }

    void init()
    {
        m_game.reset(new QTemporaryDir);
        m_docs.reset(new QTemporaryDir);
        makeGameFolder(m_game->path());
        QSettings().clear();
        QSettings().setValue("gameAppPath", m_game->path());
        QSettings().setValue("autoUpdateCheck", "0");
        yrl::RecoveryDocument::discard();
    }

    // A document handed over while the save question for another is open waits for the answer:
    // "Yes" saves the first document's own changes to its own file, then the second one opens.
    void aQuestionHoldsBackAHandedOverDocument_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("New") << "new";
        QTest::newRow("Open") << "open";
    }

    void aQuestionHoldsBackAHandedOverDocument()
    {
        QFETCH(QString, action);
        const QString a = writeDocument("a.yrlmoh", "A");
        const QString b = writeDocument("b.yrlmoh", "B");
        const QString c = writeDocument("c.yrlmoh", "C");
        Session s;
        s.o.docController->loadServerConfig(a);
        s.o.mainWindow->ui.serverName->setText("A changed");
        s.dialogs.alertAnswers.enqueue(0); // "Yes", save
        s.dialogs.whileAlertOpen = [&](const ScriptedDialogs::Alert &alert) {
            QCOMPARE(alert.title, QString("Server configuration changed"));
            s.o.docController->applicationOpenFile(b);
            QCOMPARE(s.o.docController->currentFileName, a);
        };
        if (action == "new")
            s.o.docController->newFile();
        else
            s.o.docController->loadServerConfig(c);

        QCOMPARE(storedServerName(a), QString("A changed"));
        QCOMPARE(storedServerName(b), QString("B"));
        // Then the handed-over document opens; the window's document has no unsaved changes to ask about.
        QTRY_COMPARE_WITH_TIMEOUT(s.o.docController->currentFileName, b, kWaitMs);
        QCOMPARE(s.o.mainWindow->ui.serverName->text(), QString("B"));
        QCOMPARE(s.dialogs.alerts.size(), 1);
    }

    // While a server runs, nothing may change its document or its game folder; discovery problems and
    // saving never touch the launch state.
    void aRunHoldsTheDocumentAndTheFolder()
    {
        const QString a = writeDocument("a.yrlmoh", "A");
        const QString b = writeDocument("b.yrlmoh", "B");
        Session s;
        Ui::MainWindow &ui = s.o.mainWindow->ui;
        s.o.docController->loadServerConfig(a);
        s.state().setPhase(ProgramState::Phase::Running);
        ui.launchButton->setEnabled(false);
        const QString status = ui.statusMessage->text();

        QVERIFY(!ui.refreshButton->isEnabled());
        QVERIFY(!ui.gameType->isEnabled());
        QVERIFY(!s.o.prefsPanel->ui.browseButton->isEnabled());
        QVERIFY(!ui.fileRecentMenuItem->menuAction()->isEnabled());

        // A handed-over document waits for the end of the run, and the administrator is told.
        QVERIFY(s.o.docController->applicationOpenFile(b));
        QCOMPARE(s.o.managementWindow->ui.manServerStatus->text(),
                 QString("b.yrlmoh will open when the server has stopped."));

        // Refused with a beep, even when the call is already on its way.
        const int beeps = s.dialogs.beeps;
        s.dialogs.fileAnswers.enqueue(m_docs->path());
        s.o.docController->browseForGameFolder();
        s.o.docController->refreshMaps();
        s.o.docController->selectGameType();
        s.o.docController->newFile();
        QCOMPARE(s.dialogs.beeps, beeps + 4);
        QCOMPARE(s.dialogs.fileAnswers.size(), 1); // the folder panel was never shown
        QCOMPARE(QSettings().value("gameAppPath").toString(), m_game->path());

        // A discovery that goes wrong during the run keeps its problem to itself.
        {
            QFile broken(m_game->path() + "/main/user-broken.pk3");
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("not an archive");
        }
        s.o.docController->getMapsFromDisk();
        QCOMPARE(ui.statusMessage->text(), status);
        QVERIFY(!ui.launchButton->isEnabled());

        // Saving adds to Open Recent but leaves it disabled.
        ui.serverName->setText("A during the run");
        s.o.docController->saveServerConfig(false);
        QCOMPARE(storedServerName(a), QString("A during the run"));
        QVERIFY(!ui.fileRecentMenuItem->menuAction()->isEnabled());

        QTest::qWait(0);
        QCOMPARE(s.o.docController->currentFileName, a);
        s.state().setPhase(ProgramState::Phase::Idle);
        QTRY_COMPARE_WITH_TIMEOUT(s.o.docController->currentFileName, b, kWaitMs);
        QVERIFY(ui.fileRecentMenuItem->menuAction()->isEnabled());
        QVERIFY(s.o.prefsPanel->ui.browseButton->isEnabled());
    }

    // A document handed over during the launch's pause opens only after the run; the server gets the
    // settings the administrator launched.
    void theLaunchPauseHoldsBackAHandedOverDocument()
    {
        const QString a = writeDocument("a.yrlmoh", "Launched");
        const QString b = writeDocument("b.yrlmoh", "Handed over");
        const QString record = m_game->path() + "/record.txt";
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        Session s;
        s.o.docController->loadServerConfig(a);
        bool handedOver = false;
        QTimer::singleShot(100, s.o.docController, [&] {
            handedOver = true;
            s.o.docController->applicationOpenFile(b);
        });
        s.o.launchController->launchGameInit();
        QTRY_VERIFY_WITH_TIMEOUT(handedOver, kWaitMs); // it comes in during the pause
        QTRY_VERIFY_WITH_TIMEOUT(recorded(record).value(0).startsWith("argv: "), kWaitMs);
        QCOMPARE(s.o.docController->currentFileName, a);
        QVERIFY(fileBytes(yrl::serverConfigPath(m_game->path(), kPort)).contains("\"Launched\""));

        QSignalSpy ended(s.o.launchController, &LaunchController::runEnded);
        s.o.launchController->quitServerThenDo([] {});
        QVERIFY(ended.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(s.o.docController->currentFileName, b, kWaitMs);
        qunsetenv("STANDIN_RECORD");
    }

    // Closing a window while a server runs always asks; "Cancel" keeps the server running.
    void closingAWindowDuringARunAsks()
    {
        const QString record = m_game->path() + "/record.txt";
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        Session s;
        s.o.launchController->launchGameInit();
        QTRY_COMPARE_WITH_TIMEOUT(s.o.mainWindow->ui.statusMessage->text(), QString("The server is running."), kWaitMs);

        s.dialogs.alertAnswers.enqueue(0); // "Cancel"
        s.dialogs.alertAnswers.enqueue(0);
        s.o.managementWindow->close();
        s.o.mainWindow->close();
        QCOMPARE(s.dialogs.alerts.size(), 2);
        for (const auto &alert : std::as_const(s.dialogs.alerts)) {
            QCOMPARE(alert.title, QString("The server is running"));
            QCOMPARE(alert.buttons, (QStringList{"Cancel", "Stop the server"}));
        }
        QTest::qWait(0);
        QVERIFY(s.o.launchController->runInProgress());
        QCOMPARE(s.state().phase(), ProgramState::Phase::Running);
        QVERIFY(!recorded(record).contains("quit"));

        // "Stop the server" on the management window ends the run, not the program.
        QSignalSpy ended(s.o.launchController, &LaunchController::runEnded);
        s.dialogs.alertAnswers.enqueue(1);
        s.o.managementWindow->close();
        QVERIFY(ended.wait(kWaitMs));
        QVERIFY(recorded(record).contains("quit"));
        QCOMPARE(s.state().phase(), ProgramState::Phase::Idle);
        QVERIFY(s.o.mainWindow->isVisible());
        qunsetenv("STANDIN_RECORD");
    }

    // A hang-up (the terminal the window was started from closes) while a server runs leaves the
    // window and the server alone: the server is never left without its supervisor and its quit.
    void aHangupLeavesARunningServerAlone()
    {
        const QString record = m_game->path() + "/record.txt";
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        Session s;
        s.o.launchController->launchGameInit();
        QTRY_COMPARE_WITH_TIMEOUT(s.o.mainWindow->ui.statusMessage->text(), QString("The server is running."), kWaitMs);

        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { messages << message; });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        QCOMPARE(::raise(SIGHUP), 0);
        QTRY_VERIFY_WITH_TIMEOUT(messages.contains("SIGHUP ignored: a server is running."), kWaitMs);
        QVERIFY(s.o.launchController->runInProgress());
        QCOMPARE(s.state().phase(), ProgramState::Phase::Running);
        QVERIFY(!recorded(record).contains("quit"));

        QSignalSpy ended(s.o.launchController, &LaunchController::runEnded);
        s.o.launchController->quitServerThenDo([] {});
        QVERIFY(ended.wait(kWaitMs));
        qunsetenv("STANDIN_RECORD");
    }

    // Save As asks before it replaces a file, with the name the extension completes.
    void saveAsAsksBeforeReplacing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("existing, cancel") << "old.yrlmoh" << 0 << true << false;
        QTest::newRow("existing, replace") << "old.yrlmoh" << 1 << true << true;
        QTest::newRow("extension added, cancel") << "old" << 0 << true << false;
        QTest::newRow("extension added, closed") << "old" << -1 << true << false;
        QTest::newRow("new name") << "fresh" << 0 << false << true;
    }

    void saveAsAsksBeforeReplacing()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        const QString old = writeDocument("old.yrlmoh", "Old");
        const QString target = m_docs->path() + "/" + (typed.endsWith(".yrlmoh") ? typed : typed + ".yrlmoh");
        Session s;
        s.o.mainWindow->ui.serverName->setText("New");
        s.dialogs.fileAnswers.enqueue(m_docs->path() + "/" + typed);
        s.dialogs.alertAnswers.enqueue(answer);
        s.o.docController->saveServerConfig(true);
        QCOMPARE(s.dialogs.alerts.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(s.dialogs.alerts[0].title, QString("\u201cold.yrlmoh\u201d already exists"));
            QCOMPARE(s.dialogs.alerts[0].buttons, (QStringList{"Cancel", "Replace"}));
        }
        QCOMPARE(storedServerName(target), replaced ? QString("New") : QString("Old"));
        QCOMPARE(storedServerName(old), target == old && replaced ? QString("New") : QString("Old"));
        QCOMPARE(s.o.docController->currentFileName, replaced ? target : QString());
    }

    // Changes a signal stopped last time are offered at the next start, as the original's unsaved changes.
    void recoveryIsOffered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Open") << 0 << true << false;
        QTest::newRow("Later") << 1 << false << true;
        QTest::newRow("Discard") << 2 << false << false;
    }

    void recoveryIsOffered()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        QFETCH(bool, kept);
        const QString original = writeDocument("original.yrlmoh", "Original");
        ServerSettings changed = ServerSettings::defaults();
        changed.serverName = "Recovered";
        QVERIFY(yrl::RecoveryDocument::write(changed, original));

        ScriptedDialogs dialogs;
        dialogs.alertAnswers.enqueue(answer);
        MainInterface iface;
        const Outlets &o = iface.outlets();
        iface.start();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.alerts.size(), 1, kWaitMs);
        QCOMPARE(dialogs.alerts[0].title, QString("Unsaved changes were kept"));
        QCOMPARE(dialogs.alerts[0].buttons, (QStringList{"Open", "Later", "Discard"}));
        QCOMPARE(o.docController->currentFileName, opened ? original : QString());
        QCOMPARE(o.mainWindow->ui.serverName->text() == "Recovered", opened);
        QCOMPARE(o.docController->checkDocumentEdited(), opened);
        QCOMPARE(o.mainWindow->isWindowModified(), opened); // the title shows the unsaved changes
        QCOMPARE(yrl::RecoveryDocument::exists(), kept);
        QCOMPARE(storedServerName(original), QString("Original"));
        // The recovery file is never offered as a document of its own.
        QVERIFY(!QSettings().value("recentDocuments").toStringList().contains(yrl::RecoveryDocument::documentPath()));
    }

    // The real program, stopped by a signal while start-up waits for an update server that never
    // answers: no autostart launch, no configuration file, a clean exit.
    void aSignalDuringStartUpEndsIt_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void aSignalDuringStartUpEndsIt()
    {
        QFETCH(int, signalNumber);
        QTcpServer silent; // takes the connection and never says a word
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir config;
        writePreferences(config.path(), m_game->path(),
                         QString("updateURL=http://127.0.0.1:%1/versioncheck.xml\n").arg(silent.serverPort()));
        {
            QSettings conf(config.path() + "/yrlmoh/yrlmoh.conf", QSettings::IniFormat);
            conf.setValue("autoUpdateCheck", "1");
        }
        const QString document = writeDocument("autostart.yrlmoh", "Autostarted");
        const QString record = m_game->path() + "/record.txt";
        QProcessEnvironment env = programEnvironment(config.path(), m_state.path());
        env.insert("STANDIN_RECORD", record);

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(YRL_BIN_DIR "/yrlmoh", {document});
        QVERIFY(program.waitForStarted());
        QVERIFY(silent.waitForNewConnection(kWaitMs));
        ::kill(program.processId(), signalNumber);
        QVERIFY(program.waitForFinished(kWaitMs));
        const QByteArray output = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!output.contains("Auto-launching now."), output.constData());
        QVERIFY2(!output.contains("LAUNCHING"), output.constData());
        QVERIFY(!QFile::exists(record));
        QVERIFY(!QFile::exists(yrl::serverConfigPath(m_game->path(), kPort)));
    }

    // The real program with unsaved changes, stopped by a signal: the changes go to the recovery
    // document (owner only), the document itself stays as it was, and nobody is asked.
    void aSignalKeepsUnsavedChanges_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("unsaved changes") << true;
        QTest::newRow("no changes") << false;
    }

    void aSignalKeepsUnsavedChanges()
    {
        QFETCH(bool, edited);
        QTemporaryDir config;
        QTemporaryDir state;
        writePreferences(config.path(), m_game->path());
        // A rotation the window refuses leaves the loaded document edited, without a question.
        const QString document = writeDocument("server.yrlmoh", "Mine", [edited](ServerSettings &s) {
            if (edited)
                s.selectedMaps = QStringList{"dm/mohdm1", "dm/x;quit"};
        });
        const QByteArray before = fileBytes(document);
        const QProcessEnvironment env = programEnvironment(config.path(), state.path());

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(YRL_BIN_DIR "/yrlmoh", {document});
        QVERIFY(program.waitForStarted());
        // A second start returns once the first one listens, which it does after start-up is over.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains("greets"), kWaitMs);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(YRL_BIN_DIR "/yrlmoh", {});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);

        ::kill(program.processId(), SIGTERM);
        QVERIFY(program.waitForFinished(kWaitMs));
        output += program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(fileBytes(document), before);
        const QString recovery = state.path() + "/yrlmoh/recovery.yrlmoh";
        QCOMPARE(QFile::exists(recovery), edited);
        if (edited) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(recovery).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
            QCOMPARE(storedServerName(recovery), QString("Mine"));
            QCOMPARE(fileBytes(state.path() + "/yrlmoh/recovery.origin"), document.toUtf8());
            QVERIFY2(output.contains("Unsaved changes kept in"), output.constData());
        }
    }

    // Closing the main window during the launch's pause and answering "Stop the server": the server is
    // never started, and the program quits. Near the end, as the program then leaves its event loop.
    void closingDuringTheLaunchPauseStartsNoServer()
    {
        const QString record = m_game->path() + "/record.txt";
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        Session s;
        s.dialogs.alertAnswers.enqueue(1); // "Stop the server"
        bool closed = false;
        QTimer::singleShot(100, s.o.mainWindow, [&] {
            closed = true;
            s.o.mainWindow->close();
        });
        s.o.launchController->launchGameInit();
        QTRY_VERIFY_WITH_TIMEOUT(closed, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(s.state().quitting(), kWaitMs);
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, QString("The server is running"));
        QVERIFY(!s.o.launchController->runInProgress());
        QVERIFY(s.state().quitting());
        QVERIFY(!QFile::exists(record));
        QVERIFY(!QFile::exists(yrl::serverConfigPath(m_game->path(), kPort)));
        qunsetenv("STANDIN_RECORD");
    }

    // In the window: a signal while a start-up alert is open closes it and drops the autostart launch.
    // Last, as the program then leaves its event loop.
    void aSignalDuringAStartUpAlertDropsTheAutostart()
    {
        // A document of an older version is loaded with an alert, and would then be launched.
        const QString document = writeDocument("autostart.yrlmoh", "Autostarted");
        {
            QByteArray xml = fileBytes(document);
            xml.replace("<string>0.1</string>", "<string>0.0.9</string>");
            QFile f(document);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(xml);
        }
        const QString record = m_game->path() + "/record.txt";
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        ScriptedDialogs dialogs;
        MainInterface iface;
        const Outlets &o = iface.outlets();
        dialogs.whileAlertOpen = [&](const ScriptedDialogs::Alert &alert) {
            QCOMPARE(alert.title, QString("This file was saved with an older YRL version"));
            iface.terminationRequested();
        };
        o.docController->applicationOpenFile(document);
        iface.start();
        QCOMPARE(dialogs.alerts.size(), 1);
        QVERIFY(o.state->quitting());
        QVERIFY(!o.launchController->runInProgress());
        QTest::qWait(0);
        QVERIFY(!QFile::exists(yrl::serverConfigPath(m_game->path(), kPort)));
        QVERIFY(!QFile::exists(record));
        qunsetenv("STANDIN_RECORD");
    }
};

QTEST_MAIN(TestProgramState)
#include "tst_programstate.moc"
