#include "serverrun.h"

#include "run/autokick.h"
#include "run/consolechannel.h"
#include "run/leaderlines.h"
#include "run/saytext.h"
#include "document/serversettings.h"
#include "history/runrecord.h"

#include <QDateTime>

#include <algorithm>
#include <utility>

namespace yrl {

namespace {

std::atomic<quint64> nextRunId{1};

} // namespace

ServerRun::ServerRun(std::shared_ptr<RunClock> clock)
    : m_id(nextRunId.fetch_add(1))
    , m_clock(std::move(clock))
{
}

ServerRun::~ServerRun() = default;

void ServerRun::setListener(Listener *listener)
{
    m_listener.store(listener);
}

void ServerRun::detachListener()
{
    m_listenerDetached.store(true);
    {
        // The listener is only ever called under one of these locks.
        std::scoped_lock lock(m_stateMutex, m_consoleMutex);
        m_listener.store(nullptr);
    }
    wake();
}

SessionState ServerRun::state() const
{
    std::lock_guard lock(m_stateMutex);
    return m_state;
}

void ServerRun::update(const std::function<void(SessionState &)> &change)
{
    std::lock_guard lock(m_stateMutex);
    SessionState changed = m_state;
    change(changed);
    if (changed == m_state)
        return;
    m_state = std::move(changed);
    // Told under the lock, so the listener hears of the states in the order they were made.
    if (Listener *listener = m_listener.load())
        listener->runStateChanged(*this, m_state);
}

void ServerRun::setOptions(const RunOptions &options)
{
    std::lock_guard lock(m_stateMutex);
    m_options = options;
}

RunOptions ServerRun::options() const
{
    std::lock_guard lock(m_stateMutex);
    return m_options;
}

void ServerRun::setBannedListString(const QString &text)
{
    std::lock_guard lock(m_stateMutex);
    m_bannedListString = text;
}

QString ServerRun::bannedListString() const
{
    std::lock_guard lock(m_stateMutex);
    return m_bannedListString;
}

// Called with the console's lock held, so the listener hears of the pieces in their order.
void ServerRun::tellConsole(const QString &text, bool replaceAll)
{
    if (Listener *listener = m_listener.load())
        listener->runConsoleChanged(*this, text, replaceAll);
}

void ServerRun::resetConsole(const QString &banner)
{
    {
        std::lock_guard lock(m_consoleMutex);
        m_console.reset(banner);
        m_consoleOpen = true;
        tellConsole(banner, true);
    }
}

void ServerRun::appendConsoleChunk(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    bool replaced;
    {
        std::lock_guard lock(m_consoleMutex);
        if (!m_consoleOpen)
            return;
        replaced = m_console.text().size() > ConsoleLog::kBound;
        m_console.appendChunk(chunk);
        tellConsole(QString::fromLatin1(chunk), replaced);
    }
}

namespace {

constexpr qsizetype kMaxErrorLine = 4096; // a longer line without an end is shown in pieces

} // namespace

void ServerRun::appendErrorChunk(const QByteArray &chunk)
{
    QByteArray lines;
    bool replaced = false;
    {
        std::lock_guard lock(m_consoleMutex);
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
        tellConsole(QString::fromLatin1(lines), replaced);
    }
}

void ServerRun::flushErrorOutput()
{
    QByteArray rest;
    {
        std::lock_guard lock(m_consoleMutex);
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
        std::lock_guard lock(m_consoleMutex);
        m_console.appendText(text);
        // Our own lines keep the log's tail, which a view already shows: only the new lines go to it.
        tellConsole(text, false);
    }
}

QString ServerRun::consoleText() const
{
    std::lock_guard lock(m_consoleMutex);
    return m_console.text();
}

void ServerRun::closeConsole()
{
    std::lock_guard lock(m_consoleMutex);
    m_consoleOpen = false;
}

QList<PlayerEntry> ServerRun::playerArray() const
{
    std::lock_guard lock(m_stateMutex);
    return m_state.players;
}

qsizetype ServerRun::playerCount() const
{
    std::lock_guard lock(m_stateMutex);
    return m_state.players.size();
}

std::optional<PlayerEntry> ServerRun::playerAt(qsizetype row) const
{
    std::lock_guard lock(m_stateMutex);
    if (row < 0 || row >= m_state.players.size())
        return std::nullopt;
    return m_state.players.at(row);
}

bool ServerRun::markPlayerKicked(qsizetype row, const PlayerEntry &entry, const QString &mark)
{
    bool marked = false;
    // A poll may have rebuilt the list meanwhile; the mark belongs to the entry that was acted on,
    // not to whoever stands at that row now.
    update([&](SessionState &state) {
        // The same five fields: a mark set meanwhile does not make it somebody else.
        using Fields = std::array<QString, 5>;
        if (row < 0 || row >= state.players.size()
            || static_cast<const Fields &>(state.players.at(row)) != static_cast<const Fields &>(entry))
            return;
        state.players[row].kickedMark = mark;
        marked = true;
    });
    return marked;
}

int ServerRun::shownPlayerCount() const
{
    return m_shownPlayerCount.load();
}

void ServerRun::setWeHaveToDisconnect(bool disconnect)
{
    if (!acceptsRequests())
        return;
    m_weHaveToDisconnect.store(disconnect);
    wake();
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

void ServerRun::wake()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_woken = true;
    }
    m_queueChanged.notify_all();
}

