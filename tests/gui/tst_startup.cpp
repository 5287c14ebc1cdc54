#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/prefspanel.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "document/serversettings.h"
#include "settings/doccontroller.h"
#include "document/configfile.h"
#include "document/settingsdocument.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// The port of the runs here: free when this program starts, so no server of a test run beside this one
// holds it, since a launch refuses a port in use.
const quint16 kPort = freeUdpPort();

// The start-up sequence: documents handed over at start, autostart, and a second start of the program.
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Upper bound only, far beyond what a loaded machine needs; every wait ends on its condition.
    static constexpr int kWaitMs = 30000;

    // The first line of a file another process is writing, once it is whole.
    static QByteArray firstLine(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = f.readAll();
        const qsizetype end = text.indexOf('\n');
        return end < 0 ? QByteArray() : text.left(end);
    }

    // The recent documents as another program stored them last.
    static QStringList recentDocuments(const QString &preferences)
    {
        QSettings stored(preferences, QSettings::IniFormat);
        stored.sync(); // takes in what was written since an earlier read of the same file
        return stored.value("recentDocuments").toStringList();
    }

    static void makeGameFolder(const QString &game, QFileDevice::Permissions mode)
    {
        QVERIFY(QDir(game).mkpath("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(game + "/vozar_lnxded", mode));
    }

    static QFileDevice::Permissions mode0755()
    {
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
               | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    }

    static QString writeDocument(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        ServerSettings s = ServerSettings::defaults();
        s.serverName = "Autostarted";
        s.isOnlineServer = false;
        s.netPortLabel = QString::number(kPort);
        if (!yrl::writeSettingsDocument(path, s))
            return {};
        return path;
    }

    static QProcessEnvironment programEnvironment(const QString &config)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    static void writePreferences(const QString &config, const QString &game)
    {
        QDir(config).mkpath("yrlmoh");
        QFile conf(config + "/yrlmoh/yrlmoh.conf");
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("[General]\ngameAppPath=%1\nautoUpdateCheck=0\n").arg(game).toUtf8());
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
        QSettings().setValue("autoUpdateCheck", "0");
    }

    void noDocumentAtStart()
    {
        QTemporaryDir game;
        makeGameFolder(game.path(), mode0755());
        QSettings().setValue("gameAppPath", game.path());
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        QCOMPARE(o.mainWindow->windowTitle(), QString("YRL Vozar[*]"));
        QCOMPARE(o.docController->selectedMapArray, ServerSettings::defaults().selectedMaps);
        QVERIFY(!o.docController->checkDocumentEdited());
        QVERIFY(o.docController->appLaunchFinished);
        QCOMPARE(dialogs.alerts.size(), 0);
    }

    void parkedDocumentThatDoesNotExist()
    {
        QTemporaryDir game;
        makeGameFolder(game.path(), mode0755());
        QSettings().setValue("gameAppPath", game.path());
        ScriptedDialogs dialogs;
        MainInterface iface;
        const Outlets &o = iface.outlets();
        const QString missing = game.path() + "/nowhere/server.yrlmoh";
        QVERIFY(o.docController->applicationOpenFile(missing));
        iface.start();
        QCOMPARE(o.mainWindow->windowTitle(), QString("YRL Vozar[*]"));
        QVERIFY(o.docController->appLaunchFinished);
        QVERIFY(o.docController->currentFileName.isEmpty());
        QVERIFY(!o.launchController->runInProgress());
    }

    // An autostart document is only launched at start, and only when the folder check passes at once.
    void autostartNeedsAReadyFolder_data()
    {
        QTest::addColumn<QString>("documentName");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("launched");
        QTest::newRow("ready folder") << "games/Autostart.YRLMOH" << int(mode0755()) << true;
        QTest::newRow("in a folder name") << "autostart.yrlmoh.old/server.yrlmoh" << int(mode0755()) << true;
        QTest::newRow("not an autostart name") << "games/server.yrlmoh" << int(mode0755()) << false;
        QTest::newRow("repair took place")
            << "games/Autostart.YRLMOH" << int(mode0755() | QFileDevice::WriteGroup) << false;
        QTest::newRow("executable missing") << "games/Autostart.YRLMOH" << -1 << false;
    }

    void autostartNeedsAReadyFolder()
    {
        QFETCH(QString, documentName);
        QFETCH(int, mode);
        QFETCH(bool, launched);
        QTemporaryDir game;
        if (mode >= 0)
            makeGameFolder(game.path(), QFileDevice::Permissions(mode));
        else
            QVERIFY(QDir(game.path()).mkpath("main"));
        QSettings().setValue("gameAppPath", game.path());
        QTemporaryDir docs;
        const QString document = writeDocument(docs.path() + "/" + documentName);
        QVERIFY(!document.isEmpty());
        ScriptedDialogs dialogs;
        dialogs.alertAnswers.enqueue(0); // "Yes" to a permission repair
        MainInterface iface;
        const Outlets &o = iface.outlets();
        o.docController->applicationOpenFile(document);
        iface.start();
        QCOMPARE(o.docController->currentFileName, document);
        QCOMPARE(o.mainWindow->ui.serverName->text(), QString("Autostarted"));
        QCOMPARE(o.launchController->runInProgress(), launched);
        if (launched) {
            // Opened again after start-up it is only loaded. (The launch may still be in its pause.)
            bool over = false;
            o.launchController->quitServerThenDo([&over] { over = true; });
            QTRY_VERIFY_WITH_TIMEOUT(over, kWaitMs);
            o.docController->loadServerConfig(document);
            QVERIFY(!o.launchController->runInProgress());
            QVERIFY(o.docController->autoStartFile);
        }
    }

    // The real program: an autostart document named on the command line is launched with the log line;
    // SIGTERM then quits the server first and the program after it.
    void autostartFromCommandLineThenSignal()
    {
        QTemporaryDir config;
        QTemporaryDir game;
        makeGameFolder(game.path(), mode0755());
        writePreferences(config.path(), game.path());
        QTemporaryDir docs;
        const QString document = writeDocument(docs.path() + "/Autostart.YRLMOH");
        const QString record = game.path() + "/record.txt";
        QProcessEnvironment env = programEnvironment(config.path());
        env.insert("STANDIN_RECORD", record);

        QProcess program;
        program.setProcessEnvironment(env);
        program.start(YRL_BIN_DIR "/yrlmoh", {document});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains("Auto-launching now."), kWaitMs);
        // The stand-in writes its record as it goes: wait for the whole first line.
        QTRY_COMPARE_WITH_TIMEOUT(firstLine(record),
                                  QString("argv: +exec yrlmoh-%1.cfg|+set net_port %1").arg(kPort).toUtf8(), kWaitMs);
        // Written before the server was started.
        QVERIFY(QFile::exists(yrl::serverConfigPath(game.path(), kPort)));

        ::kill(program.processId(), SIGTERM);
        QVERIFY2(program.waitForFinished(kWaitMs), output.constData());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QFile recorded(record);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QByteArray lines = recorded.readAll();
        QVERIFY(lines.contains("say ---- The admin is quitting the server..."));
        QVERIFY(lines.contains("\nquit\n"));
        QVERIFY(!QFile::exists(yrl::serverConfigPath(game.path(), kPort)));
    }

    // A second start hands its document to the running program and leaves.
    void secondStartHandsOverItsDocument()
    {
        QTemporaryDir config;
        QTemporaryDir game;
        makeGameFolder(game.path(), mode0755());
        writePreferences(config.path(), game.path());
        QTemporaryDir docs;
        const QString document = writeDocument(docs.path() + "/handed.yrlmoh");
        const QProcessEnvironment env = programEnvironment(config.path());

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(YRL_BIN_DIR "/yrlmoh", {});
        QVERIFY(first.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAllStandardError()).contains("greets"), kWaitMs);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(YRL_BIN_DIR "/yrlmoh", {document});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!second.readAllStandardError().contains("greets")); // it never started a window of its own

        // The first program opened it; a document it opened is in its recent documents. The second
        // program leaves once the first has taken the path, which may be before it has opened it.
        const QString stored = config.path() + "/yrlmoh/yrlmoh.conf";
        QTRY_VERIFY2_WITH_TIMEOUT(recentDocuments(stored).contains(document),
                                  qPrintable(recentDocuments(stored).join(", ")), kWaitMs);
        ::kill(first.processId(), SIGTERM);
        QVERIFY2(first.waitForFinished(kWaitMs), output.constData());
        QCOMPARE(first.exitCode(), 0);
        // Still there once the program has left.
        QVERIFY2(recentDocuments(stored).contains(document), qPrintable(recentDocuments(stored).join(", ")));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
