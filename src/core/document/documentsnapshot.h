#pragma once

#include "document/serversettings.h"

#include <QString>
#include <QStringList>

namespace yrl {

// The settings compared when the save question arises, as they stood when the document was last
// created, loaded or saved. Texts compare exactly; numbers compare as integers, so "0800" where 800
// stood is no change. Checkboxes, the bots field, the game type and the two lists are not here:
// their own actions mark the document edited.
class DocumentSnapshot
{
public:
    // Numeric texts, slider pairs included, count as the integer they begin with.
    static DocumentSnapshot of(const ServerSettings &s);

    // Names of the fields that differ ("c_serverName", ...), in the order they are compared.
    QStringList differences(const DocumentSnapshot &other) const;
    bool operator==(const DocumentSnapshot &) const = default;

    QString c_serverName;
    QString c_serverLocation;
    QString c_serverHours;
    QString c_adminName;
    QString c_adminEmail;
    int c_servMessTime = 0;
    int c_servMessWait = 0;
    QString c_servMessText;
    int c_setMaxPing = 0;
    int c_setMaxPlayers = 0;
    int c_setMaxReconnect = 0;
    int c_setMinPing = 0;
    int c_setNetPort = 0;
    QString c_setRconPass;
    QString c_onlineServer1;
    QString c_onlineServer2;
    QString c_onlineServer3;
    int c_setJoinTime = 0;
    int c_setRespawnTime = 0;
    int c_setSpectateTime = 0;
    int c_setKickTime = 0;
    int c_setMuteMessages = 0;
    int c_setUnmuteTime = 0;
    int c_setFragLimit = 0;
    int c_setTimeLimit = 0;
    int c_setRoundLimit = 0;
    int c_setCaptureLimit = 0;
    int c_gravityLabel = 0;
    int c_teamKillWarn = 0;
    int c_teamKillKick = 0;
};

} // namespace yrl
