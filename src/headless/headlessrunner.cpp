#include "headlessrunner.h"

#include "document/banfile.h"
#include "document/banlist.h"
#include "document/keptfile.h"
#include "document/configfile.h"
#include "document/runconfigfile.h"
#include "document/settingdescription.h"
#include "run/consolebanner.h"
#include "run/consolereader.h"
#include "document/fieldrules.h"
#include "maps/gamefolder.h"
#include "history/historystore.h"
#include "history/historywriter.h"
#include "history/runrecord.h"
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"
#include "headlessinput.h"
#include "headlessoutput.h"
#include "headlessreload.h"
#include "run/liveadmin.h"
#include "program/programpreferences.h"
#include "program/servicelayout.h"
#include "run/servermessages.h"
#include "run/serverprocess.h"
#include "run/serverrun.h"
#include "document/settingsdocument.h"
#include "run/session.h"
#include "run/supervisor.h"
#include "run/udpport.h"
#include "program/hangupsignal.h"
#include "program/terminationsignals.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <utility>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace yrl {

namespace {

// The window's launch pauses this long after showing the banner; the run keeps the same rhythm.
constexpr int kLaunchPauseMs = 1000;
// How long a leaving program waits for its last notification to be taken.
constexpr int kNotificationSettleMs = 2000;
// Input lines longer than this are nobody's typing.
constexpr qsizetype kMaxInputLine = 16 * 1024;

int seconds(RestartPolicy::Duration duration)
{
    return int(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

// A status line that says the server does not answer or has gone is a warning; the line that says
// what the runner does about it follows.
HeadlessOutput::Priority statusPriority(StatusKind kind)
{
    return kind == StatusKind::NotAnswering ? HeadlessOutput::Priority::Warning : HeadlessOutput::Priority::Info;
}

} // namespace

HeadlessRunner::HeadlessRunner(const HeadlessOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_output(std::make_unique<HeadlessOutput>())
    , m_restartPolicy(options.restartDelay, options.crashWindow)
{
    m_launchTimer.setSingleShot(true);
    m_restartTimer.setSingleShot(true);
    connect(&m_launchTimer, &QTimer::timeout, this, &HeadlessRunner::finishLaunch);
    connect(&m_restartTimer, &QTimer::timeout, this, &HeadlessRunner::beginLaunch);
}

HeadlessRunner::~HeadlessRunner()
{
    // A server still running here was given up on (a second stop signal): the session ends it.
    // Its run's configuration file goes with it.
    m_session.reset();
    delete m_input;
    // The reader made standard input non-blocking, which the shell would inherit.
    if (m_savedInputFlags >= 0)
        ::fcntl(STDIN_FILENO, F_SETFL, m_savedInputFlags);
}

bool HeadlessRunner::start()
{
    // Standard output may be a pipe whose reader goes away; that must not end the server's supervision.
    ServerProcess::ignoreSigpipe();
    // Taken from the start: a reload asked for while the run begins must not end the program.
    m_hangup = new HangupSignal(this);
    connect(m_hangup, &HangupSignal::hangup, this, &HeadlessRunner::reloadDocument);
    if (!m_options.logPath.isEmpty()) {
        QString error;
        if (!m_output->openLog(m_options.logPath, &error)) {
            m_output->error(QStringLiteral("Cannot open the log file \"%1\": %2").arg(m_options.logPath, error));
            m_exitCode = kExitSetupProblem;
            return false;
        }
    }
    if (!m_options.connect.isEmpty()) {
        if (!prepareRemote())
            return false;
    } else if (!checkServiceLayout() || !loadDocument() || !checkGameFolder()) {
        m_exitCode = kExitSetupProblem;
        return false;
    } else {
        prepareSettings();
    }
    prepareBans();

    m_session = std::make_unique<Session>();
    m_session->setOptions(runOptions(m_settings));
    m_session->setBannedListString(BanList(m_settings.banList).joined());
    connect(m_session.get(), &Session::stateChanged, this, &HeadlessRunner::onStateChanged);
    // Whether the log was restarted matters to a view of the whole log, not to a stream of it.
    connect(m_session.get(), &Session::consoleChanged, this, [this](const QString &text) { m_output->console(text); });
    connect(m_session.get(), &Session::questionAsked, this, &HeadlessRunner::onQuestion);
    connect(m_session.get(), &Session::finished, this, &HeadlessRunner::onRunFinished);
    connect(m_session.get(), &Session::banListChanged, this, &HeadlessRunner::keepNewBans);
    // A restart keeps the number of bots set during the run.
    connect(m_session.get(), &Session::botsChanged, this,
            [this](const QString &botsLabel) { m_settings.botsLabel = botsLabel; });
    prepareWatching();

    m_signals = new TerminationSignals(this);
    connect(m_signals, &TerminationSignals::terminationRequested, this, &HeadlessRunner::onTerminationSignal);
    m_savedInputFlags = ::fcntl(STDIN_FILENO, F_GETFL);
    m_input = new ConsoleReader(STDIN_FILENO, this);
    connect(m_input, &ConsoleReader::gotData, this, &HeadlessRunner::onInput);
    connect(m_input, &ConsoleReader::finished, this, &HeadlessRunner::onInputEnded);

    beginLaunch();
    return true;
}

void HeadlessRunner::prepareWatching()
{
    const QString key = m_remote ? m_remote->label() : HistoryStore::documentKey(m_options.documentPath);
    m_history = std::make_shared<HistoryWriter>(HistoryStore::defaultPath(), key);
    // The writer says so from its own thread; the notice is printed here, in order with the rest.
    connect(m_history.get(), &HistoryWriter::warning, this, [this](const QString &line) { m_output->warning(line); });
    m_notifier = std::make_unique<DesktopNotifier>();
    const QString label =
        !m_remote && !m_settings.serverName.trimmed().isEmpty() ? m_settings.serverName.trimmed() : key;
    m_observers = std::make_shared<RunObserverList>();
    m_observers->add(m_history);
    m_observers->add(std::make_shared<RunNotifications>(m_notifier.get(), label, !m_remote,
                                                        ProgramPreferences::notificationSwitches()));
}

bool HeadlessRunner::loadDocument()
{
    const QString &path = m_options.documentPath;
    const QFileInfo info(path);
    if (!info.exists()) {
        m_output->notice(QStringLiteral("The settings document \"%1\" does not exist.").arg(path));
        return false;
    }
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) {
        m_output->error(
            QStringLiteral("The settings document \"%1\" cannot be read: %2.").arg(path, file.errorString()));
        return false;
    }
    // What a writer killed in the middle left behind holds the password; the next start removes it.
    removeLeftoverTemporaries(path);
    const DocumentReadResult read = readSettingsDocumentFile(path, ServerSettings::defaults());
    if (read.status != DocumentReadResult::Ok) {
        m_output->notice(
            QStringLiteral("This file is damaged: The file cannot be opened. (%1: %2)").arg(path, read.problem));
        return false;
    }
    m_document = read.settings;
    if (!read.versionCurrent)
        m_output->notice(QStringLiteral("Warning: This file was saved with an older YRL version. "
                                        "Missing settings will be set to current values."));
    if (read.unexpectedValues)
        m_output->notice(QStringLiteral("Warning: Some values of the document could not be used; those settings "
                                        "keep their default values."));
    if (netPortNumber(m_document.netPortLabel) == 0) {
        m_output->notice(
            QStringLiteral("%1: %2").arg(QLatin1String(kNetPortTitle), netPortMessage(m_document.netPortLabel)));
        return false;
    }
    if (isSampleRconPassword(m_document.setRconPass))
        m_output->notice(
            QStringLiteral("Warning: %1. %2").arg(QLatin1String(kSampleRconTitle), QLatin1String(kSampleRconMessage)));
    if (rconPasswordTooShort(m_document.setRconPass))
        m_output->notice(QStringLiteral("Warning: %1. %2")
                             .arg(QLatin1String(kRconTooShortTitle), QLatin1String(kRconTooShortMessage)));
    return true;
}

bool HeadlessRunner::prepareRemote()
{
    m_exitCode = kExitSetupProblem;
    m_remote = RemoteServer::fromText(m_options.connect);
    if (!m_remote) {
        m_output->error(QStringLiteral("\"%1\" is not a server address: give HOST:PORT, for example "
                                       "game.example.org:12203.")
                            .arg(m_options.connect));
        return false;
    }
    QFile file(m_options.rconPasswordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        m_output->error(QStringLiteral("Cannot read the rcon password file \"%1\": %2")
                            .arg(m_options.rconPasswordFile, file.errorString()));
        return false;
    }
    if (file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
        m_output->warning(QStringLiteral("Warning: others can read the rcon password file \"%1\"; chmod 0600 on "
                                         "it keeps the password yours.")
                              .arg(m_options.rconPasswordFile));
    m_rconPassword = QString::fromUtf8(file.readLine(4096)).remove(u'\n').remove(u'\r');
    if (!m_options.documentPath.isEmpty()) {
        if (!loadDocument())
            return false;
    } else {
        m_document = ServerSettings::defaults();
        m_document.banList.clear();
        m_document.enableServMess = false;
        m_document.leadMessEnabled = false;
    }
    prepareSettings();
    m_output->notice(QStringLiteral("Connecting to %1. The remote console is clear text over UDP: anyone on the "
                                    "path can read the password; use a VPN such as WireGuard where that matters.")
                         .arg(m_remote->label()));
    const RconProbeResult probe = probeRemoteServer(*m_remote, m_rconPassword);
    if (probe.outcome != RconProbeResult::Connected) {
        m_output->error(QStringLiteral("Cannot connect to %1: %2").arg(m_remote->label(), probe.message()));
        if (probe.outcome == RconProbeResult::NoAnswer || probe.outcome == RconProbeResult::NoRemoteConsole
            || probe.outcome == RconProbeResult::NothingListens)
            m_exitCode = kExitServerFailed;
        return false;
    }
    m_remoteMarked = probe.marked;
    // The session talks to the address that answered.
    m_remote->address = probe.address;
    m_output->notice(QStringLiteral("%1 answers: \"%2\" on %3 with %4 player(s).")
                         .arg(m_remote->label(), probe.hostName, probe.map)
                         .arg(probe.players));
    m_exitCode = kExitQuit;
    return true;
}

bool HeadlessRunner::checkGameFolder()
{
    m_gameFolder = m_options.gameFolder.isEmpty() ? ProgramPreferences::gameFolder() : m_options.gameFolder;
    const GameFolder folder(m_gameFolder);
    switch (folder.state()) {
    case GameFolder::State::Ready:
        return true;
    case GameFolder::State::ExecutableMissing:
        if (!m_options.gameFolder.isEmpty())
            m_output->error(QStringLiteral("Dedicated server executable missing: \"vozar_lnxded\" is not in the game "
                                           "folder given with --game-folder (%1).")
                                .arg(m_gameFolder));
        else
            m_output->error(QStringLiteral("%1 Dedicated server executable missing: The dedicated server executable "
                                           "\"vozar_lnxded\" is not in the selected game folder (%2).")
                                .arg(GameFolder::statusText(GameFolder::State::ExecutableMissing), m_gameFolder));
        break;
    case GameFolder::State::NotExecutable:
        m_output->error(QStringLiteral("%1 vozar_server is not executable: \"%2\" needs exactly the permission "
                                       "bits 0755 (chmod 0755 on it fixes this).")
                            .arg(GameFolder::statusText(GameFolder::State::NotExecutable), folder.executablePath()));
        break;
    }
    // Nothing of ours may be left behind in a folder we did not run in.
    m_gameFolder.clear();
    return false;
}

LiveAdmin::ZeroBotsQuestion HeadlessRunner::zeroBotsWarning()
{
    // Nobody can answer the window's question here: it is printed, and the run goes on like "Never mind".
    return [this](int bots, int max) {
        warnAboutBots(LiveAdmin::moreBotsMessage(bots, max));
        return false;
    };
}

void HeadlessRunner::warnAboutBots(const QString &message)
{
    m_output->warning(
        QStringLiteral("Warning: %1. %2 (%3)")
            .arg(QLatin1String(LiveAdmin::kMoreBotsTitle), message, QLatin1String(LiveAdmin::kNeverMindButton)));
}

void HeadlessRunner::onQuestion(const SessionQuestion &question)
{
    // Nobody is there to ask. A ban or a quit typed or signalled is the administrator's decision
    // already; a server full of bots is warned about and left as it was.
    if (question.kind == SessionQuestion::Kind::ZeroBots) {
        warnAboutBots(question.message);
        m_session->answer(question.id, false);
        return;
    }
    m_session->answer(question.id, true);
}

void HeadlessRunner::onStateChanged()
{
    // Each line only when it changed in the state, and only when it says something new: the main
    // window's line and the server window's status often say the same.
    const SessionState &state = m_session->state();
    const SessionState was = std::exchange(m_shownState, state);
    if (state.launchStatus != was.launchStatus && !state.launchStatus.isEmpty())
        noticeIfChanged(m_lastStatus, state.launchStatus, statusPriority(state.launchStatusKind));
    if (state.status != was.status && !state.status.isEmpty())
        noticeIfChanged(m_lastStatus, state.status, statusPriority(state.statusKind));
    if (!state.currentMap.isEmpty())
        noticeIfChanged(m_lastMap, QStringLiteral("Map: ") + state.currentMap);
    if (!state.playerCountText.isEmpty())
        noticeIfChanged(m_lastPlayerCount, QStringLiteral("Players: ") + state.playerCountText);
    if (state.phase == SessionPhase::Running) {
        const QString next = nextTaskLine(state.nextTask, state.nextTaskAt, state.nextTaskWaits);
        if (!next.isEmpty())
            noticeIfChanged(m_lastNextTask, next);
    }
}

void HeadlessRunner::noticeIfChanged(QString &last, const QString &text, HeadlessOutput::Priority priority)
{
    if (text == last)
        return;
    last = text;
    m_output->notice(text, priority);
}

void HeadlessRunner::prepareSettings()
{
    m_settings = m_document;
    m_productHost = ProgramPreferences::productHost();
    checkServMessNow(m_settings);
    LiveAdmin::checkBotsValue(m_settings.botsLabel, leadingInt(m_settings.maxPlayersLabel), zeroBotsWarning());
    // The server knows the passwords as the configuration file writes them.
    QStringList secrets;
    for (const SettingDescription &setting : settingDescriptions()) {
        if (setting.secret)
            secrets << quotedConfigValue(settingText(m_settings, setting));
    }
    // A remote server's password comes from its file, beside the document's own.
    if (!m_rconPassword.isEmpty())
        secrets << m_rconPassword;
    m_output->setSecrets(secrets);
}

void HeadlessRunner::beginLaunch()
{
    if (m_state == State::Finished)
        return;
    m_state = State::Launching;
    m_lastStatus.clear();
    m_lastMap.clear();
    m_lastPlayerCount.clear();
    m_lastNextTask.clear();
    m_shownState = SessionState();
    m_session->prepareRun(m_remote ? QString() : serverConsoleBanner(m_productHost));
    m_launchTimer.start(m_remote ? 0 : kLaunchPauseMs);
}

void HeadlessRunner::finishLaunch()
{
    if (m_state != State::Launching)
        return;
    if (m_remote) {
        LaunchParameters parameters;
        parameters.serverName = m_remote->label();
        parameters.remoteLabel = m_remote->label();
        parameters.servMessText = m_settings.servMessText;
        parameters.productHost = m_productHost;
        parameters.observer = m_observers;
        if (!m_session->connectRemote(std::make_shared<RconLink>(*m_remote, m_rconPassword, m_remoteMarked),
                                      parameters)) {
            m_output->notice(QStringLiteral("Cannot connect to %1.").arg(m_remote->label()));
            finish(kExitServerFailed);
            return;
        }
        m_state = State::Running;
        return;
    }
    // The run's own configuration file, locked for as long as the run lives; then the port, which a server
    // left behind by a killed run may still hold.
    LaunchParameters parameters = launchParameters(m_settings, m_gameFolder, m_productHost);
    QString error;
    std::unique_ptr<RunConfigFile> configFile = RunConfigFile::claim(m_gameFolder, parameters.netPort, &error);
    if (configFile) {
        for (const QString &name : configFile->removedLeftovers())
            m_output->notice(
                QStringLiteral("Removed main/%1, left behind by a run that did not end normally.").arg(name));
        error = UdpPort::launchProblem(parameters.netPort);
        if (error.isEmpty())
            configFile->write(serverConfigText(m_settings, m_productHost), &error);
    }
    if (!error.isEmpty()) {
        m_output->notice(QStringLiteral("Cannot launch the server: %1").arg(error));
        finish(kExitServerFailed);
        return;
    }
    m_output->notice(QStringLiteral("LAUNCHING"));

    parameters.configFile = std::move(configFile);
    parameters.observer = m_observers;
    if (!m_session->launch(parameters)) {
        m_output->notice(QStringLiteral("Cannot launch the server."));
        finish(kExitServerFailed);
        return;
    }
    m_state = State::Running;
}

void HeadlessRunner::onRunFinished()
{
    if (m_state != State::Running)
        return;
    m_output->flushConsole();
    const std::shared_ptr<ServerRun> run = m_session->run();

    const ServerRun::ScheduledEnd scheduled = run ? run->scheduledEnd() : ServerRun::ScheduledEnd::None;
    if (m_remote) {
        const bool left = run && run->weHaveToDisconnect();
        const bool quit = m_quitRequested || scheduled != ServerRun::ScheduledEnd::None;
        m_output->notice(left   ? QStringLiteral("Disconnected.")
                         : quit ? (m_quitRequested ? QStringLiteral("The server has quit.")
                                                   : QStringLiteral("The server has quit as scheduled."))
                                : QStringLiteral("The session has ended: the server stopped answering."),
                         left || quit ? HeadlessOutput::Priority::Info : HeadlessOutput::Priority::Error);
        finish(left || quit ? kExitQuit : kExitServerFailed);
        return;
    }
    if (m_quitRequested) {
        m_output->notice(QStringLiteral("The server has quit."));
        finish(kExitQuit);
        return;
    }
    if (scheduled == ServerRun::ScheduledEnd::Quit) {
        m_output->notice(QStringLiteral("The server has quit as scheduled."));
        finish(kExitQuit);
        return;
    }
    if (scheduled == ServerRun::ScheduledEnd::Restart) {
        // Planned: neither a crash for the restart guard nor a restart of one.
        m_output->notice(QStringLiteral("The server has quit for its scheduled restart; launching it again."));
        m_state = State::WaitingToRestart;
        m_restartTimer.start(0);
        return;
    }
    if (!m_session->state().serverSeenRunning) {
        m_output->error(QStringLiteral("The server could not be launched."));
        finish(kExitServerFailed);
        return;
    }
    if (!m_options.restartOnCrash) {
        m_output->error(QStringLiteral("The server ended unexpectedly."));
        finish(kExitServerFailed);
        return;
    }
    if (m_restartPolicy.unexpectedEnd(RestartPolicy::Clock::now()) == RestartPolicy::Decision::GiveUp) {
        const QString why = QStringLiteral("The server ended unexpectedly again less than %1 seconds after the last "
                                           "time; giving up.")
                                .arg(seconds(m_restartPolicy.window()));
        m_output->error(why);
        m_observers->eventHappened({QDateTime::currentMSecsSinceEpoch(), RunEventKind::RestartGaveUp, why});
        finish(kExitServerFailed);
        return;
    }
    m_observers->eventHappened({QDateTime::currentMSecsSinceEpoch(), RunEventKind::Restart, QString()});
    const int delay = int(m_restartPolicy.delay().count());
    m_output->warning(QStringLiteral("The server ended unexpectedly; restarting it in %1 seconds.")
                          .arg(QString::number(delay / 1000.0)));
    m_state = State::WaitingToRestart;
    m_restartTimer.start(delay);
}

bool HeadlessRunner::checkServiceLayout()
{
    if (!m_options.service)
        return true;
    if (::geteuid() == 0) {
        m_output->error(QStringLiteral("--service runs as the service's own user (yrlmoh), never as root."));
        return false;
    }
    const ServiceLayout layout = ServiceLayout::of(m_options.documentPath);
    const QStringList problems = layout.writableByThisUser();
    if (problems.isEmpty())
        return true;
    // systemd reads the environment file as root: a service that could change it could make root run
    // code of its choosing. Root's files only, readable to the service's group.
    m_output->error(
        QStringLiteral("The service could change its own configuration, so it does not run: %1. "
                       "The folder, the documents and the environment files must belong to root: "
                       "chown root:GROUP %2 %3; chmod 0750 %2; chmod 0640 %3; and for NAME.env "
                       "chown root:root and chmod 0644 (GROUP: the service's group, yrlmoh); then systemctl "
                       "daemon-reload.")
            .arg(problems.join(QStringLiteral("; ")), layout.folder, layout.document));
    return false;
}

void HeadlessRunner::prepareBans()
{
    m_knownBans = m_settings.banList;
    if (!m_options.service)
        return;
    m_banFile = BanFile::pathFor(m_options.documentPath);
    removeLeftoverTemporaries(m_banFile);
    const BanFile::ReadResult kept = BanFile::read(m_banFile);
    if (!kept.problem.isEmpty())
        m_output->warning(QStringLiteral("Warning: the service's ban file %1.").arg(kept.problem));
    m_serviceBans = kept.addresses;
    int dropped = 0;
    m_settings.banList = BanFile::merged(m_settings.banList, m_serviceBans, &dropped);
    m_knownBans = m_settings.banList + m_serviceBans;
    m_output->notice(QStringLiteral("Bans: %1 address(es) of the document and %2 of the service's ban file %3.")
                         .arg(m_document.banList.size())
                         .arg(m_serviceBans.size())
                         .arg(m_banFile));
    if (dropped > 0)
        m_output->warning(QStringLiteral("Warning: the ban list holds at most %1 addresses; %2 of the service's ban "
                                         "file are not enforced.")
                              .arg(BanList::kCapacity)
                              .arg(dropped));
}

void HeadlessRunner::keepNewBans(const QString &bannedListString)
{
    BanList now;
    now.setFromJoined(bannedListString);
    QStringList banned;
    for (const QString &address : now.addresses()) {
        if (!m_knownBans.contains(address) && !banned.contains(address))
            banned << address;
    }
    if (banned.isEmpty())
        return;
    m_knownBans += banned;
    // Enforced until this program ends, whatever happens to the files.
    m_runBans += banned;
    if (m_options.documentPath.isEmpty()) {
        m_output->notice(QStringLiteral("The ban of %1 was sent to the server; with no settings document given it "
                                        "is not kept.")
                             .arg(banned.join(u' ')));
        return;
    }
    // Written with any ban an earlier write could not keep.
    m_unkeptBans += banned;
    if (m_options.service ? writeBansIntoBanFile(m_unkeptBans) : writeBansIntoDocument(m_unkeptBans))
        m_unkeptBans.clear();
}

bool HeadlessRunner::writeBansIntoBanFile(const QStringList &banned)
{
    // Read again first: the file may have been edited by hand since (a ban lifted). A file that cannot be
    // read whole is not written over, so nothing in it is lost.
    const BanFile::ReadResult kept = BanFile::read(m_banFile);
    QString error = kept.problem;
    QStringList all = kept.addresses;
    for (const QString &address : banned) {
        if (!all.contains(address))
            all << address;
    }
    if (error.isEmpty() && !BanFile::write(m_banFile, all, &error))
        error = error.isEmpty() ? QStringLiteral("it could not be written") : error;
    if (!kept.problem.isEmpty() || !error.isEmpty()) {
        m_output->error(QStringLiteral("The ban of %1 could not be kept: %2. It holds until this program ends.")
                            .arg(banned.join(u' '), error));
        return false;
    }
    m_serviceBans = all;
    m_output->notice(QStringLiteral("The ban of %1 was saved to %2.").arg(banned.join(u' '), m_banFile));
    return true;
}

bool HeadlessRunner::writeBansIntoDocument(const QStringList &banned)
{
    // The document may have been edited while the server ran: the addresses go onto the list it holds
    // now, not onto the one it held at the start.
    ServerSettings document = m_document;
    const DocumentReadResult current = readSettingsDocumentFile(m_options.documentPath, m_document);
    if (current.status == DocumentReadResult::Ok && current.unexpectedValues) {
        // Written again, the document would lose what this version cannot read (a newer version's tasks):
        // it stays as it is, and the administrator learns which addresses to add.
        m_output->warning(QStringLiteral("The settings document \"%1\" holds values this version cannot use; it is "
                                         "left as it is, so they are not lost. Add this ban by hand: %2")
                              .arg(m_options.documentPath, banned.join(u' ')));
        return false;
    }
    if (current.status == DocumentReadResult::Ok)
        document = current.settings;
    else
        m_output->warning(QStringLiteral("Warning: the settings document cannot be read again (%1); the ban is "
                                         "added to the settings it held at the start.")
                              .arg(current.problem));
    for (const QString &address : banned) {
        if (!document.banList.contains(address))
            document.banList << address;
    }

    QString error;
    if (!writeSettingsDocument(m_options.documentPath, document, &error)) {
        m_output->error(QStringLiteral("The ban of %1 could not be saved to \"%2\": %3")
                            .arg(banned.join(u' '), m_options.documentPath, error));
        return false;
    }
    m_output->notice(
        QStringLiteral("The ban of %1 was saved to \"%2\".").arg(banned.join(u' '), m_options.documentPath));
    m_document = document;
    return true;
}

void HeadlessRunner::onInput(const QByteArray &chunk)
{
    m_inputBuffer += chunk;
    qsizetype start = 0;
    for (qsizetype end = m_inputBuffer.indexOf('\n'); end >= 0; end = m_inputBuffer.indexOf('\n', start)) {
        const QByteArray line = m_inputBuffer.mid(start, end - start);
        start = end + 1;
        handleInput(parseHeadlessInput(QString::fromLocal8Bit(line), commands()));
        if (m_state == State::Finished)
            return;
    }
    m_inputBuffer.remove(0, start);
    if (m_inputBuffer.size() > kMaxInputLine) {
        m_output->warning(QStringLiteral("An input line longer than %1 bytes was dropped.").arg(kMaxInputLine));
        m_inputBuffer.clear();
    }
}

void HeadlessRunner::onInputEnded()
{
    // A service has no input at all: that is no reason to stop. A last unended line still counts.
    if (!m_inputBuffer.isEmpty() && m_state != State::Finished)
        handleInput(parseHeadlessInput(QString::fromLocal8Bit(std::exchange(m_inputBuffer, {})), commands()));
}

HeadlessCommands HeadlessRunner::commands()
{
    using A = HeadlessArgument;
    static const HeadlessCommand table[] = {
        // name, argument, needs a running server, "!help" line, handler
        {"!players", A::None, true, "the player table of the last status answer", &HeadlessRunner::showPlayers},
        {"!kick", A::Row, true, "kick the player in row N of the table", &HeadlessRunner::kickPlayer},
        {"!ban", A::Row, true, "ban the address of the player in row N", &HeadlessRunner::banPlayer},
        {"!map", A::MapName, true, "change the map (for example dm/mohdm1)", &HeadlessRunner::changeMap},
        {"!bots", A::Count, true, "set the number of bots", &HeadlessRunner::changeBots},
        {"!schedule", A::None, false, "the coming runs of the schedule, in this host's local time",
         &HeadlessRunner::showSchedule},
        {"!quit", A::None, false,
         "quit the server and this program; with --connect: disconnect and\n"
         "leave the server running (/quit makes it quit)",
         &HeadlessRunner::quitCommand},
        // The help lists the others, not itself.
        {"!help", A::None, false, "", &HeadlessRunner::showHelp},
    };
    return table;
}

void HeadlessRunner::handleInput(const HeadlessInput &input)
{
    switch (input.kind) {
    case HeadlessInput::Kind::Empty:
        return;
    case HeadlessInput::Kind::Invalid:
        m_output->reply(input.text + QStringLiteral(" Type !help for the commands.\n"));
        return;
    case HeadlessInput::Kind::ServerLine:
    case HeadlessInput::Kind::Command:
        break;
    }
    const bool needsServer = input.kind == HeadlessInput::Kind::ServerLine || input.command->needsServer;
    if (needsServer && (m_state != State::Running || !m_session->gameIsRunning())) {
        m_output->reply(QStringLiteral("The server is not running; nothing was sent.\n"));
        return;
    }
    if (input.kind == HeadlessInput::Kind::Command) {
        (this->*input.command->handler)(input);
        return;
    }
    // "/quit" ends the run as the administrator's decision: no restart follows.
    if (input.isServerQuit())
        m_quitRequested = true;
    m_session->command(input.text);
}

void HeadlessRunner::showPlayers(const HeadlessInput &)
{
    if (m_session->state().playerCountText.isEmpty())
        m_output->reply(QStringLiteral("No status answer yet: the first status poll comes %1 seconds after the "
                                       "start.\n")
                            .arg(Supervisor::kPollSeconds));
    else
        m_output->reply(playerTableText(m_session->state().players));
}

void HeadlessRunner::kickPlayer(const HeadlessInput &input)
{
    const AdminOutcome outcome = m_session->kick(input.row);
    if (outcome == AdminOutcome::Refused)
        m_output->reply(QStringLiteral("The player in row %1 has no usable client number.\n").arg(input.row + 1));
    else
        reportAdminOutcome(outcome, input);
}

void HeadlessRunner::banPlayer(const HeadlessInput &input)
{
    const AdminOutcome outcome = m_session->ban(input.row);
    if (outcome == AdminOutcome::Ignored)
        m_output->reply(
            QStringLiteral("The player in row %1 has no usable address and cannot be banned.\n").arg(input.row + 1));
    else
        reportAdminOutcome(outcome, input);
}

void HeadlessRunner::changeMap(const HeadlessInput &input)
{
    const AdminOutcome outcome = m_session->changeMap(input.text);
    if (outcome == AdminOutcome::Refused)
        m_output->reply(QStringLiteral("\"%1\" is not a usable map name; nothing was sent.\n").arg(input.text));
    else
        reportAdminOutcome(outcome, input);
}

void HeadlessRunner::changeBots(const HeadlessInput &input)
{
    const AdminOutcome outcome = m_session->changeBots(input.text, leadingInt(m_settings.maxPlayersLabel));
    if (outcome == AdminOutcome::Refused)
        m_output->reply(QStringLiteral("The number of bots must be digits only; nothing was sent.\n"));
    else
        reportAdminOutcome(outcome, input);
}

void HeadlessRunner::quitCommand(const HeadlessInput &)
{
    quitServer();
}

void HeadlessRunner::showSchedule(const HeadlessInput &)
{
    constexpr int kComingRuns = 10;
    const RunOptions options = runOptions(m_settings);
    m_output->reply(comingTasksText(options.schedule, QDateTime::currentDateTimeUtc(), QTimeZone::systemTimeZone(),
                                    m_remote.has_value(), kComingRuns));
}

void HeadlessRunner::showHelp(const HeadlessInput &)
{
    m_output->reply(headlessInputHelp(commands()));
}

void HeadlessRunner::reportAdminOutcome(AdminOutcome outcome, const HeadlessInput &input)
{
    const QString rowText = QString::number(input.row + 1);
    if (outcome == AdminOutcome::NoEntry)
        m_output->reply(QStringLiteral("There is no player in row %1; type !players for the table.\n").arg(rowText));
    else if (outcome == AdminOutcome::NoServer)
        m_output->reply(QStringLiteral("The server is not running; nothing was sent.\n"));
    else if (outcome == AdminOutcome::AlreadyKicked)
        m_output->reply(QStringLiteral("The player in row %1 was already kicked; nothing was sent.\n").arg(rowText));
}

void HeadlessRunner::onTerminationSignal(int signalNumber)
{
    if (m_signalled && m_state == State::Running) {
        // Asked twice: the server is not waited for any longer; the Supervisor ends it as the program leaves.
        m_output->notice(QStringLiteral("Signal %1 again: ending the server at once.").arg(signalNumber));
        finish(kExitQuit);
        return;
    }
    m_signalled = true;
    m_output->notice(QStringLiteral("Signal %1: quitting the server.").arg(signalNumber));
    quitServer();
}

void HeadlessRunner::reloadDocument()
{
    if (m_state == State::Finished)
        return;
    const QString &path = m_options.documentPath;
    if (path.isEmpty()) {
        m_output->notice(QStringLiteral("Signal %1: there is no settings document to reload.").arg(SIGHUP));
        return;
    }
    m_output->notice(QStringLiteral("Signal %1: reloading the settings document \"%2\".").arg(SIGHUP).arg(path));
    const ServerSettings before = m_document;
    const QString botsOfTheRun = m_settings.botsLabel;
    const QStringList secretsBefore = m_output->secrets();
    // The start's checks, reader, rules and warnings; what they reject leaves the run as it was.
    if (!checkServiceLayout() || !loadDocument()) {
        m_document = before;
        m_output->error(QStringLiteral("The settings document \"%1\" was not reloaded; the run goes on with the "
                                       "settings it had.")
                            .arg(path));
        return;
    }
    prepareSettings();
    // The server still knows its old passwords until its next launch.
    m_output->setSecrets(m_output->secrets() + secretsBefore);
    // A restart keeps the number of bots set during the run, unless the document has a new one.
    if (m_document.botsLabel == before.botsLabel)
        m_settings.botsLabel = botsOfTheRun;

    RunOptions options = runOptions(m_settings);
    options.servMessText = m_settings.servMessText;
    m_session->setOptions(options);
    applyReloadedBans(m_document);
    m_output->notice(
        reloadSummary(path, reloadChanges(before, m_document), m_state == State::Running, m_remote.has_value()));
}

void HeadlessRunner::applyReloadedBans(const ServerSettings &document)
{
    if (m_options.service) {
        // The service's own file may have changed too (an address added or lifted by hand).
        const BanFile::ReadResult kept = BanFile::read(m_banFile);
        if (kept.problem.isEmpty())
            m_serviceBans = kept.addresses;
        else
            m_output->warning(QStringLiteral("Warning: the service's ban file %1; the addresses it held before "
                                             "stay banned.")
                                  .arg(kept.problem));
    }
    // The bans of this program's runs hold until it ends, whatever the files say now.
    int dropped = 0;
    m_settings.banList = BanFile::merged(document.banList, m_serviceBans + m_runBans, &dropped);
    m_knownBans = document.banList + m_serviceBans + m_runBans;
    m_session->setBannedListString(BanList(m_settings.banList).joined());
    if (dropped > 0)
        m_output->warning(QStringLiteral("Warning: the ban list holds at most %1 addresses; %2 are not enforced.")
                              .arg(BanList::kCapacity)
                              .arg(dropped));
}

void HeadlessRunner::quitServer()
{
    if (m_state == State::Finished)
        return;
    if (m_state != State::Running) {
        // Between runs there is no server to ask.
        m_quitRequested = true;
        finish(kExitQuit);
        return;
    }
    if (m_remote) {
        // A server elsewhere is left running: !quit and the stop signals end the session only.
        m_session->disconnectRemote();
        return;
    }
    if (m_quitRequested && m_session->run() && m_session->run()->weHaveToQuit()) {
        m_output->reply(QStringLiteral("The server is already quitting.\n"));
        return;
    }
    m_quitRequested = true;
    m_session->requestQuit();
}

void HeadlessRunner::finish(int exitCode)
{
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    m_launchTimer.stop();
    m_restartTimer.stop();
    m_output->flushConsole();
    m_exitCode = exitCode;
    // Queued: the caller may still be inside start() or an input handler.
    QMetaObject::invokeMethod(
        this,
        [this, exitCode] {
            // A last notification (a restart given up) is still on its way to the desktop.
            if (m_notifier)
                m_notifier->settle(kNotificationSettleMs);
            emit finished(exitCode);
        },
        Qt::QueuedConnection);
}

} // namespace yrl
