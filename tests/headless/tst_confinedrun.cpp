// The headless mode as a service (--service) under the restrictions of the service unit that do not
// need systemd: no new privileges, no capabilities, an unprivileged user, and a file tree that is
// read-only but for the places the unit lets it write; the configuration is root's. A full run against
// the stand-in, a ban kept in the service's ban file at once, a SIGKILL, and a second run that enforces
// the ban; and a configuration the service user could change, which keeps the service from running.
#include "document/configfile.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "freeudpport.h"

#include "processtree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The port of the runs here: free when this program starts, so no server of a test run beside this one
// holds it, since a launch refuses a port in use.
const quint16 kPort = freeUdpPort();

namespace {

const QString kPassword = QStringLiteral("Confined-Secret-7");
// Upper bounds only; every wait ends on its condition. The first status poll comes 30 s in.
constexpr int kWaitMs = 30000;
constexpr int kPollWaitMs = 75000;
// The user the run is switched to when the test runs as root: "nobody".
constexpr uid_t kUnprivileged = 65534;

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The /proc/PID/status lines of one process, by name.
QHash<QString, QString> processStatus(qint64 pid)
{
    QHash<QString, QString> fields;
    for (const QString &line : fileText(QStringLiteral("/proc/%1/status").arg(pid)).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// The places a service instance has, each its own folder: the programs (read-only), the document
// folder (/etc/yrlmoh), the game folder whose main/ is writable, the log folder and the home.
struct Service {
    QTemporaryDir dir;
    QString bin = dir.path() + "/bin";
    QString etc = dir.path() + "/etc";
    QString game = dir.path() + "/game";
    QString logs = dir.path() + "/log";
    QString home = dir.path() + "/home";
    QString standin = dir.path() + "/standin"; // the stand-in's own record, not part of the service
    QString document = etc + "/server.yrlmoh";
    QString environment = etc + "/server.env";
    QString log = logs + "/server.log";
    QString record = standin + "/record.txt";
    QString banFile = home + "/.local/state/yrlmoh/bans/server.bans";

    bool prepare()
    {
        for (const QString &path : {bin, etc, game + "/main", logs, home, standin})
            if (!QDir().mkpath(path))
                return false;
        // Copies, so the unprivileged user can run them wherever the build folder lives.
        if (!QFile::copy(YRL_BIN_DIR "/yrlmoh", bin + "/yrlmoh")
            || !QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"))
            return false;
        QFile roster(standin + "/roster.txt");
        if (!roster.open(QIODevice::WriteOnly))
            return false;
        roster.write("Sniper\t192.0.2.10:12203\t10\t45\nBot_Sarge\tbot\t5\t0\n");
        roster.close();

        ServerSettings s = ServerSettings::defaults();
        s.serverName = "Confined";
        s.setRconPass = kPassword;
        s.netPortLabel = QString::number(kPort);
        s.isOnlineServer = false;
        s.banList = {"10.0.0.1"};
        s.selectedMaps = {"dm/mohdm2"};
        if (!yrl::writeSettingsDocument(document, s))
            return false;
        QFile env(environment);
        if (!env.open(QIODevice::WriteOnly))
            return false;
        env.write("YRLMOH_GAME_FOLDER=" + QFile::encodeName(game) + "\n");
        env.close();
        // The service user owns what the unit lets it write; the rest belongs to root and is only
        // readable, as an installed program and game folder would be. The configuration is root's,
        // readable to the service's group: root:GROUP 0750 for the folder, 0640 for the document,
        // and root:root 0644 for the env file.
        for (const QString &path : {dir.path(), bin, game})
            if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
                return false;
        for (const QString &path : {bin + "/yrlmoh", game + "/vozar_lnxded"})
            if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
                return false;
        for (const QString &path : {game + "/main", logs, home, standin, standin + "/roster.txt"})
            if (::chown(QFile::encodeName(path).constData(), kUnprivileged, kUnprivileged) != 0)
                return false;
        return setOwner(etc, 0, kUnprivileged, 0750) && setOwner(document, 0, kUnprivileged, 0640)
               && setOwner(environment, 0, 0, 0644);
    }

    static bool setOwner(const QString &path, uid_t uid, gid_t gid, mode_t mode)
    {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
    }

    // unshare gives a mount namespace in which the whole tree is read-only but for bind mounts of the
    // writable places; setpriv then drops every privilege and, as root, the user.
    QStringList command() const
    {
        QStringList writable{game + "/main", logs, home, standin};
        QString script = QStringLiteral("set -e; mount --make-rprivate /; ");
        for (const QString &path : writable)
            script += QStringLiteral("mount --bind '%1' '%1'; ").arg(path);
        script += QStringLiteral("mount -o remount,bind,ro /; ");
        script += QStringLiteral("exec setpriv --no-new-privs --inh-caps=-all --ambient-caps=-all ");
        if (runsAsRoot())
            script += QStringLiteral("--bounding-set=-all --reuid=%1 --regid=%1 --clear-groups ").arg(kUnprivileged);
        script += QStringLiteral("-- \"$@\"");
        return {"--mount",  "--ipc",         "--uts",      "sh",     "-c",        script,
                "confined", bin + "/yrlmoh", "--headless", document, "--service", "--game-folder",
                game,       "--log",         log};
    }

    // The program as the service runs it, with the service's environment.
    void start(QProcess &program) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_STATE_HOME", home + "/.local/state");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("STANDIN_ROSTER", standin + "/roster.txt");
        env.insert("STANDIN_RECORD", record);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start("unshare", command());
    }
};

// Unsharing needs root here: the configuration belongs to root and the service runs as another user.
bool confinementAvailable(QString *why)
{
    if (!runsAsRoot()) {
        *why = QStringLiteral("the service's layout gives files to root and to the service user, which needs root");
        return false;
    }
    if (QStandardPaths::findExecutable("unshare").isEmpty() || QStandardPaths::findExecutable("setpriv").isEmpty()) {
        *why = QStringLiteral("unshare and setpriv (util-linux) are needed");
        return false;
    }
    QProcess probe;
    probe.start("unshare", {"--mount", "true"});
    if (!probe.waitForFinished(kWaitMs) || probe.exitCode() != 0) {
        *why = QStringLiteral("this machine allows no new mount namespace");
        return false;
    }
    return true;
}

} // namespace

class TestConfinedRun : public QObject
{
    Q_OBJECT

private slots:
    void fullRunBanKillAndAgain()
    {
        QString why;
        if (!confinementAvailable(&why))
            QSKIP(qPrintable(why));
        Service service;
        QVERIFY(service.prepare());

        QProcess program;
        service.start(program);
        const auto stop = qScopeGuard([&program] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(kWaitMs);
            }
        });
        QString output;
        const auto said = [&](const QString &text) {
            output += QString::fromUtf8(program.readAll());
            return output.contains(text);
        };

        QTRY_VERIFY2_WITH_TIMEOUT(said("The server is running."), qPrintable(output), kWaitMs);

        // The program and the server it started hold no privilege and can gain none.
        const QList<qint64> servers = childrenOf(program.processId());
        QCOMPARE(servers.size(), 1);
        for (const qint64 pid : {program.processId(), servers.first()}) {
            const QHash<QString, QString> status = processStatus(pid);
            QCOMPARE(status.value("NoNewPrivs"), QString("1"));
            QCOMPARE(status.value("CapEff"), QString("0000000000000000"));
            QCOMPARE(status.value("CapPrm"), QString("0000000000000000"));
            QCOMPARE(status.value("CapBnd"), QString("0000000000000000"));
            QCOMPARE(status.value("Uid").section(u'\t', 0, 0), QString::number(kUnprivileged));
        }
        QVERIFY(said("Bans: 1 address(es) of the document and 0 of the service's ban file"));
        QVERIFY(fileText(yrl::serverConfigPath(service.game, kPort)).contains("set sv_hostname \"Confined\"\n"));

        QTRY_VERIFY2_WITH_TIMEOUT(said("Players: 2 player(s) and 1 bot(s)"), qPrintable(output), kPollWaitMs);
        program.write("!ban 1\n");
        // Kept the moment it is made, in the service's own file: the document is root's.
        QTRY_VERIFY2_WITH_TIMEOUT(fileText(service.banFile).contains("\n192.0.2.10\n"), qPrintable(output), kWaitMs);
        QVERIFY2(said("The ban of 192.0.2.10 was saved to " + service.banFile), qPrintable(output));
        QCOMPARE(QFileInfo(service.banFile).ownerId(), uint(kUnprivileged));

        // Killed as the OOM killer or a stop timeout would, with its server (systemd ends the whole group).
        ::kill(pid_t(servers.first()), SIGKILL);
        program.kill();
        QVERIFY(program.waitForFinished(kWaitMs));
        output += QString::fromUtf8(program.readAll());
        // Gone, or a zombie that holds no port any more.
        const QString serverStat = QStringLiteral("/proc/%1/stat").arg(servers.first());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(serverStat) || fileText(serverStat).contains(") Z "), kWaitMs);

