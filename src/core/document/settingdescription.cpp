/*
 * Moves values between ServerSettings and the texts a document stores, driven by one constant
 * table. A row names its member through a pointer-to-member, and its kind tells settingText() and
 * setSettingText() which of those pointers to follow, so neither needs code for a single setting.
 * Callers take a row from settingDescriptions() or settingDescription() and pass it to these two
 * together with the settings object. ServerSettings::defaults() takes the same path, which is why
 * defaults are written in the table in their stored text form. Lists are the exception: they have
 * no text form here and are handled apart.
 */
#include "settingdescription.h"

namespace yrl {
namespace {

using S = ServerSettings;
using K = SettingKind;
using G = SettingGroup;
using T = ChangeTracking;
using F = ConfigForm;
using B = ConfigBlock;

// Adjacent literals are joined into one string, so the line feed at the end of each is what
// separates the messages; without it a message would run into the next. The constant serves both
// as the default in the servMessText row and as the result of defaultServerMessages(), so the two
// cannot drift apart. Keep it to Latin-1 characters, because both uses decode it with
// fromLatin1().
constexpr const char *kDefaultServerMessages = "Welcome to Linux YRL server.\n"
                                               "No spawn- or typekilling!\n"
                                               "The admin is always right!\n"
                                               "Please get our maps from maps.yrlmoh.example.\n";

// One row per setting, in the document's order. A new setting is a row here, its value in
// ServerSettings and its control (named as `widget` says) in the main window's form.
//
// Configuration positions are ten times the line's place in the file, so a new line fits between two
// others; lines that are no setting's (the header, the fixed lines, the offline block) are in
// configfile.cpp. The list rows are reset by their editors (the Server reset empties the ban list).
const SettingDescription kSettings[] = {
    {.key = "serverName",
     .kind = K::Text,
     .text = &S::serverName,
     .defaultValue = "Linux YRL server",
     .widget = "serverName",
     .group = G::General,
     .trackedName = "c_serverName",
     .config = {{{90, "set sv_hostname ", F::Quoted}}}},
    {.key = "serverLocation",
     .kind = K::Text,
     .text = &S::serverLocation,
     .defaultValue = "Earth, Universe",
     .widget = "serverLocation",
     .group = G::General,
     .trackedName = "c_serverLocation",
     .config = {{{120, "sets \"Location\" ", F::Quoted}}}},
    {.key = "serverHours",
     .kind = K::Text,
     .text = &S::serverHours,
     .defaultValue = "weekdays 24 hours",
     .widget = "serverHours",
     .group = G::General,
     .trackedName = "c_serverHours",
     .config = {{{130, "sets \"Hours\" ", F::Quoted}}}},
    {.key = "adminName",
     .kind = K::Text,
     .text = &S::adminName,
     .defaultValue = "Sam Sample",
     .widget = "adminName",
     .group = G::General,
     .trackedName = "c_adminName",
     .config = {{{100, "sets \"Admin\" ", F::Quoted}}}},
    {.key = "adminEmail",
     .kind = K::Text,
     .text = &S::adminEmail,
     .defaultValue = "admin@example.org",
     .widget = "adminEmail",
     .group = G::General,
     .trackedName = "c_adminEmail",
     .config = {{{110, "sets \"Admin E-Mail\" ", F::Quoted}}}},
    {.key = "servMessTime",
     .kind = K::Number,
     .text = &S::servMessTime,
     .defaultValue = "4",
     .widget = "servMessTime",
     .group = G::General,
     .trackedName = "c_servMessTime"},
    {.key = "servMessWait",
     .kind = K::Number,
     .text = &S::servMessWait,
     .defaultValue = "8",
     .widget = "servMessWait",
     .group = G::General,
     .trackedName = "c_servMessWait"},
    {.key = "servMessText",
     .kind = K::Lines,
     .text = &S::servMessText,
     .defaultValue = kDefaultServerMessages,
     .widget = "servMessText",
     .group = G::General,
     .trackedName = "c_servMessText"},
    {.key = "enableServMess",
     .kind = K::Flag,
     .flag = &S::enableServMess,
     .defaultValue = "1",
     .widget = "enableServMess",
     .group = G::General,
     .tracking = T::Editor},
    {.key = "leadMessEnabled",
     .kind = K::Flag,
     .flag = &S::leadMessEnabled,
     .defaultValue = "1",
     .widget = "leadMessEnabled",
     .group = G::General,
     .tracking = T::OnEdit},
    {.key = "maxPingLabel",
     .kind = K::Number,
     .text = &S::maxPingLabel,
     .defaultValue = "0",
     .widget = "maxPingLabel",
     .slider = "setMaxPing",
     .minimum = 0,
     .maximum = 999,
     .group = G::Network,
     .trackedName = "c_setMaxPing",
     .refill = true,
     .config = {{{160, "seta sv_maxPing", F::Number}}}},
    {.key = "maxPlayersLabel",
     .kind = K::Number,
     .text = &S::maxPlayersLabel,
     .defaultValue = "8",
     .widget = "maxPlayersLabel",
     .slider = "setMaxPlayers",
     .minimum = 0,
     .maximum = 64,
     .group = G::Network,
     .trackedName = "c_setMaxPlayers",
     .refill = true,
     .config = {{{150, "set sv_maxclients", F::Number}}}},
    {.key = "maxReconnectLabel",
     .kind = K::Number,
     .text = &S::maxReconnectLabel,
     .defaultValue = "8",
     .widget = "maxReconnectLabel",
     .slider = "setMaxReconnect",
     .minimum = 0,
     .maximum = 100,
     .group = G::Network,
     .trackedName = "c_setMaxReconnect",
     .refill = true,
     .config = {{{180, "seta sv_reconnectlimit", F::Number}}}},
    {.key = "minPingLabel",
     .kind = K::Number,
     .text = &S::minPingLabel,
     .defaultValue = "0",
     .widget = "minPingLabel",
     .slider = "setMinPing",
     .minimum = 0,
     .maximum = 999,
     .group = G::Network,
     .trackedName = "c_setMinPing",
     .refill = true,
     .config = {{{170, "seta sv_minPing", F::Number}}}},
    {.key = "netPortLabel",
     .kind = K::Number,
     .text = &S::netPortLabel,
     .defaultValue = "12203",
     .widget = "netPortLabel",
     .slider = "setNetPort",
     .minimum = 0,
     .maximum = 65535,
     .group = G::Network,
     .trackedName = "c_setNetPort",
     .refill = true,
     .config = {{}}},
    {.key = "setGameSpy",
     .kind = K::Flag,
     .flag = &S::setGameSpy,
     .defaultValue = "1",
     .widget = "setGameSpy",
     .group = G::Network,
     .tracking = T::OnEdit,
     .config = {{{190, "seta sv_gamespy", F::Flag, B::Online}}}},
    {.key = "showInYRLServerList",
     .kind = K::Flag,
     .flag = &S::showInYRLServerList,
     .defaultValue = "1",
     .widget = "showInYRLServerList",
     .group = G::Network,
     .tracking = T::OnEdit},
    {.key = "setRconPass",
     .kind = K::Text,
     .text = &S::setRconPass,
     .defaultValue = "ChangeThisSampleRcon4Phrases",
     .widget = "setRconPass",
     .group = G::Network,
     .trackedName = "c_setRconPass",
     .secret = true,
     .config = {{{140, "set rconPassword ", F::Quoted}}}},
    {.key = "joinPassword",
     .kind = K::Text,
     .text = &S::joinPassword,
     .defaultValue = "",
     .widget = "joinPassword",
     .group = G::Network,
     .trackedName = "c_joinPassword",
     .secret = true,
     .defaultWhenMissing = true,
     .config = {{{145, "set g_password ", F::QuotedIfSet}}}},
    {.key = "isOnlineServer",
     .kind = K::Flag,
     .flag = &S::isOnlineServer,
     .defaultValue = "1",
     .widget = "isOnlineServer",
     .group = G::Network,
     .tracking = T::Editor},
    {.key = "onlineServer1",
     .kind = K::Text,
     .text = &S::onlineServer1,
     .defaultValue = "",
     .widget = "onlineServer1",
     .group = G::Network,
     .trackedName = "c_onlineServer1",
     .config = {{{200, "seta sv_master1 ", F::Quoted, B::Online}}}},
    {.key = "onlineServer2",
     .kind = K::Text,
     .text = &S::onlineServer2,
     .defaultValue = "",
     .widget = "onlineServer2",
     .group = G::Network,
     .trackedName = "c_onlineServer2",
     .config = {{{210, "seta sv_master2 ", F::Quoted, B::Online}}}},
    {.key = "onlineServer3",
     .kind = K::Text,
     .text = &S::onlineServer3,
     .defaultValue = "",
     .widget = "onlineServer3",
     .group = G::Network,
     .trackedName = "c_onlineServer3",
     .config = {{{220, "seta sv_master3 ", F::Quoted, B::Online}}}},
    {.key = "joinTimeLabel",
     .kind = K::Number,
     .text = &S::joinTimeLabel,
     .defaultValue = "0",
     .widget = "joinTimeLabel",
     .slider = "setJoinTime",
     .minimum = 0,
     .maximum = 600,
     .group = G::Server,
     .trackedName = "c_setJoinTime",
     .refill = true,
     .config = {{{260, "seta g_allowjointime", F::Number}}}},
    // The respawn field is named "respwanTimeLabel" in the form, as the rest of the program knows it.
    {.key = "respawnTimeLabel",
     .kind = K::Number,
     .text = &S::respawnTimeLabel,
     .defaultValue = "15",
     .widget = "respwanTimeLabel",
     .slider = "setRespawnTime",
     .minimum = 0,
     .maximum = 600,
     .group = G::Server,
     .trackedName = "c_setRespawnTime",
     .refill = true,
     .config = {{{250, "seta g_respawnInterval", F::Number}}}},
    {.key = "spectateTimeLabel",
     .kind = K::Number,
     .text = &S::spectateTimeLabel,
     .defaultValue = "300",
     .widget = "spectateTimeLabel",
     .slider = "setSpectateTime",
     .minimum = 0,
     .maximum = 3600,
     .group = G::Server,
     .trackedName = "c_setSpectateTime",
     .refill = true,
     .config = {{{270, "seta g_inactivity", F::Number}, {280, "seta g_inactiveSpectate", F::Number}}}},
    {.key = "kickTimeLabel",
     .kind = K::Number,
     .text = &S::kickTimeLabel,
     .defaultValue = "300",
     .widget = "kickTimeLabel",
     .slider = "setKickTime",
     .minimum = 0,
     .maximum = 3600,
     .group = G::Server,
     .trackedName = "c_setKickTime",
     .refill = true,
     .config = {{{290, "seta g_inactiveKick", F::Number}}}},
    {.key = "muteMessagesLabel",
     .kind = K::Number,
     .text = &S::muteMessagesLabel,
     .defaultValue = "4",
     .widget = "muteMessagesLabel",
     .slider = "setMuteMessages",
     .minimum = 0,
     .maximum = 100,
     .group = G::Server,
     .trackedName = "c_setMuteMessages",
     .refill = true,
     .config = {{{310, "seta sv_flood_persecond", F::Number}}}},
    {.key = "unmuteTimeLabel",
     .kind = K::Number,
     .text = &S::unmuteTimeLabel,
     .defaultValue = "10",
     .widget = "unmuteTimeLabel",
     .slider = "setUnmuteTime",
     .minimum = 0,
     .maximum = 600,
     .group = G::Server,
     .trackedName = "c_setUnmuteTime",
     .refill = true,
     .config = {{{300, "seta sv_flood_waitdelay", F::Number}}}},
    {.key = "setDiffMapVersion",
     .kind = K::Flag,
     .flag = &S::setDiffMapVersion,
     .defaultValue = "0",
     .widget = "setDiffMapVersion",
     .group = G::Server,
     .tracking = T::OnEdit,
     .config = {{{320, "seta sv_pure", F::Flag}}}},
    {.key = "enableAutoKick",
     .kind = K::Flag,
     .flag = &S::enableAutoKick,
     .defaultValue = "1",
     .widget = "enableAutoKick",
     .group = G::Server,
     .tracking = T::Editor},
    {.key = "banList",
     .kind = K::List,
     .list = &S::banList,
     .widget = "bannedList",
     .group = G::Server,
     .tracking = T::Editor},
    {.key = "fragLimitLabel",
     .kind = K::Number,
     .text = &S::fragLimitLabel,
     .defaultValue = "50",
     .widget = "fragLimitLabel",
     .slider = "setFragLimit",
     .minimum = 0,
     .maximum = 1000,
     .group = G::Game,
     .trackedName = "c_setFragLimit",
     .refill = true,
     .config = {{{360, "set fraglimit", F::Number}}}},
    {.key = "timeLimitLabel",
     .kind = K::Number,
     .text = &S::timeLimitLabel,
     .defaultValue = "15",
     .widget = "timeLimitLabel",
     .slider = "setTimeLimit",
     .minimum = 0,
     .maximum = 600,
     .group = G::Game,
     .trackedName = "c_setTimeLimit",
     .refill = true,
     .config = {{{370, "set timelimit", F::Number}}}},
    {.key = "roundLimitLabel",
     .kind = K::Number,
     .text = &S::roundLimitLabel,
     .defaultValue = "15",
     .widget = "roundLimitLabel",
     .slider = "setRoundLimit",
     .minimum = 0,
     .maximum = 600,
     .group = G::Game,
     .trackedName = "c_setRoundLimit",
     .refill = true,
     .config = {{{380, "set roundlimit", F::Number}}}},
    {.key = "captureLimitLabel",
     .kind = K::Number,
     .text = &S::captureLimitLabel,
     .defaultValue = "10",
     .widget = "captureLimitLabel",
     .slider = "setCaptureLimit",
     .minimum = 0,
     .maximum = 1000,
     .group = G::Game,
     .trackedName = "c_setCaptureLimit",
     .refill = true,
     .config = {{{390, "set capturelimit", F::Number}}}},
    {.key = "gravityLabel",
     .kind = K::Number,
     .text = &S::gravityLabel,
     .defaultValue = "800",
     .widget = "gravityLabel",
     .group = G::Game,
     .trackedName = "c_gravityLabel",
     .refill = true,
     .config = {{{470, "set sv_gravity", F::Number}}}},
    {.key = "botsLabel",
     .kind = K::Number,
     .text = &S::botsLabel,
     .defaultValue = "0",
     .widget = "botsLabel",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{430, "set bot_minplayers", F::Number}}}},
    {.key = "setAllowVoting",
     .kind = K::Flag,
     .flag = &S::setAllowVoting,
     .defaultValue = "1",
     .widget = "setAllowVoting",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{400, "seta g_allowvote", F::Flag}}}},
    {.key = "setForceBalance",
     .kind = K::Flag,
     .flag = &S::setForceBalance,
     .defaultValue = "0",
     .widget = "setForceBalance",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{350, "seta g_teamForceBalance", F::Flag}}}},
    {.key = "setFriendlyFire",
     .kind = K::Flag,
     .flag = &S::setFriendlyFire,
     .defaultValue = "0",
     .widget = "setFriendlyFire",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{340, "seta g_teamdamage", F::Flag}}}},
    {.key = "setSpectateOwn",
     .kind = K::Flag,
     .flag = &S::setSpectateOwn,
     .defaultValue = "1",
     .widget = "setSpectateOwn",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{330, "set g_forceteamspectate", F::Flag}}}},
    {.key = "setAllowCheating",
     .kind = K::Flag,
     .flag = &S::setAllowCheating,
     .defaultValue = "0",
     .widget = "setAllowCheating",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{440, "set cheats", F::Flag},
                 {450, "set thereisnomonkey", F::Flag},
                 {460, "set developer", F::Flag}}}},
    {.key = "teamKillWarn",
     .kind = K::Number,
     .text = &S::teamKillWarn,
     .defaultValue = "1",
     .widget = "teamKillWarn",
     .group = G::Game,
     .trackedName = "c_teamKillWarn",
     .refill = true,
     .config = {{{410, "seta g_teamkillwarn", F::Number}}}},
    {.key = "teamKillKick",
     .kind = K::Number,
     .text = &S::teamKillKick,
     .defaultValue = "2",
     .widget = "teamKillKick",
     .group = G::Game,
     .trackedName = "c_teamKillKick",
     .refill = true,
     .config = {{{420, "seta g_teamkillkick", F::Number}}}},
    {.key = "dropHealthPack",
     .kind = K::Flag,
     .flag = &S::dropHealthPack,
     .defaultValue = "1",
     .widget = "dropHealthPack",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{480, "seta g_healthdrop", F::Flag}}}},
    {.key = "enableRealism",
     .kind = K::Flag,
     .flag = &S::enableRealism,
     .defaultValue = "1",
     .widget = "enableRealism",
     .group = G::Game,
     .tracking = T::OnEdit,
     .config = {{{490, "seta g_realismmode", F::Flag}}}},
    {.key = "selectedMaps",
     .kind = K::List,
     .list = &S::selectedMaps,
     .widget = "selectedMaps",
     .tracking = T::Editor,
     .config = {{{510, "seta sv_maplist ", F::QuotedList}, {520, "map ", F::QuotedFirst}}}},
    {.key = "gameType",
     .kind = K::GameType,
     .index = &S::gameType,
     .defaultValue = "0",
     .widget = "gameType",
     .tracking = T::Editor,
     .config = {{{500, "set g_gametype", F::GameTypeTag}}}},
    // The schedule came after the first documents: one without it has none, whatever the document open
    // before had.
    {.key = "schedule",
     .kind = K::Schedule,
     .tasks = &S::schedule,
     .defaultValue = "",
     .widget = "scheduleTable",
     .tracking = T::Editor,
     .defaultWhenMissing = true},
    {.key = "restartWarnings",
     .kind = K::Lines,
     .text = &S::restartWarnings,
     .defaultValue = kDefaultRestartWarnings,
     .widget = "restartWarnings",
     .trackedName = "c_restartWarnings",
     .defaultWhenMissing = true},
    {.key = "restartWaitsForEmpty",
     .kind = K::Flag,
     .flag = &S::restartWaitsForEmpty,
     .defaultValue = "0",
     .widget = "restartWaitsForEmpty",
     .tracking = T::OnEdit,
     .defaultWhenMissing = true},
    {.key = "restartWaitLimit",
     .kind = K::Number,
     .text = &S::restartWaitLimit,
     .defaultValue = "30",
     .widget = "restartWaitLimit",
     .trackedName = "c_restartWaitLimit",
     .refill = true,
     .defaultWhenMissing = true},
};

