#include "session.h"

#include "document/serversettings.h"
#include "history/runrecord.h"
#include "maps/maprotation.h"
#include "run/autokick.h"
#include "run/saytext.h"

#include <QMetaMethod>

#include <algorithm>
#include <utility>

namespace yrl {

RunOptions runOptions(const ::ServerSettings &s)
{
    RunOptions options;
    options.servMessEnabled = s.enableServMess;
    options.leadMessEnabled = s.leadMessEnabled;
    options.autoKickEnabled = s.enableAutoKick;
    options.servMessTime = leadingInt(s.servMessTime);
    options.servMessWait = leadingInt(s.servMessWait);
    options.signOnEnabled = s.showInYRLServerList && s.isOnlineServer;
    options.schedule.tasks = s.schedule;
    options.schedule.warnings = restartWarningsFrom(s.restartWarnings);
    options.schedule.waitsForEmpty = s.restartWaitsForEmpty;
    // A day at most: a restart that waits longer is no nightly restart any more.
    options.schedule.waitLimitMinutes = std::clamp(leadingInt(s.restartWaitLimit), 1, 24 * 60);
    return options;
}

namespace {

// "NAME (ADDRESS)" for the player history, fit for a terminal.
QString playerDetail(const PlayerEntry &entry)
{
    return QStringLiteral("%1 (%2)").arg(printableLine(readableText(entry[3]).trimmed()), printableLine(entry[4]));
}

// "More bots than players": "Zero bots" goes ahead, "Never mind" keeps the number.
SessionQuestion zeroBotsQuestion(int bots, int maxPlayers)
{
    SessionQuestion question;
    question.kind = SessionQuestion::Kind::ZeroBots;
    question.title = LiveAdmin::tr(LiveAdmin::kMoreBotsTitle);
    question.message = LiveAdmin::moreBotsMessage(bots, maxPlayers);
    question.yesButton = LiveAdmin::tr(LiveAdmin::kZeroBotsButton);
    question.noButton = LiveAdmin::tr(LiveAdmin::kNeverMindButton);
    return question;
}

OutgoingLine sayLine(const QString &text)
{
    return {QStringLiteral("say ") + neutraliseSayText(text), ServerRun::kTalkPauseMs};
}

} // namespace

Session::Session(std::shared_ptr<RunClock> clock, QObject *parent)
    : QObject(parent)
    , m_supervisor(std::make_unique<Supervisor>(this, std::move(clock)))
{
    qRegisterMetaType<yrl::SessionQuestion>();
    // Emitted on the supervision thread once the run's last state has been told; queued behind it.
    connect(m_supervisor.get(), &Supervisor::runFinished, this, &Session::finished, Qt::QueuedConnection);
}

Session::~Session()
{
    if (const std::shared_ptr<ServerRun> current = run())
        current->detachListener();
    m_supervisor.reset();
}

void Session::setOptions(const RunOptions &options)
{
    m_options = options;
    m_supervisor->setOptions(options);
}

void Session::setBannedListString(const QString &text)
{
    m_bannedListString = text;
    m_supervisor->setBannedListString(text);
}

QString Session::consoleText() const
{
    const std::shared_ptr<ServerRun> current = run();
    return current ? current->consoleText() : QString();
}

// --- what the runs tell, brought to this thread in the order it was told ---

void Session::runStateChanged(const ServerRun &source, const SessionState &state)
{
    const quint64 id = source.id();
    QMetaObject::invokeMethod(
        this,
        [this, id, state] {
            // A run that a newer one has replaced has nothing more to say.
            const std::shared_ptr<ServerRun> current = run();
            if (current && current->id() == id)
                setState(state);
        },
        Qt::QueuedConnection);
}

void Session::runConsoleChanged(const ServerRun &source, const QString &text, bool replaceAll)
{
    const quint64 id = source.id();
    QMetaObject::invokeMethod(
        this,
        [this, id, text, replaceAll] {
            const std::shared_ptr<ServerRun> current = run();
            if (current && current->id() == id)
                emit consoleChanged(text, replaceAll);
        },
        Qt::QueuedConnection);
}

void Session::setState(const SessionState &state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

// --- the run's life ---

void Session::changeBetweenRuns(const std::function<void(SessionState &)> &change)
{
    SessionState changed = m_state;
    change(changed);
    // A run prepared but not begun holds the same, or a state it posted earlier would undo this.
    if (const std::shared_ptr<ServerRun> current = run(); current && !isBusy())
        current->update(change);
    setState(changed);
}

void Session::beginPreparing(const QString &launchStatus, bool remote)
{
    changeBetweenRuns([&](SessionState &state) {
        state.phase = SessionPhase::Preparing;
        state.remote = remote;
        state.launchStatus = launchStatus;
        state.launchStatusKind = StatusKind::Answering;
    });
}

void Session::abandonPreparing(const QString &launchStatus, StatusKind kind)
{
    changeBetweenRuns([&](SessionState &state) {
        state.phase = SessionPhase::Idle;
        state.busy = false;
        if (!launchStatus.isEmpty()) {
            state.launchStatus = launchStatus;
            state.launchStatusKind = kind;
        }
    });
}

bool Session::prepareRun(const QString &banner)
{
    if (!m_supervisor->prepareRun(banner))
        return false;
    // A fresh state, but the words of the launch that is preparing it.
    SessionState fresh;
    fresh.phase = m_state.phase == SessionPhase::Preparing ? SessionPhase::Preparing : SessionPhase::Idle;
    fresh.remote = m_state.remote;
    fresh.launchStatus = m_state.launchStatus;
    fresh.launchStatusKind = m_state.launchStatusKind;
    run()->update([&](SessionState &state) { state = fresh; });
    setState(fresh);
    return true;
}

bool Session::launch(const LaunchParameters &parameters)
{
    return m_supervisor->launch(parameters);
}

bool Session::connectRemote(std::shared_ptr<ConsoleChannel> channel, const LaunchParameters &parameters)
{
    return m_supervisor->connectRemote(std::move(channel), parameters);
}

// --- questions ---

void Session::ask(SessionQuestion question, std::function<void(bool)> then)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&Session::questionAsked))) {
        // Nobody to ask: the session's own rule. A ban and a quit were decided by whoever asked for
        // them; a server full of bots is not.
        then(question.kind != SessionQuestion::Kind::ZeroBots);
        return;
    }
    question.id = m_nextQuestion++;
    m_openQuestions.insert(question.id, std::move(then));
    emit questionAsked(question);
}

