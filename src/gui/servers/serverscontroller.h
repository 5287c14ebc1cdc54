#pragma once

#include "app/outlets.h"
#include "program/programpreferences.h"
#include "run/sessionstate.h"
#include "serverrow.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QPointer>

#include <memory>
#include <thread>

namespace yrl {
class DesktopNotifier;
class HistoryWriter;
class PasswordStore;
class RunClock;
class RunNotifications;
class RunObserver;
class StatusWatch;
struct WatchReport;
struct PasswordLookup;
} // namespace yrl
class AdministeredServer;
class ServersWindow;
class ServerTableModel;
class QMainWindow;

// The Servers window: every server the administrator looks after, in one list kept with the
// preferences. A server of the list is watched (its public status every 30 s, which feeds the player
// history and the notifications) or administered (a remote-console session with its own management
// window, as many at once as wanted). The run of the open document has a row of its own while it lasts.
// Passwords live in the desktop's secret store; without one they are asked for at each connection.
class ServersController : public QObject
{
    Q_OBJECT
public:
    explicit ServersController(QObject *parent = nullptr);
    ~ServersController() override;
    void setOutlets(const Outlets &outlets);

    ServersWindow *window() const { return m_window; }
    ServerTableModel *model() const { return m_model; }
    // The administered server of `key`, if a session (or its first contact) was opened.
    AdministeredServer *administered(const QString &key) const { return m_administered.value(key); }
    // Where services of this host keep their documents (/etc/yrlmoh); tests point it elsewhere.
    void setServiceFolder(const QString &folder) { m_serviceFolder = folder; }
    // The watch engine's pace, for tests; call before the window is first shown.
    void setWatchTiming(int intervalMs, int answerTimeoutMs);
    // The sessions opened from now on keep time by `clock` (tests).
    void setRunClock(std::shared_ptr<yrl::RunClock> clock) { m_clock = std::move(clock); }
    // Rows selected in the window, as keys.
    QStringList selectedKeys() const;
    void select(const QStringList &keys);
    // Whether a session is open or still ending.
    bool hasSessions() const;
    // Ends every session, then runs `then`; the window goes on meanwhile and the servers keep running.
    void endSessionsThenDo(std::function<void()> then);
    // Ends every session at once, whatever is still under way. For the program leaving.
    void endSessions();
    // The open document's ban list and options changed: every session acts on them from now on.
    void settingsChanged(const yrl::RunOptions &options, const QString &bannedListString);

public slots:
    // Server > Servers: shows the window (the list is read and watched on first use).
    void showServers();
    void addServer();
    void removeServers();
    void connectServers();
    void disconnectServers();
    void openManagement();
    void messageServers();
    void showHistory();
    // Adds the services of this host (their documents in the service folder) by their ports on 127.0.0.1.
    void addLocalServices();

private:
    void ensureStarted();
    // The readable service documents of the service folder that the list lacks, added; `known` and
    // `closed` collect the names already listed and those whose documents cannot be read.
    QStringList addServicesOfThisHost(QStringList &known, QStringList &closed);
    void addRow(const yrl::KeptServer &server);
    // The row of a server of the list before its first answer.
    static ServerRow rowOf(const yrl::KeptServer &server);
    void watch(const yrl::KeptServer &server, bool feedHistory);
    void saveList();
    const yrl::KeptServer *kept(const QString &key) const;
    void report(const yrl::WatchReport &report);
    // The password of `server`, from the secret store or asked for; `then` runs with it, or not at all.
    void withPassword(const yrl::KeptServer &server, std::function<void(const QString &)> then);
    void askPasswordThen(const yrl::KeptServer &server, const QString &why, std::function<void(const QString &)> then);
    void connectWith(const yrl::KeptServer &server, const QString &password);
    void sessionEnded(const QString &key);
    // Ends a session taken off the list, and deletes it once it has ended.
    void retire(AdministeredServer *administered);
    // Where a new management window goes on the screen.
    void placeWindow(AdministeredServer *administered);
    void showSessionState(const QString &key, const yrl::SessionState &state);
    // The row of this program's run, from the launch controller's session.
    void showRunHere();
    // The 24-hour curves of `keys` from the history, read off the window's thread.
    void loadCurves(const QStringList &keys);
    // The history (through the one writer) and the notifications of a server of the list.
    std::shared_ptr<yrl::RunObserver> observerFor(const yrl::KeptServer &server);
    void note(const QString &text);

    Outlets o;
    ServersWindow *m_window = nullptr;
    ServerTableModel *m_model = nullptr;
    std::unique_ptr<yrl::StatusWatch> m_watch;
    std::unique_ptr<yrl::PasswordStore> m_passwords;
    std::unique_ptr<yrl::DesktopNotifier> m_notifier;
    std::shared_ptr<yrl::HistoryWriter> m_history;
    QList<yrl::KeptServer> m_servers;
    QHash<QString, AdministeredServer *> m_administered;
    // Sessions taken off the list that are still ending, and what waits for them.
    QList<AdministeredServer *> m_retiring;
    QList<std::function<void()>> m_afterSessions;
    // Servers whose password is being fetched or asked for: a second Connect waits for that one.
    QSet<QString> m_fetchingPassword;
    // The server of the list that the open document's remote session administers, if any.
    QString m_administeredByRun;
    // The players of this program's run as last shown in its row.
    QList<yrl::PlayerEntry> m_herePlayers;
    // Management windows placed so far, for the next one's place.
    int m_placed = 0;
    QHash<QString, std::shared_ptr<yrl::RunNotifications>> m_notifications;
    QHash<QString, QPointer<QMainWindow>> m_historyWindows;
    QString m_serviceFolder = QStringLiteral("/etc/yrlmoh");
    int m_intervalMs = 30000;
    int m_answerTimeoutMs = 3000;
    bool m_started = false;
    std::shared_ptr<yrl::RunClock> m_clock;
    // The reader of the curves from the history, and the servers whose curves wait for the next one.
    std::thread m_curveReader;
    QStringList m_curvesWanted;
    // Lives as long as this controller, for the history readers' answers to check.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
