#pragma once

#include <QString>

namespace yrl {

enum class StatusColour { Black, Red, Blue };

// The options the supervision loop reads at every tick.
struct RunOptions {
    bool servMessEnabled = false;
    bool leadMessEnabled = false;
    bool autoKickEnabled = false; // integer value of enableAutoKick is 1
    int servMessTime = 4;         // minutes between cycles of server messages
    int servMessWait = 8;         // seconds between the lines of one cycle
    bool signOnEnabled = false;   // showInYRLServerList and isOnlineServer both on
};

// Everything the run engine asks of the outside: the windows in the GUI, plain output in a headless
// runner. Threading: calls come from the supervision thread and from the thread that called into the
// engine (the main thread). A GUI runs each call on the main thread, directly when already there and
// otherwise blocking until it is done (Qt::BlockingQueuedConnection), so calls keep their order.
// The engine never holds a lock of its own while it calls the host.
class RunHost
{
public:
    virtual ~RunHost() = default;

    // Read at every tick and after every poll.
    virtual RunOptions options() = 0;
    // The one-string form of the ban list (addresses joined by single blanks), read before auto-kick.
    virtual QString bannedListString() = 0;

    // The launch area of the main window.
    virtual void setStatusMessage(const QString &text) = 0;
    virtual void stopSpinner() = 0;
    // Applies the idle column of the run-state table, launchButton to checkUpdateMenuItem.
    virtual void applyIdleState() = 0;

    // The management window.
    virtual void setManServerName(const QString &name) = 0;
    virtual void setManServerStatus(const QString &text, StatusColour colour) = 0;
    virtual void setManSpinner(bool turning) = 0;
    virtual void setManQuitButtonEnabled(bool enabled) = 0;
    virtual void setCurrentServMess(const QString &text) = 0;
    virtual void setCurrentMap(const QString &map) = 0;
    virtual void setPlayerCountText(const QString &text) = 0; // noOfPlayers
    virtual void reloadPlayerTable() = 0;
    virtual void showManagementWindow() = 0;
    virtual void hideManagementWindow() = 0;

    // The console view follows the console log: either the whole text is replaced by `text`, or
    // `text` is appended at the end. Either way the view scrolls to its end.
    virtual void consoleChanged(const QString &text, bool replaceAll) = 0;

    // The quit question, asked only when players are connected: beep, then "There are players
    // connected" / "Are you sure you want to kill the server?". True when the answer is "OK".
    virtual bool confirmQuitWithPlayers() = 0;

    // Bans happened during the run: a host that keeps the list apart from bannedListString takes them in.
    virtual void reloadBanList() = 0;
    // The player-count badge of the application icon.
    virtual void updateApplicationBadge(int count) = 0;

    // Announcing the server to the online server list, and withdrawing it. They do nothing so far.
    virtual void yrlServerSignOn() {}
    virtual void yrlServerSignOff() {}
};

} // namespace yrl
