#include "documentsnapshot.h"

namespace yrl {
namespace {

using D = DocumentSnapshot;
using S = ServerSettings;

struct TrackedField {
    const char *name;
    QString S::*source;
    QString D::*text = nullptr; // exactly one of text and number is set
    int D::*number = nullptr;
};

constexpr TrackedField text(const char *name, QString S::*source, QString D::*field)
{
    return {name, source, field, nullptr};
}

constexpr TrackedField number(const char *name, QString S::*source, int D::*field)
{
    return {name, source, nullptr, field};
}

const TrackedField kTracked[] = {
    text("c_serverName", &S::serverName, &D::c_serverName),
    text("c_serverLocation", &S::serverLocation, &D::c_serverLocation),
    text("c_serverHours", &S::serverHours, &D::c_serverHours),
    text("c_adminName", &S::adminName, &D::c_adminName),
    text("c_adminEmail", &S::adminEmail, &D::c_adminEmail),
    number("c_servMessTime", &S::servMessTime, &D::c_servMessTime),
    number("c_servMessWait", &S::servMessWait, &D::c_servMessWait),
    text("c_servMessText", &S::servMessText, &D::c_servMessText),
    number("c_setMaxPing", &S::maxPingLabel, &D::c_setMaxPing),
    number("c_setMaxPlayers", &S::maxPlayersLabel, &D::c_setMaxPlayers),
    number("c_setMaxReconnect", &S::maxReconnectLabel, &D::c_setMaxReconnect),
    number("c_setMinPing", &S::minPingLabel, &D::c_setMinPing),
    number("c_setNetPort", &S::netPortLabel, &D::c_setNetPort),
    text("c_setRconPass", &S::setRconPass, &D::c_setRconPass),
    text("c_onlineServer1", &S::onlineServer1, &D::c_onlineServer1),
    text("c_onlineServer2", &S::onlineServer2, &D::c_onlineServer2),
    text("c_onlineServer3", &S::onlineServer3, &D::c_onlineServer3),
    number("c_setJoinTime", &S::joinTimeLabel, &D::c_setJoinTime),
    number("c_setRespawnTime", &S::respwanTimeLabel, &D::c_setRespawnTime),
    number("c_setSpectateTime", &S::spectateTimeLabel, &D::c_setSpectateTime),
    number("c_setKickTime", &S::kickTimeLabel, &D::c_setKickTime),
    number("c_setMuteMessages", &S::muteMessagesLabel, &D::c_setMuteMessages),
    number("c_setUnmuteTime", &S::unmuteTimeLabel, &D::c_setUnmuteTime),
    number("c_setFragLimit", &S::fragLimitLabel, &D::c_setFragLimit),
    number("c_setTimeLimit", &S::timeLimitLabel, &D::c_setTimeLimit),
    number("c_setRoundLimit", &S::roundLimitLabel, &D::c_setRoundLimit),
    number("c_setCaptureLimit", &S::captureLimitLabel, &D::c_setCaptureLimit),
    number("c_gravityLabel", &S::gravityLabel, &D::c_gravityLabel),
    number("c_teamKillWarn", &S::teamKillWarn, &D::c_teamKillWarn),
    number("c_teamKillKick", &S::teamKillKick, &D::c_teamKillKick),
};

} // namespace

DocumentSnapshot DocumentSnapshot::of(const ServerSettings &s)
{
    DocumentSnapshot snapshot;
    for (const TrackedField &f : kTracked) {
        if (f.text)
            snapshot.*f.text = s.*f.source;
        else
            snapshot.*f.number = leadingInt(s.*f.source);
    }
    return snapshot;
}

QStringList DocumentSnapshot::differences(const DocumentSnapshot &other) const
{
    QStringList names;
    for (const TrackedField &f : kTracked) {
        const bool differs = f.text ? this->*f.text != other.*f.text : this->*f.number != other.*f.number;
        if (differs)
            names.append(QLatin1String(f.name));
    }
    return names;
}

} // namespace yrl
