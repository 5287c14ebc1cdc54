/*
 * Finds the settings that differ between two states of the settings document and words the result
 * as one line. The comparison walks settingDescriptions(); the table here adds a readable name and
 * tells whether the run takes a setting at once. reloadChanges() sorts the differences into two
 * lists, which reloadSummary() then turns into text. Nothing here applies a setting:
 * HeadlessRunner hands the new values to the session before it asks for the line, so the table has
 * to agree with what the session really takes.
 */
#include "headlessreload.h"

#include "document/settingdescription.h"

namespace yrl {

namespace {

// One row per setting of the document: its name in the reload's line, and for the settings the run
// takes at once what changes ("the server messages"). A setting without a row here is named by its key.
struct ReloadRow {
    // Must equal the key in the setting's description exactly, or the row is not found and the
    // setting counts as one that waits for the next launch.
    const char *key;
    const char *title;
    // Null means that the setting waits for the next launch. Other texts must also stand in
    // kAppliedOrder, letter for letter, because reloadChanges() leaves out a part it does not find
    // there.
    const char *appliedAs = nullptr;
};

// Rows are found by key, so their order has no effect. Several may share one appliedAs text, and
// the reload's line then names that part once.
constexpr ReloadRow kReloadRows[] = {
    {"serverName", "server name"},
    {"serverLocation", "location"},
    {"serverHours", "hours"},
    {"adminName", "admin name"},
    {"adminEmail", "admin e-mail"},
    {"servMessTime", "minutes between passes", "the server messages"},
    {"servMessWait", "seconds between messages", "the server messages"},
    {"servMessText", "server messages", "the server messages"},
    {"enableServMess", "send timed server messages", "the server messages"},
    {"leadMessEnabled", "announce the leading and the last players", "the leader lines"},
    {"maxPingLabel", "maximum ping"},
    {"maxPlayersLabel", "maximum players"},
    {"maxReconnectLabel", "reconnect limit"},
    {"minPingLabel", "minimum ping"},
    {"netPortLabel", "net port"},
    {"setGameSpy", "report to GameSpy"},
    {"showInYRLServerList", "show in the YRL server list"},
    {"setRconPass", "rcon password"},
    {"joinPassword", "join password"},
    {"isOnlineServer", "online server"},
    {"onlineServer1", "master server 1"},
    {"onlineServer2", "master server 2"},
    {"onlineServer3", "master server 3"},
    {"joinTimeLabel", "join time"},
    {"respawnTimeLabel", "respawn time"},
    {"spectateTimeLabel", "inactive to spectator"},
    {"kickTimeLabel", "inactive kick"},
    {"muteMessagesLabel", "mute after messages per second"},
    {"unmuteTimeLabel", "unmute after"},
    {"setDiffMapVersion", "refuse clients with different map versions"},
    {"enableAutoKick", "kick banned addresses automatically", "auto-kick"},
    {"banList", "ban list", "the ban list"},
    {"fragLimitLabel", "frag limit"},
    {"timeLimitLabel", "time limit"},
    {"roundLimitLabel", "round limit"},
    {"captureLimitLabel", "capture limit"},
    {"gravityLabel", "gravity"},
    {"botsLabel", "bots"},
    {"setAllowVoting", "allow voting"},
    {"setForceBalance", "force team balance"},
    {"setFriendlyFire", "friendly fire"},
    {"setSpectateOwn", "spectate own team only"},
    {"setAllowCheating", "allow cheats"},
    {"teamKillWarn", "team kills before a warning"},
    {"teamKillKick", "team kills before a kick"},
    {"dropHealthPack", "drop health packs"},
    {"enableRealism", "realism mode"},
    {"selectedMaps", "map rotation"},
    {"gameType", "game type"},
    {"schedule", "schedule", "the schedule"},
    {"restartWarnings", "restart warnings", "the schedule"},
    {"restartWaitsForEmpty", "wait until the server is empty", "the schedule"},
    {"restartWaitLimit", "longest wait for an empty server", "the schedule"},
};

// The pointer leads into the constant table and stays valid for the whole program; null stands for
// a key without a row.
const ReloadRow *rowOf(const QString &key)
{
    for (const ReloadRow &row : kReloadRows) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

// A description points to a member of ServerSettings, and the first pointer that is set decides
// which member of `a` and `b` is compared.
bool sameValue(const ServerSettings &a, const ServerSettings &b, const SettingDescription &setting)
{
    if (setting.text)
        return a.*setting.text == b.*setting.text;
    if (setting.flag)
        return a.*setting.flag == b.*setting.flag;
    if (setting.list)
        return a.*setting.list == b.*setting.list;
    if (setting.index)
        return a.*setting.index == b.*setting.index;
    if (setting.tasks)
        return a.*setting.tasks == b.*setting.tasks;
    // A description with none of these pointers counts as unchanged, so a new kind of setting
    // needs its own branch above, or a reload would not report its changes.
    return true;
}

} // namespace

QString reloadSettingTitle(const QString &key)
{
    // An unknown key gives an empty string here, whereas reloadChanges() falls back to the key
    // itself.
    const ReloadRow *row = rowOf(key);
    return row ? QString::fromLatin1(row->title) : QString();
}

bool reloadAppliesAtOnce(const QString &key)
{
    const ReloadRow *row = rowOf(key);
    // A key without a row gives false, the same choice reloadChanges() makes.
    return row && row->appliedAs;
}

// If servMessText, servMessWait, schedule and maxPlayersLabel differ, `applied` first collects
// "the server messages" twice and "the schedule" once. The result holds both parts once, with
// "maximum players" under atNextLaunch.
ReloadChanges reloadChanges(const ServerSettings &before, const ServerSettings &after)
{
    // The run's parts in the order the supervision serves them, whatever order the settings come in.
    static const QStringList kAppliedOrder = {QStringLiteral("the server messages"), QStringLiteral("the leader lines"),
                                              QStringLiteral("auto-kick"), QStringLiteral("the ban list"),
                                              QStringLiteral("the schedule")};
    QStringList applied;
    ReloadChanges changes;
    for (const SettingDescription &setting : settingDescriptions()) {
        if (sameValue(before, after, setting))
            continue;
        const QString key = QLatin1String(setting.key);
        const ReloadRow *row = rowOf(key);
        if (row && row->appliedAs)
            applied << QLatin1String(row->appliedAs);
        else
            changes.atNextLaunch << (row ? QLatin1String(row->title) : key);
    }
    // Walking the fixed list instead of the collected one puts the parts in order and removes
    // duplicates in the same pass.
    for (const QString &part : kAppliedOrder) {
        if (applied.contains(part))
            changes.applied << part;
    }
    return changes;
}

QString reloadSummary(const QString &path, const ReloadChanges &changes, bool serverRunning, bool remote)
{
    QString line = QStringLiteral("Reloaded \"%1\"").arg(path);
    // Tested before serverRunning, so an unchanged document gets the same answer with or without a
    // server.
    if (changes.isEmpty())
        return line + QStringLiteral(": nothing has changed.");
    // The runner passes false between runs too, for example while a restart is pending. The coming
    // launch then reads the new values anyway, so the two lists are not spelled out.
    if (!serverRunning)
        return line + QStringLiteral(": the next launch takes all of it.");
    // If gravity alone changed, the line says that there is nothing the run takes at once, and the
    // sentence below then names "gravity" as waiting for the restart.
    line += changes.applied.isEmpty() ? QStringLiteral(": nothing the run takes at once.")
                                      : QStringLiteral(": ") + changes.applied.join(QStringLiteral(", ")) + u'.';
    if (!changes.atNextLaunch.isEmpty())
        line += (remote ? QStringLiteral(" These changes are for the server's own host and do not reach it over the "
                                         "remote console: ")
                        : QStringLiteral(" These changes take effect at the next restart: "))
                + changes.atNextLaunch.join(QStringLiteral(", ")) + u'.';
    return line;
}

} // namespace yrl