void ServerRun::queueLines(const QList<OutgoingLine> &lines)
{
    if (lines.isEmpty())
        return;
    {
        // Busy and the queue change together, so the end of an earlier batch cannot clear busy
        // while these lines still wait.
        std::lock_guard lock(m_queueMutex);
        if (m_requestsClosed.load())
            return;
        m_queue.insert(m_queue.end(), lines.begin(), lines.end());
        m_woken = true;
        update([](SessionState &state) { state.busy = true; });
    }
    m_queueChanged.notify_all();
}

void ServerRun::waitForWork(RunClock::Duration duration)
{
    std::unique_lock lock(m_queueMutex);
    if (!m_woken)
        m_clock->pauseUnlessWoken(duration, m_queueChanged, lock, [this] { return m_woken; });
    m_woken = false;
}

void ServerRun::closeRequests()
{
    std::lock_guard lock(m_queueMutex);
    m_requestsClosed.store(true);
    m_queue.clear();
    update([](SessionState &state) { state.busy = false; });
}

void ServerRun::sendQueued()
{
    for (;;) {
        OutgoingLine next;
        {
            std::lock_guard lock(m_queueMutex);
            // Nobody to send to any more (the server has gone, or the program is leaving): the
            // pauses would only hold up the end of the run.
            if (!m_queue.empty() && (listenerDetached() || !gameIsRunning()))
                m_queue.clear();
            if (m_queue.empty()) {
                update([](SessionState &state) { state.busy = false; });
                return;
            }
            next = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (const std::shared_ptr<ConsoleChannel> target = process())
            target->writeLine(next.line);
        m_clock->pause(RunClock::Duration(next.pauseAfterMs));
    }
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
        std::lock_guard lock(m_consoleMutex);
        mark = m_console.streamEnd();
    }
    talkToServer(QStringLiteral("status"));
    // Only an answer to this poll counts: an older block still in the log may name slots that other
    // players hold by now. Parsed from a copy, so the main thread's output is not held up meanwhile.
    const auto answerSoFar = [&] {
        std::lock_guard lock(m_consoleMutex);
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

    if (dropped()) {
        if (result.sawNotRunning)
            update([](SessionState &state) {
                state.status = tr("The server is not running.");
                state.statusKind = StatusKind::NotAnswering;
            });
        return;
    }
    const QString countText = result.rebuilt ? playerCountText(result) : QString();
    // The count itself, not read back from the text: the text is in the window's language.
    if (result.rebuilt)
        m_shownPlayerCount.store(int(result.players.size()));
    {
        std::lock_guard lock(m_stateMutex);
        m_playersFresh = m_playersFresh || result.rebuilt;
    }
    update([&](SessionState &state) {
        if (result.sawNotRunning) {
            state.status = tr("The server is not running.");
            state.statusKind = StatusKind::NotAnswering;
        }
        if (!result.foundStart) {
            if (answerWaitMs > 0) {
                state.status = tr("The server does not answer.");
                state.statusKind = StatusKind::NotAnswering;
            }
            return;
        }
        state.status = tr("The server is running.");
        state.statusKind = StatusKind::Running;
        if (!result.rebuilt)
            return;
        state.currentMap = result.map;
        state.players = result.players;
        state.playerCountText = countText;
        state.playerCount = int(result.players.size());
    });
}

void ServerRun::autoKickPlayers()
{
    const QStringList banList = bannedListString().split(u' ', Qt::SkipEmptyParts);
    QList<AutoKickAction> actions;
    {
        std::lock_guard lock(m_stateMutex);
        if (!std::exchange(m_playersFresh, false))
            return;
    }
    update([&](SessionState &state) { actions = autoKickPlan(state.players, banList); });
    for (const AutoKickAction &action : std::as_const(actions)) {
        const QString name = readableText(action.statusName);
        update([&](SessionState &state) {
            state.busy = true;
            //: %1 is the name of the player auto-kick has kicked.
            state.status = tr("AUTOKICKED: %1").arg(name);
            state.statusKind = StatusKind::Answering;
        });
        reportEvent(RunEventKind::AutoKick,
                    QStringLiteral("%1 (%2)").arg(printableLine(name.trimmed()), printableLine(action.address)));
        talkToServer(action.sayLine);
        talkToServer(action.kickLine);
    }
    if (!actions.isEmpty())
        sendQueued();
}

void ServerRun::sendLeaderMessages()
{
    const QStringList lines = leaderLines(playerArray());
    for (const QString &line : lines)
        talkToServer(line);
}

void ServerRun::rconCommand(const QString &typed)
{
    if (!acceptsRequests())
        return;
    update([](SessionState &state) {
        state.status = tr("A message was sent by the admin.");
        state.statusKind = StatusKind::Answering;
    });
    queueLines({{adminInputLine(typed), kTalkPauseMs}});
}

void ServerRun::requestQuit()
{
    if (!acceptsRequests())
        return;
    std::lock_guard end(m_endMutex);
    if (m_weHaveToQuit.load()) {
        // Once is enough: a second announcement could follow the "quit" itself. But the administrator's
        // quit takes the place of the schedule's end under way: nothing is started again.
        if (m_scheduledEnd.exchange(int(ScheduledEnd::None)) != int(ScheduledEnd::None)) {
            update([](SessionState &state) { state.status = tr("Please wait, server is going down..."); });
            reportEvent(RunEventKind::AdminQuit);
        }
        return;
    }
    update([](SessionState &state) {
        state.busy = true;
        state.quitting = true;
        state.status = tr("Please wait, server is going down...");
        state.statusKind = StatusKind::Answering;
    });
    // The announcement is queued before the flag is set: the loop sends what is queued before "quit".
    queueLines({{QStringLiteral("say ") + neutraliseSayText(QStringLiteral("---- The admin is quitting the server...")),
                 kTalkPauseMs}});
    m_weHaveToQuit.store(true);
    reportEvent(RunEventKind::AdminQuit);
    wake();
}

void ServerRun::requestScheduledEnd(bool restart, const QString &detail)
{
    if (!acceptsRequests())
        return;
    // Decided under the one lock with the administrator's quit: whichever came first ends the run.
    std::lock_guard end(m_endMutex);
    if (m_weHaveToQuit.load())
        return;
    update([restart](SessionState &state) {
        state.busy = true;
        state.quitting = true;
        state.status = restart ? tr("The server restarts as scheduled...") : tr("The server quits as scheduled...");
        state.statusKind = StatusKind::Answering;
    });
    m_scheduledEnd.store(int(restart ? ScheduledEnd::Restart : ScheduledEnd::Quit));
    m_weHaveToQuit.store(true);
    reportEvent(restart ? RunEventKind::ScheduledRestart : RunEventKind::ScheduledQuit, detail);
    wake();
}

std::optional<int> ServerRun::humansOnServer() const
{
    std::lock_guard lock(m_stateMutex);
    if (m_state.playerCountText.isEmpty())
        return std::nullopt;
    return int(std::count_if(m_state.players.begin(), m_state.players.end(),
                             [](const PlayerEntry &entry) { return entry[1] != u"bot"; }));
}

void ServerRun::reportEvent(RunEventKind kind, const QString &detail)
{
    if (m_observer)
        m_observer->eventHappened(RunEvent{QDateTime::currentMSecsSinceEpoch(), kind, detail});
}

} // namespace yrl
