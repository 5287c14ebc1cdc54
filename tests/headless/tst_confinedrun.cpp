// The headless mode under the restrictions of the service unit that do not need systemd: no new
// privileges, no capabilities, an unprivileged user, and a file tree that is read-only but for the
// places the unit lets it write. A full run against the stand-in, a ban written back, the quit flow.
#include "document/configfile.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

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

// The children of a process, from /proc/PID/task/*/children.
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &child : fileText(tasks.filePath(task + "/children")).split(u' ', Qt::SkipEmptyParts))
            children << child.toLongLong();
    }
    return children;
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
    QString log = logs + "/server.log";
    QString record = standin + "/record.txt";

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
        if (!runsAsRoot())
            return true;
        // The service user owns what the unit lets it write; the rest belongs to root and is only
        // readable, as an installed program and game folder would be.
        for (const QString &path : {dir.path(), bin, game})
            if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
                return false;
        for (const QString &path : {bin + "/yrlmoh", game + "/vozar_lnxded"})
            if (::chmod(QFile::encodeName(path).constData(), 0755) != 0)
                return false;
        for (const QString &path : {etc, document, game + "/main", logs, home, standin, standin + "/roster.txt"})
            if (::chown(QFile::encodeName(path).constData(), kUnprivileged, kUnprivileged) != 0)
                return false;
        return true;
    }

    // unshare gives a mount namespace in which the whole tree is read-only but for bind mounts of the
    // writable places; setpriv then drops every privilege and, as root, the user.
    QStringList command() const
    {
        QStringList writable{etc, game + "/main", logs, home, standin};
        QString script = QStringLiteral("set -e; mount --make-rprivate /; ");
        for (const QString &path : writable)
            script += QStringLiteral("mount --bind '%1' '%1'; ").arg(path);
        script += QStringLiteral("mount -o remount,bind,ro /; ");
        script += QStringLiteral("exec setpriv --no-new-privs --inh-caps=-all --ambient-caps=-all ");
        if (runsAsRoot())
            script += QStringLiteral("--bounding-set=-all --reuid=%1 --regid=%1 --clear-groups ").arg(kUnprivileged);
        script += QStringLiteral("-- \"$@\"");
        QStringList arguments{"--mount", "--ipc", "--uts"};
        if (!runsAsRoot())
            arguments.prepend("--map-root-user");
        arguments << "sh"
                  << "-c" << script << "confined" << bin + "/yrlmoh"
                  << "--headless" << document << "--game-folder" << game << "--log" << log;
        return arguments;
    }
};

} // namespace

class TestConfinedRun : public QObject
{
    Q_OBJECT

private slots:
    void fullRunBanAndQuit()
    {
        if (QStandardPaths::findExecutable("unshare").isEmpty() || QStandardPaths::findExecutable("setpriv").isEmpty())
            QSKIP("unshare and setpriv (util-linux) are needed");
        {
            QProcess probe;
            probe.start("unshare", QStringList(runsAsRoot() ? QStringList() : QStringList{"--map-root-user"})
                                       << "--mount"
                                       << "true");
            if (!probe.waitForFinished(kWaitMs) || probe.exitCode() != 0)
                QSKIP("this machine allows no new mount namespace (needs root or user namespaces)");
        }
        Service service;
        QVERIFY(service.prepare());

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("HOME", service.home);
        env.insert("XDG_CONFIG_HOME", service.home + "/.config");
        env.insert("XDG_STATE_HOME", service.home + "/.local/state");
        env.insert("XDG_CACHE_HOME", service.home + "/.cache");
        env.insert("STANDIN_ROSTER", service.standin + "/roster.txt");
        env.insert("STANDIN_RECORD", service.record);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start("unshare", service.command());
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
            if (runsAsRoot()) {
                QCOMPARE(status.value("CapBnd"), QString("0000000000000000"));
                QCOMPARE(status.value("Uid").section(u'\t', 0, 0), QString::number(kUnprivileged));
            }
        }
        QVERIFY(fileText(yrl::serverConfigPath(service.game, kPort)).contains("set sv_hostname \"Confined\"\n"));

        QTRY_VERIFY2_WITH_TIMEOUT(said("Players: 2 player(s) and 1 bot(s)"), qPrintable(output), kPollWaitMs);
        program.write("!ban 1\n");
        QTRY_VERIFY2_WITH_TIMEOUT(fileText(service.record).contains("say ---- Sniper "), qPrintable(output), kWaitMs);
        program.write("!quit\n");
        QVERIFY(program.waitForFinished(kWaitMs));
        output += QString::fromUtf8(program.readAll());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(output));

        // The ban reached the document, which the run could replace in its own folder.
        const yrl::DocumentReadResult after =
            yrl::readSettingsDocumentFile(service.document, ServerSettings::defaults());
        QCOMPARE(after.status, yrl::DocumentReadResult::Ok);
        QCOMPARE(after.settings.banList, QStringList({"10.0.0.1", "192.0.2.10"}));
        QVERIFY(!QFile::exists(yrl::serverConfigPath(service.game, kPort)));
        QVERIFY(fileText(service.log).contains("yrlmoh: BANNED: Sniper"));
        QVERIFY(!output.contains(kPassword));
        // The player history grows in the service's home, the one state folder it may write.
        QVERIFY2(!output.contains("player history is not kept"), qPrintable(output));
        QVERIFY(QFileInfo(service.home + "/.local/state/yrlmoh/history.sqlite").size() > 0);
    }
};

QTEST_GUILESS_MAIN(TestConfinedRun)
#include "tst_confinedrun.moc"