// Reads a stored game-type index strictly, unlike leadingInt(), which would turn "2x" into 2 and
// "abc" into 0. `*index` is written only after the whole text has passed, so on false the caller's
// value is as it was. Leading zeros are accepted: "03" gives 3. A sign or a blank is refused like
// any other character that is no digit. `index` must not be null.
bool gameTypeIndexFrom(const QString &text, int *index)
{
    // Only plain decimal digits name an item: "abc" or "2x" must not silently pick one.
    if (text.isEmpty())
        return false;
    int value = 0;
    for (const QChar c : text) {
        // The range test admits the ASCII digits alone, where QChar::isDigit() would also accept
        // the decimal digits of other scripts. The last condition stops as soon as the value so
        // far is already too large and another digit follows. With four game types the value is
        // thus at most 3 before it is multiplied and at most 39 afterwards, so a text of any
        // length cannot overflow the int.
        if (c < u'0' || c > u'9' || value >= kGameTypeCount)
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    // The check in the loop looks only at the value before the next digit, so the value the last
    // digit produced still has to be tested. For "12" the loop sees 0 and then 1, lets both digits
    // pass and ends with 12, which is refused here. "4" is refused here too, as the indexes run
    // from 0 to 3.
    if (value >= kGameTypeCount)
        return false;
    *index = value;
    return true;
}

} // namespace

