#pragma once

#include "app/outlets.h"
#include "run/rconlink.h"
#include "run/runhost.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace yrl {
class DesktopNotifier;
class HistoryWriter;
class RunNotifications;
class RunObserver;
class Supervisor;
class ServerRun;
}
class PlayerTableModel;
struct RemoteServerRequest;

// Launches, watches and administers the dedicated server. The run itself (process, console channel,
// supervision thread) is the core's Supervisor; this controller shows it in the windows and answers
// its questions, always on the main thread.
class LaunchController : public QObject, public yrl::RunHost
{
    Q_OBJECT
public:
    explicit LaunchController(QObject *parent = nullptr);
    ~LaunchController() override;
    void setOutlets(const Outlets &outlets);
    void awakeFromNib();

    void launchGameInit();

    // Builds main/yrlmoh.cfg from the window and writes it; on failure beeps and shows the alert.
    bool writeServerConfigFile();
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

    yrl::Supervisor *supervisor() const { return m_supervisor.get(); }
    std::shared_ptr<yrl::ServerRun> currentRun() const;

    // --- Live administration (admin/launchcontroller_admin.cpp) ---
    // The row of playerTable the kick and ban act on: -1 unless exactly one row is selected.
    int selectedPlayerRow() const;
    // The "More bots than players" question, asked over `parent` with its beep: true for "Zero bots".
    std::function<bool(int bots, int maxPlayers)> zeroBotsQuestion(QWidget *parent) const;

    // yrl::RunHost: called by the engine from any thread, carried out on the main thread.
    yrl::RunOptions options() override;
    QString bannedListString() override;
    void setStatusMessage(const QString &text) override;
    void stopSpinner() override;
    void applyIdleState() override;
    void setManServerName(const QString &name) override;
    void setManServerStatus(const QString &text, yrl::StatusColour colour) override;
    void setManSpinner(bool turning) override;
    void setManQuitButtonEnabled(bool enabled) override;
    void setCurrentServMess(const QString &text) override;
    void setCurrentMap(const QString &map) override;
    void setPlayerCountText(const QString &text) override;
    void reloadPlayerTable() override;
    void showManagementWindow() override;
    void hideManagementWindow() override;
    void consoleChanged(const QString &text, bool replaceAll) override;
    bool confirmQuitWithPlayers() override;
    void reloadBanList() override;
    void updateApplicationBadge(int count) override;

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
    // One try of Connect to a Server: the dialog, then the first contact. True when done (connected,
    // cancelled, or the program quits); false after a failure, with `proposal` holding what was typed.
    bool tryToConnect(RemoteServerRequest &proposal);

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

signals:
    void runEnded();

private:
    void onMainThread(const std::function<void()> &work);
    void onRunFinished();
    void onManagementWindowClose();
    // Undoes the launch's changes when it stops before the server was started.
    void abandonLaunch();
    // Fills the management window's map and bot controls for a new run.
    void prepareManagementControls();
    // The remote session's first contact, on a worker thread while the window keeps painting.
    std::optional<yrl::RconProbeResult> probeWhileWaiting(const yrl::RemoteServer &server, const QString &password);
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

    Outlets o;
    std::unique_ptr<yrl::Supervisor> m_supervisor;
    PlayerTableModel *m_playerModel = nullptr;
    bool m_launching = false;
    // The server of the current run is elsewhere, administered over its remote console.
    std::optional<yrl::RemoteServer> m_remote;
    bool m_quitRequested = false;
    // The selected player was gone from the last poll's list: Kick and Ban beep instead of acting.
    bool m_selectedPlayerLeft = false;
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
