#pragma once

#include "program/programpreferences.h"
#include "run/rconlink.h"
#include "run/sessionstate.h"

#include <QObject>
#include <QPoint>

#include <atomic>
#include <memory>
#include <optional>

namespace yrl {
class RunClock;
class RunObserver;
class Session;
struct SessionQuestion;
} // namespace yrl
class ManagementView;
class ManagementWindow;

// A server of the Servers window administered over its remote console: its own session and its own
// management window, beside any number of others. Ending the session (disconnect, closing the window,
// the program leaving) leaves the server running; only Quit Server, answered, stops it.
class AdministeredServer : public QObject
{
    Q_OBJECT
public:
    struct Setup {
        QStringList maps;                           // what the map selector offers
        yrl::RunOptions options;                    // auto-kick and the like
        QString bannedListString;                   // the addresses auto-kick acts on
        std::shared_ptr<yrl::RunObserver> observer; // the history and the notifications; may be null
        int maxPlayers = 0;                         // as the server's public status last said
        std::shared_ptr<yrl::RunClock> clock;       // null: real time (tests run faster)
    };

    AdministeredServer(const yrl::KeptServer &server, QObject *parent = nullptr);
    // A session still open is ended; the server keeps running.
    ~AdministeredServer() override;

    const yrl::KeptServer &server() const { return m_server; }
    QString key() const { return m_server.label(); }
    // Null until the first contact succeeded.
    yrl::Session *session() const { return m_session.get(); }
    ManagementWindow *window() const { return m_window; }
    // The first contact is under way, or the session runs or is ending.
    bool isActive() const;

    // The first contact on a worker thread, then the session: connected() or failed(message).
    void connectWith(const QString &password, const Setup &setup);
    // Ends the session (or the first contact); the server keeps running. ended() follows.
    void disconnectFromServer();
    // Shows the management window in front.
    void present();
    void setMaxPlayers(int maxPlayers) { m_setup.maxPlayers = maxPlayers; }
    // Where the management window first appears; the window manager chooses without one.
    void setPlacement(const QPoint &topLeft) { m_placement = topLeft; }
    void setBannedListString(const QString &text);
    void setOptions(const yrl::RunOptions &options);

signals:
    void connected();
    void failed(const QString &message);
    void stateChanged(const yrl::SessionState &state);
    // A ban in this session changed the ban list.
    void banListChanged(const QString &bannedListString);
    // The session is over (or the first contact gave up); this object may be deleted.
    void ended();

private:
    void startSession(const QString &password, const yrl::RconProbeResult &probe);
    void quitServer();

    yrl::KeptServer m_server;
    Setup m_setup;
    std::unique_ptr<yrl::Session> m_session;
    ManagementWindow *m_window = nullptr;
    ManagementView *m_view = nullptr;
    std::shared_ptr<std::atomic<bool>> m_probeCancel;
    // Lives as long as this object, for the first contact's answer to check.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_probing = false;
    std::optional<QPoint> m_placement;
};
