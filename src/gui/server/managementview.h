#pragma once

#include "run/liveadmin.h"
#include "run/sessionstate.h"

#include <QObject>

#include <functional>

namespace yrl {
class Session;
struct SessionQuestion;
} // namespace yrl
class ManagementWindow;
class PlayerTableModel;

// One session shown in one management window: the header, the console, the player table, and the
// window's own controls turned into the session's requests (kick, ban, map, bots, console line).
// Each administered server has its own; the quit and disconnect buttons and the window's close are
// left to the owner, which knows what ending the run means for its server.
class ManagementView : public QObject
{
    Q_OBJECT
public:
    ManagementView(ManagementWindow *window, QObject *parent = nullptr);

    ManagementWindow *window() const { return m_window; }
    void setSession(yrl::Session *session);
    yrl::Session *session() const { return m_session; }
    // The server's player maximum, for the bot question; read when the bots change.
    void setMaxPlayers(std::function<int()> maxPlayers) { m_maxPlayers = std::move(maxPlayers); }

    // The session's state, as far as this window shows it; only what changed is touched.
    void showState(const yrl::SessionState &now);
    // A note of the program's own in the status line, until the session's status changes.
    void showNote(const QString &text);
    void showPlayers(const QList<yrl::PlayerEntry> &players);
    // The console follows the end unless the administrator has scrolled back to read.
    void consoleChanged(const QString &text, bool replaceAll);
    // A new run: the map selector offers `maps`, and the controls a disconnect turned off are on again.
    void prepareControls(const QStringList &maps);
    // The fixed-pitch console font, looked up on first use; then the window comes to the front.
    void present();

    // The row the kick and ban act on: -1 unless exactly one row is selected.
    int selectedPlayerRow() const;
    // Asks the session's question over this window (or `parent`), and passes the answer on.
    void answerQuestion(const yrl::SessionQuestion &question, QWidget *parent = nullptr);

public slots:
    void kickPlayer();
    void banPlayer();
    void changeMapButtonControl();
    void changeMap();
    void changeBotsAmount();
    void sendCommand();
    void focusCommand();

signals:
    // A map was chosen in the selector, or the choice went back to "select a map...".
    void mapChosenChanged(bool chosen);

private:
    ManagementWindow *m_window;
    yrl::Session *m_session = nullptr;
    PlayerTableModel *m_playerModel;
    std::function<int()> m_maxPlayers;
    // What the window shows now, as far as it comes from the session.
    yrl::SessionState m_shown;
    // The selected player was gone from the last poll's list: Kick and Ban beep instead of acting.
    bool m_selectedPlayerLeft = false;
};
