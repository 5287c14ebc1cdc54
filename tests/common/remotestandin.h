#pragma once

// The stand-in server started on its own, as a server "elsewhere" that the remote console reaches over
// UDP on 127.0.0.1, and the record of the lines it was given.

#include "freeudpport.h"
#include "run/rconlink.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

inline QStringList recorded(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.truncate(text.lastIndexOf(u'\n') + 1);
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Bound only; every wait ends on its condition.
inline constexpr int kStandinWaitMs = 30000;

// A stand-in server "elsewhere": started on its own, listening on a port of its own.
class RemoteStandin
{
public:
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QString record = dir.filePath(QStringLiteral("record.txt"));
    QString output;

    bool start(const QString &password, const QStringList &environment = {})
    {
        const QString roster = dir.filePath(QStringLiteral("roster.txt"));
        QFile file(roster);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("Kessler\t192.0.2.15:12203\t7\t48\n"
                   "Rogue\t192.0.2.66:12203\t3\t80\n"
                   "Bot_Sarge\tbot\t1\t0\n");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STANDIN_ROSTER"), roster);
        env.insert(QStringLiteral("STANDIN_RECORD"), record);
        env.insert(QStringLiteral("STANDIN_RCON_RATE_MS"), QStringLiteral("500"));
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Another test program may hold the port just found: try a few.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freeUdpPort();
            output.clear();
            QStringList arguments{QStringLiteral("+set net_port %1").arg(port),
                                  QStringLiteral("+set sv_hostname Remote Test"),
                                  QStringLiteral("+set sv_maxclients 8"), QStringLiteral("+map dm/mohdm1")};
            if (!password.isEmpty())
                arguments.prepend(QStringLiteral("+set rconPassword ") + password);
            process.start(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), arguments);
            if (!process.waitForStarted(kStandinWaitMs))
                return false;
            if (QTest::qWaitFor([&] { return said("remote console on UDP") || said("no remote console"); },
                                kStandinWaitMs)
                && said("remote console on UDP"))
                return true;
            process.kill();
            process.waitForFinished(kStandinWaitMs);
        }
        return false;
    }

    bool said(const QString &text)
    {
        output += QString::fromLatin1(process.readAll());
        return output.contains(text);
    }

    yrl::RemoteServer address() const { return yrl::RemoteServer{QStringLiteral("127.0.0.1"), port, {}}; }

    ~RemoteStandin()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kStandinWaitMs);
        }
    }
};