void Session::answer(int id, bool yes)
{
    const std::function<void(bool)> then = m_openQuestions.take(id);
    if (then)
        then(yes);
}

// --- requests ---

AdminOutcome Session::entryAt(qsizetype row, std::shared_ptr<ServerRun> &current, PlayerEntry &entry) const
{
    current = run();
    if (!current || !isBusy() || !current->acceptsRequests())
        return AdminOutcome::NoServer;
    // The row is one of the players shown, which the engine's list may have left behind meanwhile.
    if (row < 0 || row >= m_state.players.size())
        return AdminOutcome::NoEntry;
    entry = m_state.players.at(row);
    return AdminOutcome::Done;
}

void Session::markKicked(const std::shared_ptr<ServerRun> &current, qsizetype row, const PlayerEntry &entry)
{
    const QString mark = LiveAdmin::tr(LiveAdmin::kKickedMarker);
    if (!current->markPlayerKicked(row, entry, mark))
        return;
    // Shown at once: the run tells the same soon, and a second request meanwhile must see it.
    SessionState marked = m_state;
    if (row < marked.players.size() && marked.players.at(row) == entry) {
        marked.players[row].kickedMark = mark;
        setState(marked);
    }
}

AdminOutcome Session::kick(qsizetype row)
{
    std::shared_ptr<ServerRun> current;
    PlayerEntry entry;
    if (const AdminOutcome found = entryAt(row, current, entry); found != AdminOutcome::Done)
        return found;
    // The client number of a kicked row may already belong to whoever joined after. The run knows of
    // a kick this thread has not been told of yet.
    using Fields = std::array<QString, 5>;
    const std::optional<PlayerEntry> live = current->playerAt(row);
    if (entry.kicked()
        || (live && live->kicked() && static_cast<const Fields &>(*live) == static_cast<const Fields &>(entry)))
        return AdminOutcome::AlreadyKicked;
    // A field 0 without a number would otherwise read as client 0: somebody else.
    const QString kickLine = clientKickLine(entry);
    if (kickLine.isEmpty())
        return AdminOutcome::Refused;

    const QString &name = entry[3];
    current->update([&](SessionState &state) {
        //: %1 is the kicked player's name.
        state.status = tr("Kicked: %1").arg(readableText(name));
        state.statusKind = StatusKind::Answering;
    });
    current->queueLines({sayLine(QStringLiteral("---- The admin is kicking ") + name + QStringLiteral("...")),
                         {kickLine, ServerRun::kTalkPauseMs + LiveAdmin::kKickPauseMs}});
    current->reportEvent(RunEventKind::Kick, playerDetail(entry));
    markKicked(current, row, entry);
    return AdminOutcome::Done;
}

