#include "serverrun.h"

#include "run/silentrunhost.h"

#include "run/autokick.h"
#include "run/consolechannel.h"
#include "run/leaderlines.h"
#include "run/runclock.h"
#include "run/runhost.h"
#include "run/saytext.h"
#include "document/serversettings.h"
#include "history/runrecord.h"

#include <QDateTime>

#include <utility>

namespace yrl {

namespace {

// Stands in for the windows once the program is leaving.
using DetachedHost = SilentRunHost;

} // namespace

ServerRun::ServerRun(RunHost &host, std::shared_ptr<RunClock> clock)
    : m_host(&host)
    , m_clock(std::move(clock))
{
}

ServerRun::~ServerRun() = default;

RunHost &ServerRun::host()
{
    static DetachedHost detached;
    return m_hostDetached.load() ? detached : *m_host;
}

void ServerRun::detachHost()
{
    m_hostDetached.store(true);
}

void ServerRun::resetConsole(const QString &banner)
{
    {
        std::lock_guard lock(m_mutex);
        m_console.reset(banner);
        m_consoleOpen = true;
    }
    host().consoleChanged(banner, true);
}

void ServerRun::appendConsoleChunk(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    bool replaced;
    {
        std::lock_guard lock(m_mutex);
        if (!m_consoleOpen)
            return;
        replaced = m_console.text().size() > ConsoleLog::kBound;
        m_console.appendChunk(chunk);
    }
    host().consoleChanged(QString::fromLatin1(chunk), replaced);
}

namespace {

constexpr qsizetype kMaxErrorLine = 4096; // a longer line without an end is shown in pieces

} // namespace

void ServerRun::appendErrorChunk(const QByteArray &chunk)
{
    QByteArray lines;
    bool replaced = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_consoleOpen)
            return;
        m_errorLine += chunk;
        qsizetype start = 0;
        for (;;) {
            qsizetype end = m_errorLine.indexOf('\n', start);
            if (end < 0 && m_errorLine.size() - start >= kMaxErrorLine)
                end = start + kMaxErrorLine;
            if (end < 0)
                break;
            lines += "stderr: " + m_errorLine.mid(start, end - start) + '\n';
            start = end < m_errorLine.size() && m_errorLine[end] == '\n' ? end + 1 : end;
        }
        m_errorLine.remove(0, start);
        if (lines.isEmpty())
            return;
        // Set apart from the standard output, also when that has not finished its line.
        const QString &text = m_console.text();
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            lines.prepend('\n');
        replaced = text.size() > ConsoleLog::kBound;
        m_console.appendChunk(lines);
    }
    host().consoleChanged(QString::fromLatin1(lines), replaced);
}

void ServerRun::flushErrorOutput()
{
    QByteArray rest;
    {
        std::lock_guard lock(m_mutex);
        rest.swap(m_errorLine);
    }
    if (!rest.isEmpty())
        appendErrorChunk(rest + '\n');
}

void ServerRun::appendConsoleText(const QString &text)
{
    if (text.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_console.appendText(text);
    }
    // Our own lines keep the log's tail, which a view already shows: only the new lines go to it.
    host().consoleChanged(text, false);
}

QString ServerRun::consoleText() const
{
    std::lock_guard lock(m_mutex);
    return m_console.text();
}

void ServerRun::closeConsole()
{
    std::lock_guard lock(m_mutex);
    m_consoleOpen = false;
}

QList<PlayerEntry> ServerRun::playerArray() const
{
    std::lock_guard lock(m_mutex);
    return m_players;
}

qsizetype ServerRun::playerCount() const
{
    std::lock_guard lock(m_mutex);
    return m_players.size();
}

std::optional<PlayerEntry> ServerRun::playerAt(qsizetype row) const
{
    std::lock_guard lock(m_mutex);
    if (row < 0 || row >= m_players.size())
        return std::nullopt;
    return m_players.at(row);
}

bool ServerRun::markPlayerKicked(qsizetype row, const QString &mark)
{
    std::lock_guard lock(m_mutex);
    if (row < 0 || row >= m_players.size())
        return false;
    m_players[row].kickedMark = mark;
    return true;
}

int ServerRun::shownPlayerCount() const
{
    return m_shownPlayerCount.load();
}

void ServerRun::setProcess(std::shared_ptr<ConsoleChannel> process)
{
    std::lock_guard lock(m_processMutex);
    m_process = std::move(process);
}

std::shared_ptr<ConsoleChannel> ServerRun::process() const
{
    std::lock_guard lock(m_processMutex);
    return m_process;
}

void ServerRun::talkToServer(const QString &line)
{
    if (const std::shared_ptr<ConsoleChannel> target = process())
        target->writeLine(line);
    // The status poll relies on this pause for the server's answer to arrive.
    m_clock->pause(RunClock::Duration(kTalkPauseMs));
}

void ServerRun::say(const QString &text)
{
    talkToServer(QStringLiteral("say ") + neutraliseSayText(text));
}

