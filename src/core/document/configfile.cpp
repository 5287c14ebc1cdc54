#include "configfile.h"

#include <QFile>
#include <QSaveFile>

namespace yrl {

QString serverConfigPath(const QString &gameFolder)
{
    return gameFolder + QStringLiteral("/main/yrlmoh.cfg");
}

QString quotedConfigValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'"' || c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            continue;
        out.append(c);
    }
    return out;
}

namespace {

class ConfigText
{
public:
    void line(const QString &text)
    {
        m_text += text;
        m_text += u'\n';
    }
    void quoted(const char *prefix, const QString &value)
    {
        line(QLatin1String(prefix) + u'"' + quotedConfigValue(value) + u'"');
    }
    void number(const char *prefix, int value) { line(QLatin1String(prefix) + u' ' + QString::number(value)); }
    void number(const char *prefix, const QString &text) { number(prefix, leadingInt(text)); }
    void flag(const char *prefix, bool on) { number(prefix, on ? 1 : 0); }
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace

QString serverConfigText(const ServerSettings &s, const QString &productHost)
{
    ConfigText t;
    t.line(QStringLiteral("// Created by Garvelon -Vozar-]"));
    t.line(QStringLiteral("// Server start-up configuration written by yrlmoh (%1)").arg(productHost));
    t.line(QStringLiteral("// For more info visit ") + productHost);
    t.line(QString());
    t.line(QStringLiteral("set developer 0"));
    t.line(QStringLiteral("seta sv_allowDownload 0"));
    t.line(QStringLiteral("seta sv_fps 20"));
    t.line(QStringLiteral("seta ui_dedicated 2"));
    t.quoted("set sv_hostname ", s.serverName);
    t.quoted("sets \"Admin\" ", s.adminName);
    t.quoted("sets \"Admin E-Mail\" ", s.adminEmail);
    t.quoted("sets \"Location\" ", s.serverLocation);
    t.quoted("sets \"Hours\" ", s.serverHours);
    t.quoted("seta rconPassword ", s.setRconPass);
    t.number("set sv_maxclients", s.maxPlayersLabel);
    t.number("seta sv_maxPing", s.maxPingLabel);
    t.number("seta sv_minPing", s.minPingLabel);
    t.number("seta sv_reconnectlimit", s.maxReconnectLabel);
    if (s.isOnlineServer) {
        t.flag("seta sv_gamespy", s.setGameSpy);
        t.quoted("seta sv_master1 ", s.onlineServer1);
        t.quoted("seta sv_master2 ", s.onlineServer2);
        t.quoted("seta sv_master3 ", s.onlineServer3);
        t.line(QStringLiteral("seta sv_master4 \"\""));
        t.line(QStringLiteral("seta sv_master5 \"\""));
    } else {
        t.line(QStringLiteral("seta sv_gamespy 0"));
        t.line(QStringLiteral("seta sv_master1 \"\""));
        t.line(QStringLiteral("seta sv_master2 \"\""));
        t.line(QStringLiteral("seta sv_master3 \"\""));
    }
    t.number("seta g_respawnInterval", s.respwanTimeLabel);
    t.number("seta g_allowjointime", s.joinTimeLabel);
    t.number("seta g_inactivity", s.spectateTimeLabel);
    t.number("seta g_inactiveSpectate", s.spectateTimeLabel);
    t.number("seta g_inactiveKick", s.kickTimeLabel);
    t.number("seta sv_flood_waitdelay", s.unmuteTimeLabel);
    t.number("seta sv_flood_persecond", s.muteMessagesLabel);
    t.flag("seta sv_pure", s.setDiffMapVersion);
    t.flag("set g_forceteamspectate", s.setSpectateOwn);
    t.flag("seta g_teamdamage", s.setFriendlyFire);
    t.flag("seta g_teamForceBalance", s.setForceBalance);
    t.number("set fraglimit", s.fragLimitLabel);
    t.number("set timelimit", s.timeLimitLabel);
    t.number("set roundlimit", s.roundLimitLabel);
    t.number("set capturelimit", s.captureLimitLabel);
    t.flag("seta g_allowvote", s.setAllowVoting);
    t.number("seta g_teamkillwarn", s.teamKillWarn);
    t.number("seta g_teamkillkick", s.teamKillKick);
    t.number("set bot_minplayers", s.botsLabel);
    t.flag("set cheats", s.setAllowCheating);
    t.flag("set thereisnomonkey", s.setAllowCheating);
    t.flag("set developer", s.setAllowCheating);
    t.number("set sv_gravity", s.gravityLabel);
    t.flag("seta g_healthdrop", s.dropHealthPack);
    t.flag("seta g_realismmode", s.enableRealism);
    t.number("set g_gametype", gameTypeTag(s.gameType));
    const QString rotation = s.selectedMaps.join(u' ');
    t.quoted("seta sv_maplist ", rotation);
    t.quoted("map ", rotation.split(u' ').value(0));
    return t.text();
}

bool writeServerConfig(const QString &path, const QString &text, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The temporary file is created with the umask's mode; narrow it before the password goes in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The server reads an 8-bit file; characters outside Latin-1 become '?'.
    file.write(text.toLatin1());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void removeServerConfig(const QString &gameFolder)
{
    // No folder, no file: a remote session has none, and "/main/yrlmoh.cfg" is nobody's.
    if (gameFolder.isEmpty())
        return;
    QFile::remove(serverConfigPath(gameFolder));
}

} // namespace yrl
