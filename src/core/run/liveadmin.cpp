#include "liveadmin.h"

#include "history/runrecord.h"
#include "run/autokick.h"
#include "maps/maprotation.h"
#include "run/runhost.h"
#include "run/serverrun.h"
#include "document/serversettings.h"
#include "run/steadyrunclock.h"
#include "run/supervisor.h"

#include <utility>

namespace yrl {

namespace {

bool isDigitsOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// A poll may rebuild the list while the lines are under way; the marker belongs to the entry that
// was acted on, not to whoever stands at that row now.
void markIfUnchanged(ServerRun &run, qsizetype row, const PlayerEntry &entry, const QString &marker)
{
    const std::optional<PlayerEntry> now = run.playerAt(row);
    if (now && *now == entry)
        run.markPlayerKicked(row, marker);
}

// "NAME (ADDRESS)" for the player history, fit for a terminal.
QString playerDetail(const PlayerEntry &entry)
{
    return QStringLiteral("%1 (%2)").arg(printableLine(readableText(entry[3]).trimmed()), printableLine(entry[4]));
}

// The run and the entry at the row as they stand now; the outcome says why there is none.
AdminOutcome entryAt(const Supervisor &supervisor, qsizetype row, std::shared_ptr<ServerRun> &run, PlayerEntry &entry)
{
    run = supervisor.run();
    if (!run)
        return AdminOutcome::NoServer;
    const std::optional<PlayerEntry> found = run->playerAt(row);
    if (!found)
        return AdminOutcome::NoEntry;
    entry = *found;
    return AdminOutcome::Done;
}

} // namespace

LiveAdmin::LiveAdmin(Supervisor &supervisor, std::shared_ptr<RunClock> clock)
    : m_supervisor(supervisor)
    , m_clock(clock ? std::move(clock) : std::make_shared<SteadyRunClock>())
{
}

AdminOutcome LiveAdmin::manKickPlayer(qsizetype row)
{
    std::shared_ptr<ServerRun> run;
    PlayerEntry entry;
    if (const AdminOutcome found = entryAt(m_supervisor, row, run, entry); found != AdminOutcome::Done)
        return found;
    // The client number of a kicked row may already belong to whoever joined after.
    if (entry.kicked())
        return AdminOutcome::AlreadyKicked;
    // A field 0 without a number would otherwise read as client 0: somebody else.
    const QString kickLine = clientKickLine(entry);
    if (kickLine.isEmpty())
        return AdminOutcome::Refused;

    const QString &name = entry[3];
    RunHost &host = run->host();
    host.setManSpinner(true);
    host.setManServerStatus(QStringLiteral("Kicked: ") + readableText(name), StatusColour::Blue);
    run->say(QStringLiteral("---- The admin is kicking ") + name + QStringLiteral("..."));
    run->talkToServer(kickLine);
    run->reportEvent(RunEventKind::Kick, playerDetail(entry));
    markIfUnchanged(*run, row, entry, QString::fromLatin1(kKickedMarker));
    m_clock->pause(RunClock::Duration(kKickPauseMs));
    host.reloadPlayerTable();
    host.setManSpinner(false);
    return AdminOutcome::Done;
}

AdminOutcome LiveAdmin::manBanPlayer(qsizetype row, const ConfirmBan &confirm, const WriteBanList &writeBanList)
{
    std::shared_ptr<ServerRun> run;
    PlayerEntry entry;
    if (const AdminOutcome found = entryAt(m_supervisor, row, run, entry); found != AdminOutcome::Done)
        return found;
    const QString &name = entry[3];
    const QString &address = entry[4];
    RunHost &host = run->host();
    const QString listText = host.bannedListString();
    // An empty address would add an empty piece to the blank-separated list.
    if (address == QLatin1String("IP Error") || address.isEmpty())
        return AdminOutcome::Ignored;
    if (confirm && !confirm(address, readableText(name)))
        return AdminOutcome::Cancelled;

    run->setBanListChanged(true);
    run->reportEvent(RunEventKind::Ban, playerDetail(entry));
    host.setManSpinner(true);
    run->say(QStringLiteral("---- ") + name
             + QStringLiteral(" is BANNED from this server by the admin and will be kicked within 30 seconds."));
    // Without auto-kick nothing else would keep the promise of the announcement during this run.
    if (!host.options().autoKickEnabled && !entry.kicked()) {
        const QString kickLine = clientKickLine(entry);
        if (!kickLine.isEmpty()) {
            run->talkToServer(kickLine);
            markIfUnchanged(*run, row, entry, QString::fromLatin1(kKickedMarker));
            host.reloadPlayerTable();
        }
    }
    host.setManServerStatus(QStringLiteral("BANNED: ") + name, StatusColour::Blue);
    if (writeBanList)
        writeBanList(listText.isEmpty() ? address : listText + u' ' + address);
    host.setManSpinner(false);
    return AdminOutcome::Done;
}

AdminOutcome LiveAdmin::changeMap(const QString &mapName)
{
    const std::shared_ptr<ServerRun> run = m_supervisor.run();
    if (!run)
        return AdminOutcome::NoServer;
    if (!isSafeMapName(mapName))
        return AdminOutcome::Refused;
    RunHost &host = run->host();
    host.setManSpinner(true);
    host.setManServerStatus(QStringLiteral("Changing the current map..."), StatusColour::Blue);
    run->talkToServer(QStringLiteral("say ---- The admin is changing the current map..."));
    run->talkToServer(QStringLiteral("map ") + mapName);
    run->reportEvent(RunEventKind::AdminMap, mapName);
    host.setManSpinner(false);
    return AdminOutcome::Done;
}

BotsChange LiveAdmin::changeBotsAmount(const QString &text, int maxPlayers, const ZeroBotsQuestion &askZeroBots)
{
    BotsChange change;
    const std::shared_ptr<ServerRun> run = m_supervisor.run();
    if (!run) {
        change.outcome = AdminOutcome::NoServer;
        return change;
    }
    // The text goes into a console line: anything but digits could start a second command.
    if (!isDigitsOnly(text)) {
        change.outcome = AdminOutcome::Refused;
        return change;
    }
    RunHost &host = run->host();
    host.setManSpinner(true);
    host.setManServerStatus(QStringLiteral("Changed the amount of bots..."), StatusColour::Blue);
    change.botsLabel = text;
    change.manSetBotsLabel = text;
    if (checkBotsValue(change.botsLabel, maxPlayers, askZeroBots))
        change.manSetBotsLabel = change.botsLabel;
    run->talkToServer(QStringLiteral("say ---- The admin has changed the number of bots to ") + change.manSetBotsLabel
                      + QStringLiteral("..."));
    run->talkToServer(QStringLiteral("set bot_minplayers ") + change.manSetBotsLabel);
    host.setManSpinner(false);
    change.outcome = AdminOutcome::Done;
    return change;
}

bool LiveAdmin::checkBotsValue(QString &botsLabel, int maxPlayers, const ZeroBotsQuestion &askZeroBots)
{
    if (botsLabel.isEmpty())
        botsLabel = QStringLiteral("0");
    const int bots = leadingInt(botsLabel);
    if (!botsFillServer(bots, maxPlayers) || !askZeroBots || !askZeroBots(bots, maxPlayers))
        return false;
    botsLabel = QStringLiteral("0");
    return true;
}

bool LiveAdmin::botsFillServer(int bots, int maxPlayers)
{
    return maxPlayers != 0 && bots >= maxPlayers;
}

QString LiveAdmin::moreBotsMessage(int bots, int maxPlayers)
{
    return QStringLiteral("The amount of bots (%1) is equal to, or bigger than the maximum amount of players (%2). "
                          "Your server will be FULL with bots and no additional players will be able to join.")
        .arg(bots)
        .arg(maxPlayers);
}

QString LiveAdmin::banQuestionTitle(const QString &address)
{
    return QStringLiteral("This IP (%1) will be banned").arg(address);
}

QString LiveAdmin::banQuestionMessage(const QString &name)
{
    return QStringLiteral("The player is named: %1\nClick OK to ban this player immediately.").arg(name);
}

LiveAdmin::ConfirmBan LiveAdmin::alwaysYes()
{
    return [](const QString &, const QString &) { return true; };
}

LiveAdmin::ZeroBotsQuestion LiveAdmin::neverZeroBots()
{
    return [](int, int) { return false; };
}

} // namespace yrl
