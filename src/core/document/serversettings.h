#pragma once

#include "document/scheduletask.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every server option the administrator edits, as plain values (settingdescription.h describes each). Texts of numeric
// fields are kept as typed (the document stores them that way); readers take their integer value with leadingInt().
struct ServerSettings {
    // General group
    QString serverName;
    QString serverLocation;
    QString serverHours;
    QString adminName;
    QString adminEmail;
    bool enableServMess = true;
    QString servMessTime;
    QString servMessWait;
    QString servMessText;
    bool leadMessEnabled = true;

    // Network group
    QString netPortLabel;
    QString setRconPass;
    QString joinPassword; // players need it to join; empty for a public server
    QString maxPlayersLabel;
    QString minPingLabel;
    QString maxPingLabel;
    QString maxReconnectLabel;
    bool setGameSpy = true;
    bool showInYRLServerList = true;
    bool isOnlineServer = true;
    QString onlineServer1;
    QString onlineServer2;
    QString onlineServer3;

    // Server group
    QString joinTimeLabel;
    QString respawnTimeLabel;
    QString spectateTimeLabel;
    QString kickTimeLabel;
    QString muteMessagesLabel;
    QString unmuteTimeLabel;
    bool setDiffMapVersion = false;
    bool enableAutoKick = true;
    QStringList banList;

    // Game group
    QString fragLimitLabel;
    QString timeLimitLabel;
    QString roundLimitLabel;
    QString captureLimitLabel;
    QString gravityLabel;
    QString botsLabel;
    bool setAllowVoting = true;
    bool setAllowCheating = false;
    bool setForceBalance = false;
    bool setFriendlyFire = false;
    bool setSpectateOwn = true;
    QString teamKillWarn;
    QString teamKillKick;
    bool dropHealthPack = true;
    bool enableRealism = true;

    // Maps
    int gameType = 0; // index of the game-type item
    QStringList selectedMaps;

    // Schedule
    QList<yrl::ScheduleTask> schedule;
    QString restartWarnings; // a line each: lead time, then the text said (restartWarningsFrom)
    bool restartWaitsForEmpty = false;
    QString restartWaitLimit; // minutes a restart waits for the last player to leave

    static ServerSettings defaults();
    bool operator==(const ServerSettings &) const = default;
};

namespace yrl {

inline constexpr const char *kVersion = "0.1";

// The default text of the server messages: one message a line, each ending in a line feed.
QString defaultServerMessages();

// The integer a text begins with: optional blanks and sign, then digits. "12abc" is 12, "abc" is 0.
// Values beyond the range of int saturate instead of wrapping.
int leadingInt(const QString &text);

// Game types offered by the program. The index is what a document stores; the tag is what the
// server takes as g_gametype and what picks the stock maps. The titles are English; a window shows
// them through QCoreApplication::translate("ServerSettings", title).
struct GameType {
    int tag;
    const char *title;
};
inline constexpr GameType kGameTypes[] = {
    //: A game type.
    {1, QT_TRANSLATE_NOOP("ServerSettings", "Free-For-All")},
    //: A game type.
    {2, QT_TRANSLATE_NOOP("ServerSettings", "Team Match")},
    //: A game type.
    {3, QT_TRANSLATE_NOOP("ServerSettings", "Round-Based Match")},
    //: A game type.
    {4, QT_TRANSLATE_NOOP("ServerSettings", "Objective Match")},
};
inline constexpr int kGameTypeCount = sizeof(kGameTypes) / sizeof(kGameTypes[0]);
int gameTypeTag(int index); // 0 for an index outside the list

} // namespace yrl