// The span takes its length from the array, so a row added to the table reaches the callers
// without a count to update. It points into static storage and stays valid while the program runs;
// nothing is copied. The order is that of the rows, which is not the order of the configuration
// lines: serverLocation (position 120) stands before adminName (position 100), so whoever writes
// the configuration has to go by position.
std::span<const SettingDescription> settingDescriptions()
{
    return kSettings;
}

// A linear search for the exact key, upper and lower case distinguished. The key is the document's
// name, not the control's: "respawnTimeLabel" finds its row, while the widget name
// "respwanTimeLabel" gives null, and the same holds for "banList" and "bannedList". The pointer
// returned leads into the static table, so it stays valid and must not be deleted.
const SettingDescription *settingDescription(QStringView key)
{
    for (const SettingDescription &setting : kSettings) {
        // The first match wins, so keys have to be unique: a second row with the same key would
        // never be found here, although a walk over settingDescriptions() would still visit it.
        if (key == QLatin1String(setting.key))
            return &setting;
    }
    return nullptr;
}

// The kind alone decides which member pointer is followed, and that pointer is not checked. A row
// whose kind and pointer disagree would go through a null pointer-to-member, which is undefined
// behaviour, so change both together. For texts, flags and a game type inside the list,
// setSettingText() takes the result back and restores the same value. The schedule's text is for
// reading only, and a list gives an empty text.
QString settingText(const ServerSettings &settings, const SettingDescription &setting)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when SettingKind grows. Until such a kind gets its case, it would end at the empty text
    // below.
    switch (setting.kind) {
    case K::Text:
    case K::Number:
    case K::Lines:
        // The member access in `setting.text` binds tighter than `.*`, so this reads the member of
        // `settings` that the row points to. Numbers come back as typed: "15 min" stays "15 min",
        // and it is leadingInt() that makes 15 of it.
        return settings.*setting.text;
    case K::Flag:
        return settings.*setting.flag ? QStringLiteral("1") : QStringLiteral("0");
    // This is the index and not the server's tag: "Objective Match" is stored as "3", while
    // gameTypeTag(3) gives 4. The index is not checked here, so one outside the list becomes a
    // text that setSettingText() refuses.
    case K::GameType:
        return QString::number(settings.*setting.index);
    // The English wording keeps this text the same whatever the window's language. Tasks are
    // separated by a line feed with none after the last, and an empty schedule gives an empty
    // text. There is no way back from these lines: setSettingText() refuses a text that is not
    // empty, and the document keeps the tasks as dictionaries.
    case K::Schedule: {
        QStringList lines;
        for (const ScheduleTask &task : settings.*setting.tasks)
            lines << scheduleTaskText(task, TaskWording::English);
        return lines.join(u'\n');
    }
    // The empty text returned below does not mean that the list is empty. Look at the kind first
    // and read the list through `setting.list`.
    case K::List:
        break;
    }
    return {};
}

