// The headless mode's notifications reach the desktop's service, the last one too. Runs inside a session
// bus of its own (dbus-run-session, see tests/CMakeLists.txt) with a listener in this process.
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "notificationlistener.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestHeadlessNotifications : public QObject
{
    Q_OBJECT
    static constexpr int kWaitMs = 60000;

private slots:
    // A server that keeps crashing, with "has ended" switched off in the preferences: the only
    // notification is the restart given up, and it is delivered although the program leaves right
    // after asking the service for it.
    void restartGivenUp()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QFAIL("run this test inside dbus-run-session (ctest does)");
        ListeningService service(false);
        QVERIFY(service.ok());

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("game/main"));
        const QString server = dir.path() + "/game/vozar_lnxded";
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", server));
        QVERIFY(QFile::setPermissions(server, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        ServerSettings settings = ServerSettings::defaults();
        settings.serverName = "Crashy <b>Server</b>";
        settings.isOnlineServer = false;
        settings.netPortLabel = QString::number(freeUdpPort());
        const QString document = dir.path() + "/crashy.yrlmoh";
        QVERIFY(yrl::writeSettingsDocument(document, settings));

        QVERIFY(QDir(dir.path()).mkpath("config/yrlmoh"));
        QFile preferences(dir.path() + "/config/yrlmoh/yrlmoh.conf");
        QVERIFY(preferences.open(QIODevice::WriteOnly));
        preferences.write("[General]\nnotifyServerEnded=false\n");
        preferences.close();

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_STATE_HOME", dir.path() + "/state");
        env.insert("STANDIN_CRASH_AFTER", "1");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(YRL_BIN_DIR "/yrlmoh", {"--headless", document, "--game-folder", dir.path() + "/game",
                                              "--restart-on-crash", "--restart-delay-ms", "200"});
        // The listener answers from this thread's event loop, so the wait runs it.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, kWaitMs);
        const QString output = QString::fromUtf8(program.readAll());
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(output.contains("giving up"), qPrintable(output));

        const QList<Shown> &shown = service.shown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).summary, QString("Crashy <b>Server</b> is not restarted"));
        QVERIFY(shown.at(0).body.startsWith("The server ended unexpectedly again"));
    }
};

QTEST_GUILESS_MAIN(TestHeadlessNotifications)
#include "tst_headlessnotifications.moc"
