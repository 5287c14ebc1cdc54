#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace yrl {

// Which desktop notifications the administrator wants; each is on unless switched off, but for the
// scheduled restarts, which are no news unless asked for.
struct NotificationSwitches {
    bool serverEnded = true;       // the server ended by itself
    bool restartGaveUp = true;     // restarting a crashing server was given up
    bool autoKick = true;          // a banned address was kicked
    bool firstPlayer = true;       // an empty server got its first player
    bool scheduledRestart = false; // the schedule restarts or quits the server; off unless switched on
};

// A server of the Servers window, as the preferences keep it. Its remote-console password is never
// here: `passwordKept` only says that the desktop's secret store holds one.
struct KeptServer {
    QString name;
    QString host;
    int port = 0;
    bool passwordKept = false;
    // "host:port" ("[v6]:port"): how the row, the secret store and the player history know the server.
    QString label() const;
    bool operator==(const KeptServer &) const = default;
};

// The program's own preferences and window frames (not part of a settings document), every one of
// them: the settings store (QSettings, organisation and application "yrlmoh", on Linux
// $XDG_CONFIG_HOME/yrlmoh/yrlmoh.conf) is read and written here only, so the window and the
// headless runner see the same values. The keys are those of earlier versions: a user's stored file
// keeps working. Booleans are written as booleans; "1"/"0" as older versions wrote them still read.
class ProgramPreferences
{
public:
    static constexpr const char *kDefaultGameFolder = "/Applications/Medal-of-Honor";
    static constexpr const char *kDefaultProductUrl = "https://yrlmoh.example.org/";
    static constexpr const char *kDefaultUpdateUrl = "https://yrlmoh.example.org/versions/versioncheck.xml";

    // The application's names and version, and the store's native format: call once the application
    // object exists, in either mode, before anything reads a preference.
    static void identifyProgram();
    // Writes what is pending and takes in what another process changed in the store meanwhile.
    static void sync();
    // At the window's start-up: the preferences the window shows are written with their defaults
    // where the store has none (there are no registration defaults), so the file shows what is set.
    static void storeMissingDefaults();

    // "gameAppPath": the folder that holds the dedicated server; the default folder when none is stored.
    static QString gameFolder();
    static void setGameFolder(const QString &folder);

    // "autoUpdateCheck": look for a newer version at start-up; on unless switched off.
    static bool autoUpdateCheck();
    static void setAutoUpdateCheck(bool on);
    // "updateURL": where the version check asks; only ever set by hand (or a test).
    static QString updateUrl();
    // "productURL", or the default web address.
    static QString productUrl();
    // The host of the product web address; the default's host when the stored address has none.
    static QString productHost();
    // "donateURL": where the donation menu item leads; the product's web page unless set otherwise.
    static QString donateUrl();

    // "winMain" and "winManagement": the frames of the main and the management window as
    // QWidget::saveGeometry() gives them; empty when none is stored.
    static QByteArray mainWindowFrame();
    static void setMainWindowFrame(const QByteArray &frame);
    static QByteArray managementWindowFrame();
    static void setManagementWindowFrame(const QByteArray &frame);

    // "remoteHost" and "remotePort": the server of the last remote session the window connected to.
    static QString remoteHost();
    // The stored port, or `otherwise` when none is stored.
    static int remotePort(int otherwise);
    static void setRemoteServer(const QString &host, int port);

    // "servers": the Servers window's list, in its order. Entries without a usable host or port, and
    // a second entry of the same server, are left out when read.
    static QList<KeptServer> servers();
    static constexpr int kMaxServers = 1000;
    static void setServers(const QList<KeptServer> &servers);
    // "winServers": the frame of the Servers window.
    static QByteArray serversWindowFrame();
    static void setServersWindowFrame(const QByteArray &frame);

    // "recentDocuments": the Open Recent list, cleaned as recentDocumentList() does on every read.
    static QStringList recentDocuments();
    static void setRecentDocuments(const QStringList &paths);
    static void clearRecentDocuments();

    // "notifyServerEnded", "notifyRestartGaveUp", "notifyAutoKick", "notifyFirstPlayer".
    static NotificationSwitches notificationSwitches();
    static void setNotificationSwitches(const NotificationSwitches &switches);
};

} // namespace yrl