AdminOutcome Session::ban(qsizetype row)
{
    std::shared_ptr<ServerRun> current;
    PlayerEntry entry;
    if (const AdminOutcome found = entryAt(row, current, entry); found != AdminOutcome::Done)
        return found;
    const QString address = entry[4];
    // An empty address would add an empty piece to the blank-separated list.
    if (address == QLatin1String("IP Error") || address.isEmpty())
        return AdminOutcome::Ignored;

    SessionQuestion question;
    question.kind = SessionQuestion::Kind::Ban;
    question.title = LiveAdmin::banQuestionTitle(address);
    question.message = LiveAdmin::banQuestionMessage(readableText(entry[3]));
    question.yesButton = tr("OK");
    question.noButton = tr("Cancel");

    auto outcome = std::make_shared<AdminOutcome>(AdminOutcome::Asked);
    const quint64 runId = current->id();
    ask(question, [this, outcome, runId, row, entry, address](bool yes) {
        if (!yes) {
            *outcome = AdminOutcome::Cancelled;
            return;
        }
        *outcome = AdminOutcome::Done;
        // Into the list also when the run ended while the question was open.
        const QString list = m_bannedListString.isEmpty() ? address : m_bannedListString + u' ' + address;
        setBannedListString(list);
        emit banListChanged(list);
        const std::shared_ptr<ServerRun> now = run();
        if (!now || now->id() != runId || !isBusy() || !now->acceptsRequests())
            return;
        now->setBanListChanged(true);
        now->reportEvent(RunEventKind::Ban, playerDetail(entry));
        const QString &name = entry[3];
        QList<OutgoingLine> lines{sayLine(QStringLiteral("---- ") + name
                                          + QStringLiteral(" is BANNED from this server by the admin and will be "
                                                           "kicked within 30 seconds."))};
        // Without auto-kick nothing else would keep the promise of the announcement during this run.
        if (!m_options.autoKickEnabled && !entry.kicked()) {
            const QString kickLine = clientKickLine(entry);
            if (!kickLine.isEmpty()) {
                lines.append({kickLine, ServerRun::kTalkPauseMs});
                markKicked(now, row, entry);
            }
        }
        now->update([&](SessionState &state) {
            //: %1 is the banned player's name.
            state.status = tr("BANNED: %1").arg(name);
            state.statusKind = StatusKind::Answering;
        });
        now->queueLines(lines);
    });
    return *outcome;
}

AdminOutcome Session::changeMap(const QString &mapName)
{
    const std::shared_ptr<ServerRun> current = run();
    if (!current || !isBusy() || !current->acceptsRequests())
        return AdminOutcome::NoServer;
    if (!isSafeMapName(mapName))
        return AdminOutcome::Refused;
    current->update([](SessionState &state) {
        state.status = tr("Changing the current map...");
        state.statusKind = StatusKind::Answering;
    });
    current->queueLines({{QStringLiteral("say ---- The admin is changing the current map..."), ServerRun::kTalkPauseMs},
                         {QStringLiteral("map ") + mapName, ServerRun::kTalkPauseMs}});
    current->reportEvent(RunEventKind::AdminMap, mapName);
    return AdminOutcome::Done;
}