// The counterpart of settingText(), with the same need for kind and pointer to agree. When it
// returns false the settings are unchanged, so a caller may ignore the result and keep the earlier
// value. True does not mean that the text made sense: a number is taken as typed, without a look
// at its digits or at the row's minimum and maximum, and a flag takes any text.
bool setSettingText(ServerSettings &settings, const SettingDescription &setting, const QString &text)
{
    switch (setting.kind) {
    case K::Text:
    case K::Number:
    case K::Lines:
        settings.*setting.text = text;
        return true;
    // Only the exact text "1" switches a flag on. Anything else, such as "true", "01" or an empty
    // text, switches it off and still counts as success, so a damaged value does not leave the
    // earlier state in place.
    case K::Flag:
        settings.*setting.flag = text == u"1";
        return true;
    case K::GameType:
        // The parentheses are needed: the unary `&` binds tighter than `.*`, so without them it
        // would apply to `settings` instead of the member. A refused text leaves the index
        // untouched, because gameTypeIndexFrom() writes on success only.
        return gameTypeIndexFrom(text, &(settings.*setting.index));
    // The test comes before the clearing, so a refused text does not cost the administrator the
    // tasks already there. Tasks themselves are put into the list elsewhere, through the row's
    // `tasks` pointer. The parentheses around the member are needed because `.clear()` would
    // otherwise bind to the pointer.
    case K::Schedule:
        if (!text.isEmpty())
            return false;
        (settings.*setting.tasks).clear();
        return true;
    // Splitting a text into entries is not attempted, so the false below tells the caller that the
    // list was left as it was.
    case K::List:
        break;
    }
    return false;
}

