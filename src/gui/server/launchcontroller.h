#pragma once

#include "aids/dialogs.h"
#include "app/outlets.h"
#include "run/rconlink.h"
#include "program/programpreferences.h"
#include "run/sessionstate.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace yrl {
class DesktopNotifier;
class HistoryWriter;
class RunNotifications;
class RunConfigFile;
class RunObserver;
class RunClock;
class ServerRun;
class Session;
struct SessionQuestion;
} // namespace yrl
class ManagementView;
struct ServerSettings;
class QProgressDialog;

// Launches, watches and administers the dedicated server. The run itself (process, console channel,
// supervision thread, the requests' lines) is the core's Session; this controller is a view of it: it
// shows the session's state in the windows as the session tells it, turns the administrator's actions
// into the session's requests, and asks the session's questions. It never waits for a server.
class LaunchController : public QObject
{
    Q_OBJECT
public:
    explicit LaunchController(QObject *parent = nullptr);
    ~LaunchController() override;
    void setOutlets(const Outlets &outlets);
    void awakeFromNib();

    void launchGameInit();

    // Claims the run's own main/yrlmoh-PORT.cfg, checks that the port is free and writes the file from
    // the window. On failure beeps, shows the alert and returns null (nothing of the run is left behind).
    std::shared_ptr<yrl::RunConfigFile> writeServerConfigFile();
    void checkBotsValue();

    void applyRunningState();
    void showManagementWindowNow();
    void hideManagementWindowNow();

    // A run, or the end of one, is under way.
    bool runInProgress() const;
    // The current run is a session with a server elsewhere.
    bool isRemoteSession() const { return m_remote.has_value(); }
    // Quits the server the way the quit action does, without its question; `then` runs once the end
    // of the run is over (at once when no server runs).
    void quitServerThenDo(std::function<void()> then);
    // Ends the server process at once (a second termination signal).
    void endServerNow();
    // Closing a window while a server runs: "Cancel" (the default) keeps it running. True to stop it.
    bool confirmStopServer(QWidget *parent);

    yrl::Session *session() const { return m_session.get(); }
    // Tests and benchmarks: the runs from now on keep time by `clock` (a fresh session; none may run).
    void setRunClock(std::shared_ptr<yrl::RunClock> clock);
    std::shared_ptr<yrl::ServerRun> currentRun() const;
    // The document's settings changed: a run reads its options and ban list from them.
    void settingsChanged(const ServerSettings &settings);

    // --- Live administration (admin/launchcontroller_admin.cpp) ---
    // The row of playerTable the kick and ban act on: -1 unless exactly one row is selected.
    int selectedPlayerRow() const;

    // A note of the program's own in the server window's status line, until the session's status changes.
    void showNote(const QString &text);
    // The console view follows the session's console log; it scrolls to the end unless the
    // administrator has scrolled back to read.
    void consoleChanged(const QString &text, bool replaceAll);

public slots:
    void launchGame();
    // Server > Connect to a Server...: administers a server elsewhere over its remote console.
    void connectToServer();
    // Ends a remote session; the server keeps running.
    void disconnectFromServer();

public:
    // The document was saved under `path`: the player history of a run it had before it was saved
    // goes with it. documentReplaced: New or Open put another document in the window.
    void documentSaved(const QString &path, const QString &previousPath = QString());
    void documentReplaced();

private:
    // One try of Connect to a Server: the dialog, then the first contact on a worker thread while the
    // window goes on. A failure brings the dialog back with what was typed.
    void tryToConnect();

public slots:
    void rconCommand();
    void quitGame();

    // --- Slots: live administration ---
    void manKickPlayer();
    void manBanPlayer();
    void changeMapButtonControl();
    void changeMap();
    void changeBotsAmount();
    // The talk menu item: puts the cursor into the console field.
    void focusRconCommand();

