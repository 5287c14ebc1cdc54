#include "serversettings.h"

#include <limits>

namespace yrl {

QString defaultServerMessages()
{
    return QStringLiteral("Welcome to Linux YRL server.\n"
                          "No spawn- or typekilling!\n"
                          "The admin is always right!\n"
                          "Please get our maps from %1.\n")
        .arg(QLatin1String(kDefaultMessageSiteHost));
}

int leadingInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    constexpr long long limit = std::numeric_limits<int>::max();
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > limit + 1)
            value = limit + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(value > limit ? limit : value);
}

int gameTypeTag(int index)
{
    if (index < 0 || index >= kGameTypeCount)
        return 0;
    return kGameTypes[index].tag;
}

} // namespace yrl

ServerSettings ServerSettings::defaults()
{
    ServerSettings s;
    s.serverName = QStringLiteral("Linux YRL server");
    s.serverLocation = QStringLiteral("Earth, Universe");
    s.serverHours = QStringLiteral("weekdays 24 hours");
    s.adminName = QStringLiteral("Sam Sample");
    s.adminEmail = QStringLiteral("admin@example.org");
    s.enableServMess = true;
    s.servMessTime = QStringLiteral("4");
    s.servMessWait = QStringLiteral("8");
    s.servMessText = yrl::defaultServerMessages();
    s.leadMessEnabled = true;

    s.netPortLabel = QStringLiteral("12203");
    s.setRconPass = QStringLiteral("ChangeThisSampleRcon4Phrases");
    s.maxPlayersLabel = QStringLiteral("8");
    s.minPingLabel = QStringLiteral("0");
    s.maxPingLabel = QStringLiteral("0");
    s.maxReconnectLabel = QStringLiteral("8");
    s.setGameSpy = s.showInYRLServerList = s.isOnlineServer = true;

    s.joinTimeLabel = QStringLiteral("0");
    s.respwanTimeLabel = QStringLiteral("15");
    s.spectateTimeLabel = QStringLiteral("300");
    s.kickTimeLabel = QStringLiteral("300");
    s.muteMessagesLabel = QStringLiteral("4");
    s.unmuteTimeLabel = QStringLiteral("10");
    s.setDiffMapVersion = false;
    s.enableAutoKick = true;

    s.fragLimitLabel = QStringLiteral("50");
    s.timeLimitLabel = QStringLiteral("15");
    s.roundLimitLabel = QStringLiteral("15");
    s.captureLimitLabel = QStringLiteral("10");
    s.gravityLabel = QStringLiteral("800");
    s.botsLabel = QStringLiteral("0");
    s.setAllowVoting = true;
    s.setAllowCheating = false;
    s.setForceBalance = false;
    s.setFriendlyFire = false;
    s.setSpectateOwn = true;
    s.teamKillWarn = QStringLiteral("1");
    s.teamKillKick = QStringLiteral("2");
    s.dropHealthPack = true;
    s.enableRealism = true;

    s.gameType = 0;
    s.selectedMaps = {QStringLiteral("dm/mohdm1"), QStringLiteral("dm/mohdm2"), QStringLiteral("dm/mohdm3"),
                      QStringLiteral("dm/mohdm4"), QStringLiteral("dm/mohdm5"), QStringLiteral("dm/mohdm6"),
                      QStringLiteral("dm/mohdm7")};
    return s;
}