AdminOutcome Session::changeBots(const QString &text, int maxPlayers)
{
    const std::shared_ptr<ServerRun> current = run();
    if (!current || !isBusy() || !current->acceptsRequests())
        return AdminOutcome::NoServer;
    // The text goes into a console line: anything but digits could start a second command.
    if (!LiveAdmin::isDigitsOnly(text))
        return AdminOutcome::Refused;
    current->update([](SessionState &state) {
        state.status = tr("Changed the amount of bots...");
        state.statusKind = StatusKind::Answering;
    });
    const QString bots = text.isEmpty() ? QStringLiteral("0") : text;
    const int number = leadingInt(bots);
    if (!LiveAdmin::botsFillServer(number, maxPlayers)) {
        sendBots(current, bots, text);
        return AdminOutcome::Done;
    }
    const SessionQuestion question = zeroBotsQuestion(number, maxPlayers);
    auto outcome = std::make_shared<AdminOutcome>(AdminOutcome::Asked);
    ask(question, [this, outcome, current, bots, text](bool zero) {
        *outcome = AdminOutcome::Done;
        if (zero)
            sendBots(current, QStringLiteral("0"), QStringLiteral("0"));
        else
            sendBots(current, bots, text);
    });
    return *outcome;
}

void Session::sendBots(const std::shared_ptr<ServerRun> &current, QString botsLabel, QString shown)
{
    // The run may have ended while the question was open: then nothing goes out and nothing changes.
    if (current != run() || !isBusy() || !current->acceptsRequests())
        return;
    QList<OutgoingLine> lines;
    for (const QString &line : LiveAdmin::botsLines(shown))
        lines.append({line, ServerRun::kTalkPauseMs});
    current->queueLines(lines);
    emit botsChanged(botsLabel, shown);
}

void Session::checkBotsValue(const QString &botsLabel, int maxPlayers, std::function<void(QString, bool)> done)
{
    const QString bots = botsLabel.isEmpty() ? QStringLiteral("0") : botsLabel;
    const int number = leadingInt(bots);
    if (!LiveAdmin::botsFillServer(number, maxPlayers)) {
        done(bots, false);
        return;
    }
    const SessionQuestion question = zeroBotsQuestion(number, maxPlayers);
    ask(question, [bots, done = std::move(done)](bool zero) {
        if (zero)
            done(QStringLiteral("0"), true);
        else
            done(bots, false);
    });
}

void Session::command(const QString &typed)
{
    if (isBusy())
        m_supervisor->rconCommand(typed);
}

bool Session::quit()
{
    const std::shared_ptr<ServerRun> current = run();
    if (!current || !isBusy() || !current->acceptsRequests())
        return false;
    // Asked once: the quit is under way. A quit the schedule began becomes the administrator's, so the
    // server is not started again.
    if (current->weHaveToQuit()) {
        current->requestQuit();
        return true;
    }
    if (current->shownPlayerCount() == 0) {
        requestQuit();
        return true;
    }
    SessionQuestion question;
    question.kind = SessionQuestion::Kind::QuitWithPlayers;
    question.title = tr("There are players connected");
    question.message = tr("Are you sure you want to kill the server?");
    question.yesButton = tr("OK");
    question.noButton = tr("Cancel");
    question.yesIsDefault = false;
    auto quitting = std::make_shared<bool>(false);
    const quint64 runId = current->id();
    ask(question, [this, quitting, runId](bool yes) {
        // The run may have ended by itself while the question was open.
        const std::shared_ptr<ServerRun> now = run();
        if (!yes || !now || now->id() != runId || !isBusy() || !now->acceptsRequests())
            return;
        requestQuit();
        *quitting = true;
    });
    return *quitting;
}

void Session::requestQuit()
{
    m_supervisor->requestQuit();
}

void Session::disconnectRemote()
{
    m_supervisor->disconnectRemote();
}

} // namespace yrl