    // "host:port" of the current remote session; empty for a server of ours.
    QString remoteLabel() const { return m_remote ? m_remote->label() : QString(); }

signals:
    void runEnded();
    // The windows show a new state of the session.
    void stateShown();
    // The notification switches of the preferences changed.
    void notificationSwitchesChanged(const yrl::NotificationSwitches &switches);

private:
    // Makes a session with `clock` (null: real time) and listens to it.
    void bindSession(std::shared_ptr<yrl::RunClock> clock);
    // The session's state, shown: every widget the run changes is set here, from the state alone.
    void showState();
    void showPlayers(const QList<yrl::PlayerEntry> &players);
    void applyIdleState();
    void answerQuestion(const yrl::SessionQuestion &question);
    // The steps of a launch, each begun when the one before is over; waits are timers, not loops.
    void launchAfterMaps();
    void launchAfterBots(const QString &bots, bool zeroed);
    void launchAfterPause();
    // Ends a launch's wait early: the launch stops before the server is started.
    void cancelLaunchWait();
    // The remote session's first contact is over (or was cancelled): connects, or says why not.
    void connectAfterProbe(const yrl::RemoteServer &server, const QString &password,
                           const std::optional<yrl::RconProbeResult> &probe);
    void onRunFinished();
    void onManagementWindowClose();
    // Undoes the launch's changes when it stops before the server was started.
    void abandonLaunch();
    // Fills the management window's map and bot controls for a new run.
    void prepareManagementControls();
    // The remote session's first contact, on a worker thread; its answer comes back to connectAfterProbe.
    void probe(const yrl::RemoteServer &server, const QString &password);
    // Each concern connects its own controls.
    void connectAdminActions();
    // The player history and the notifications of the run about to begin. An empty `historyKey`: this
    // server keeps no history, and `whyNoHistory` says why.
    // Save As of a document with a history: asks whether the history goes with the new name.
    void offerHistoryToNewName(const QString &path, const QString &previousPath);
    std::shared_ptr<yrl::RunObserver> prepareWatching(const QString &historyKey, const QString &whyNoHistory,
                                                      const QString &label, bool startsEmpty);
    // The notification switches of the preferences panel.
    void connectNotificationPrefs();

    enum class Wait {
        None,
        Maps,
        Pause,
        FirstContact
    };

    Outlets o;
    std::unique_ptr<yrl::Session> m_session;
    // The state as the windows show it now.
    yrl::SessionState m_shown;
    // The management window's half of the run's display and its controls.
    ManagementView *m_view = nullptr;
    bool m_launching = false;
    // What the launch or the connection waits for, and the timer of that wait.
    Wait m_wait = Wait::None;
    QTimer m_waitTimer;
    // Each first contact has a number; an answer to one given up on is ignored.
    quint64 m_probe = 0;
    std::shared_ptr<std::atomic<bool>> m_probeCancel;
    // Lives as long as this controller, for the workers' answers to check.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QProgressDialog *m_probeProgress = nullptr;
    // What Connect to a Server proposes next: the last session's host and port, or what was typed.
    RemoteServerRequest m_proposal;
    // The server of the current run is elsewhere, administered over its remote console.
    std::optional<yrl::RemoteServer> m_remote;
    bool m_quitRequested = false;
    // The launch under way was started by the schedule's restart: it asks nobody anything.
    bool m_unattended = false;
    // The document the run was launched from: a scheduled restart launches only that one again.
    QString m_runDocument;
    QList<std::function<void()>> m_afterRun;
    // Lives as long as this controller: runs that are ending may still report to it.
    std::unique_ptr<yrl::DesktopNotifier> m_notifier;
    // The history writer of the newest run; kept after the run so its last lines get written.
    std::shared_ptr<yrl::HistoryWriter> m_history;
    // The history key of the last run of an unsaved document, until the document is saved or replaced.
    QString m_unsavedHistoryKey;
    // The notifications of the newest run, so the preferences' switches reach a run under way.
    std::shared_ptr<yrl::RunNotifications> m_notifications;
};