        // The document is as root left it; the ban survives in the ban file and the next run enforces it.
        const yrl::DocumentReadResult document =
            yrl::readSettingsDocumentFile(service.document, ServerSettings::defaults());
        QCOMPARE(document.settings.banList, QStringList({"10.0.0.1"}));
        QCOMPARE(QFileInfo(service.document).ownerId(), 0u);
        QCOMPARE(QFileInfo(service.document).permissions() & QFileDevice::WriteGroup, QFileDevice::Permissions());

        QProcess again;
        service.start(again);
        const auto stopAgain = qScopeGuard([&again] {
            if (again.state() != QProcess::NotRunning) {
                again.kill();
                again.waitForFinished(kWaitMs);
            }
        });
        QString secondOutput;
        const auto saidAgain = [&](const QString &text) {
            secondOutput += QString::fromUtf8(again.readAll());
            return secondOutput.contains(text);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(saidAgain("Bans: 1 address(es) of the document and 1 of the service's ban file"),
                                  qPrintable(secondOutput), kWaitMs);
        // The banned player is still on the stand-in's roster: the first poll kicks him.
        QTRY_VERIFY2_WITH_TIMEOUT(saidAgain("Players: 2 player(s) and 1 bot(s)"), qPrintable(secondOutput),
                                  kPollWaitMs);
        QTRY_VERIFY2_WITH_TIMEOUT(fileText(service.record).count("clientkick") >= 1, qPrintable(secondOutput), kWaitMs);
        again.write("!quit\n");
        QVERIFY(again.waitForFinished(kWaitMs));
        secondOutput += QString::fromUtf8(again.readAll());
        QVERIFY2(again.exitStatus() == QProcess::NormalExit && again.exitCode() == 0, qPrintable(secondOutput));
        // The killed run's configuration file went at the second start, the second run's at its end.
        QVERIFY(!QFile::exists(yrl::serverConfigPath(service.game, kPort)));

        QVERIFY(fileText(service.log).contains("yrlmoh: BANNED: Sniper"));
        QVERIFY(!output.contains(kPassword));
        QVERIFY(!secondOutput.contains(kPassword));
        // The player history grows in the service's home, the one state folder it may write.
        QVERIFY2(!output.contains("player history is not kept"), qPrintable(output));
        QVERIFY(QFileInfo(service.home + "/.local/state/yrlmoh/history.sqlite").size() > 0);
    }