void ServerRun::pollServer()
{
    qint64 mark;
    {
        std::lock_guard lock(m_mutex);
        mark = m_console.streamEnd();
    }
    talkToServer(QStringLiteral("status"));
    // Only an answer to this poll counts: an older block still in the log may name slots that other
    // players hold by now. Parsed from a copy, so the main thread's output is not held up meanwhile.
    const auto answerSoFar = [&] {
        std::lock_guard lock(m_mutex);
        return parseStatusLog(m_console.textSince(mark));
    };
    StatusPollResult result = answerSoFar();
    // A channel whose answers take longer than the pause (the remote console) is given its time.
    const std::shared_ptr<ConsoleChannel> channel = process();
    const int answerWaitMs = channel ? channel->answerWaitMs() : 0;
    // The remote console writes a note instead of an answer that lost a piece on the way: this poll
    // then changes nothing, and kicks nobody.
    const auto dropped = [&] { return answerWaitMs > 0 && result.sawIncomplete && !result.rebuilt; };
    for (int waited = 0; !result.rebuilt && !dropped() && waited < answerWaitMs; waited += kAnswerCheckMs) {
        m_clock->pause(RunClock::Duration(kAnswerCheckMs));
        result = answerSoFar();
    }

    if (m_observer) {
        PollSample sample;
        sample.timeMs = QDateTime::currentMSecsSinceEpoch();
        sample.complete = result.rebuilt;
        if (result.rebuilt) {
            sample.bots = result.botCount;
            sample.humans = int(result.players.size()) - result.botCount;
            sample.map = printableLine(result.map);
            for (const PlayerEntry &p : std::as_const(result.players))
                if (p[1] != u"bot")
                    sample.humanNames.append(printableLine(readableText(p[3]).trimmed()));
        }
        m_observer->sampleTaken(sample);
        if (result.rebuilt && result.map != m_lastMap) {
            if (!m_lastMap.isEmpty())
                reportEvent(RunEventKind::MapChange, printableLine(result.map));
            m_lastMap = result.map;
        }
    }

    RunHost &h = host();
    if (result.sawNotRunning)
        h.setManServerStatus(QStringLiteral("The server is not running."), StatusColour::Red);
    if (dropped())
        return;
    if (!result.foundStart) {
        if (answerWaitMs > 0)
            h.setManServerStatus(QStringLiteral("The server does not answer."), StatusColour::Red);
        return;
    }
    h.setManSpinner(false);
    h.setManServerStatus(QStringLiteral("The server is running."), StatusColour::Black);
    if (!result.rebuilt)
        return;

    h.setCurrentMap(result.map);
    const qsizetype count = result.players.size();
    {
        std::lock_guard lock(m_mutex);
        m_players = result.players;
        m_playersFresh = true;
    }
    const QString countText = playerCountText(result);
    m_shownPlayerCount.store(leadingInt(countText));
    h.setPlayerCountText(countText);
    h.updateApplicationBadge(static_cast<int>(count));
    h.reloadPlayerTable();
}

void ServerRun::autoKickPlayers()
{
    {
        std::lock_guard lock(m_mutex);
        if (!std::exchange(m_playersFresh, false))
            return;
    }
    RunHost &h = host();
    const QStringList banList = h.bannedListString().split(u' ', Qt::SkipEmptyParts);
    QList<AutoKickAction> actions;
    {
        std::lock_guard lock(m_mutex);
        actions = autoKickPlan(m_players, banList);
    }
    for (const AutoKickAction &action : std::as_const(actions)) {
        h.setManSpinner(true);
        const QString name = readableText(action.statusName);
        h.setManServerStatus(QStringLiteral("AUTOKICKED: ") + name, StatusColour::Blue);
        reportEvent(RunEventKind::AutoKick,
                    QStringLiteral("%1 (%2)").arg(printableLine(name.trimmed()), printableLine(action.address)));
        talkToServer(action.sayLine);
        talkToServer(action.kickLine);
        h.reloadPlayerTable();
    }
    h.setManSpinner(false);
}

void ServerRun::sendLeaderMessages()
{
    const QStringList lines = leaderLines(playerArray());
    for (const QString &line : lines)
        talkToServer(line);
}

void ServerRun::rconCommand(const QString &typed)
{
    RunHost &h = host();
    h.setManSpinner(true);
    h.setManServerStatus(QStringLiteral("A message was sent by the admin."), StatusColour::Blue);
    talkToServer(adminInputLine(typed));
    h.setManSpinner(false);
}

bool ServerRun::quitGame()
{
    if (shownPlayerCount() != 0 && !host().confirmQuitWithPlayers())
        return false;
    requestQuit();
    return true;
}

void ServerRun::requestQuit()
{
    RunHost &h = host();
    h.setManSpinner(true);
    h.setManQuitButtonEnabled(false);
    h.setManServerStatus(QStringLiteral("Please wait, server is going down..."), StatusColour::Blue);
    say(QStringLiteral("---- The admin is quitting the server..."));
    if (!weHaveToQuit())
        reportEvent(RunEventKind::AdminQuit);
    setWeHaveToQuit(true);
}

void ServerRun::reportEvent(RunEventKind kind, const QString &detail)
{
    if (m_observer)
        m_observer->eventHappened(RunEvent{QDateTime::currentMSecsSinceEpoch(), kind, detail});
}

} // namespace yrl