// Builds a new string at each call from the same constant as the servMessText row, so the result
// equals what ServerSettings::defaults() puts into servMessText.
QString defaultServerMessages()
{
    return QString::fromLatin1(kDefaultServerMessages);
}

} // namespace yrl

// Differs from a plain `ServerSettings{}`, which has only the member initialisers: there
// gravityLabel is empty and no map is selected, while here gravityLabel is "800" and seven maps
// are. The table is applied over the initialisers, so a default changed only in the struct has no
// effect here. The struct lives outside the yrl namespace, hence the qualified names.
ServerSettings ServerSettings::defaults()
{
    ServerSettings s;
    for (const yrl::SettingDescription &setting : yrl::settingDescriptions()) {
        // The test is for a null pointer, not for an empty text: an empty literal is a default
        // like any other and is applied. Null marks the two list rows. The result is ignored, so a
        // default text the setting refuses, such as a game type outside the list, would silently
        // leave the initialiser's value.
        if (setting.defaultValue)
            yrl::setSettingText(s, setting, QString::fromLatin1(setting.defaultValue));
    }
    // The lists have no default text, so their defaults are made here; banList needs no line
    // because it starts out empty. The order matters: the selectedMaps row writes the whole list
    // to sv_maplist and its first name to the `map` line, so the server starts on dm/mohdm1. The
    // names are joined by single blanks there, so a name must not contain one.
    s.selectedMaps = {QStringLiteral("dm/mohdm1"), QStringLiteral("dm/mohdm2"), QStringLiteral("dm/mohdm3"),
                      QStringLiteral("dm/mohdm4"), QStringLiteral("dm/mohdm5"), QStringLiteral("dm/mohdm6"),
                      QStringLiteral("dm/mohdm7")};
    return s;
}