    // A service that could change its own configuration could hand root a library to load through its
    // env file: it does not run, and says which file is wrong.
    void refusesAConfigurationItCouldChange_data()
    {
        QTest::addColumn<QString>("which"); // "document", "environment" or "folder"
        QTest::addColumn<uint>("uid");
        QTest::addColumn<uint>("gid");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("why");
        QTest::newRow("document of the service user") << "document" << uint(kUnprivileged) << uint(kUnprivileged)
                                                      << 0600u << "belongs to the user the service runs as";
        QTest::newRow("env file of the service user")
            << "environment" << uint(kUnprivileged) << 0u << 0644u << "belongs to the user the service runs as";
        QTest::newRow("env file everybody writes")
            << "environment" << 0u << 0u << 0666u << "can be written by everybody";
        QTest::newRow("folder the service's group writes")
            << "folder" << 0u << uint(kUnprivileged) << 0770u << "can be written by the group";
    }

    void refusesAConfigurationItCouldChange()
    {
        QFETCH(QString, which);
        QFETCH(uint, uid);
        QFETCH(uint, gid);
        QFETCH(uint, mode);
        QFETCH(QString, why);
        QString reason;
        if (!confinementAvailable(&reason))
            QSKIP(qPrintable(reason));
        Service service;
        QVERIFY(service.prepare());
        const QString path = which == u"document"      ? service.document
                             : which == u"environment" ? service.environment
                                                       : service.etc;
        QVERIFY(Service::setOwner(path, uid, gid, mode));

        QProcess program;
        service.start(program);
        QVERIFY(program.waitForFinished(kWaitMs));
        const QString output = QString::fromUtf8(program.readAll());
        QCOMPARE(program.exitCode(), 2);
        QVERIFY2(output.contains("The service could change its own configuration, so it does not run: \"" + path + "\" "
                                 + why),
                 qPrintable(output));
        QVERIFY(!QFile::exists(service.record)); // no server was started
    }
};

QTEST_GUILESS_MAIN(TestConfinedRun)
#include "tst_confinedrun.moc"
