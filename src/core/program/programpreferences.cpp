/*
 * Keeps the program's settings in the QSettings store, with a typed getter or setter for each
 * choice. No value is cached here: each call opens its own QSettings object, and Qt lets the
 * objects for one store see each other's changes at once. identifyProgram() has to run before the
 * other calls, because a QSettings made without arguments finds its store through the organization
 * and application names. What is read back may have been edited by hand, so booleans and the
 * server list are checked on reading.
 */
#include "programpreferences.h"

#include "program/recentdocuments.h"
#include "run/rconlink.h"

#include <QCoreApplication>
#include <QSet>
#include <QSettings>
#include <QUrl>

namespace yrl {

namespace {

// Every key of the store. They are the keys earlier versions wrote: never rename one.
namespace key {
constexpr const char *gameFolder = "gameAppPath";
constexpr const char *autoUpdateCheck = "autoUpdateCheck";
constexpr const char *serverId = "serverID";
constexpr const char *updateUrl = "updateURL";
constexpr const char *productUrl = "productURL";
constexpr const char *donateUrl = "donateURL";
constexpr const char *mainWindowFrame = "winMain";
constexpr const char *managementWindowFrame = "winManagement";
constexpr const char *remoteHost = "remoteHost";
constexpr const char *remotePort = "remotePort";
constexpr const char *recentDocuments = "recentDocuments";
constexpr const char *notifyServerEnded = "notifyServerEnded";
constexpr const char *notifyRestartGaveUp = "notifyRestartGaveUp";
constexpr const char *notifyAutoKick = "notifyAutoKick";
constexpr const char *notifyFirstPlayer = "notifyFirstPlayer";
constexpr const char *notifyScheduledRestart = "notifyScheduledRestart";
constexpr const char *servers = "servers";
constexpr const char *serversWindowFrame = "winServers";
} // namespace key

// Gives `byDefault` only when the key is missing; a key stored with an empty value comes back
// empty.
QVariant read(const char *name, const QVariant &byDefault = {})
{
    return QSettings().value(QLatin1String(name), byDefault);
}

// Written through at once: a program that crashes later has still kept the choice.
void write(const char *name, const QVariant &value)
{
    QSettings store;
    store.setValue(QLatin1String(name), value);
    store.sync();
}

// Booleans are written as booleans ("true"/"false" in the file); older versions wrote some as the text
// "1" or "0". Both forms read, in any case; a missing value is the default. Any other text reads the way
// earlier versions took it: the update check was on only for "1", the notification switches were on for
// anything but "0", "false" and the empty text.
enum class OtherText {
    Off,
    On
};

// Trims and lowers the text first, so " TRUE " is on. An empty text is off even where the default
// is on, and `other` decides just the rest: "yes" is on for a notification switch and off for the
// update check.
bool readBool(const QSettings &store, const char *name, bool byDefault, OtherText other)
{
    const QVariant value = store.value(QLatin1String(name));
    if (!value.isValid())
        return byDefault;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text.isEmpty())
        return false;
    return other == OtherText::On;
}

} // namespace

void ProgramPreferences::identifyProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YRL_VERSION));
    // Affects only QSettings objects made without an explicit format, which are the ones used
    // here.
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}

void ProgramPreferences::sync()
{
    // The temporary object is enough: it writes out changes still pending for this store and picks
    // up those made by other processes.
    QSettings().sync();
}

// Writes a default only where the key is absent, so a choice already made survives, even one
// stored as empty.
void ProgramPreferences::storeMissingDefaults()
{
    QSettings store;
    if (!store.contains(QLatin1String(key::gameFolder)))
        store.setValue(QLatin1String(key::gameFolder), QString::fromLatin1(kDefaultGameFolder));
    if (!store.contains(QLatin1String(key::autoUpdateCheck)))
        store.setValue(QLatin1String(key::autoUpdateCheck), true);
    // Nothing in this program reads "serverID". Every version before wrote it, empty, at start-up, and
    // scripts or tools that look into this store may expect it there; writing it costs nothing, so it
    // stays.
    if (!store.contains(QLatin1String(key::serverId)))
        store.setValue(QLatin1String(key::serverId), QString());
    store.sync();
}

QString ProgramPreferences::gameFolder()
{
    return read(key::gameFolder, QString::fromLatin1(kDefaultGameFolder)).toString();
}

void ProgramPreferences::setGameFolder(const QString &folder)
{
    write(key::gameFolder, folder);
}

bool ProgramPreferences::autoUpdateCheck()
{
    return readBool(QSettings(), key::autoUpdateCheck, true, OtherText::Off);
}

void ProgramPreferences::setAutoUpdateCheck(bool on)
{
    write(key::autoUpdateCheck, on);
}

QString ProgramPreferences::updateUrl()
{
    return read(key::updateUrl, QString::fromLatin1(kDefaultUpdateUrl)).toString();
}

QString ProgramPreferences::productUrl()
{
    return read(key::productUrl, QString::fromLatin1(kDefaultProductUrl)).toString();
}

// A stored address without a scheme parses as a bare path and has no host; the default address
// then supplies it, so the result is not empty because of a bad setting.
QString ProgramPreferences::productHost()
{
    const QString host = QUrl(productUrl()).host();
    return host.isEmpty() ? QUrl(QString::fromLatin1(kDefaultProductUrl)).host() : host;
}

// Without a key of its own this follows the product address, including one changed in the store.
QString ProgramPreferences::donateUrl()
{
    return read(key::donateUrl, productUrl()).toString();
}

QByteArray ProgramPreferences::mainWindowFrame()
{
    return read(key::mainWindowFrame).toByteArray();
}

void ProgramPreferences::setMainWindowFrame(const QByteArray &frame)
{
    write(key::mainWindowFrame, frame);
}

QByteArray ProgramPreferences::managementWindowFrame()
{
    return read(key::managementWindowFrame).toByteArray();
}

void ProgramPreferences::setManagementWindowFrame(const QByteArray &frame)
{
    write(key::managementWindowFrame, frame);
}

// Borrows RemoteServer's wording, so the label matches the one servers() compares to find
// duplicates. The cast keeps 16 bits: the port must already lie within 0 to 65535.
QString KeptServer::label() const
{
    RemoteServer server;
    server.host = host;
    server.port = quint16(port);
    return server.label();
}

// Reads the kept servers in stored order, dropping entries whose host and port RemoteServer
// refuses and later ones with a label already seen. The first of two duplicates therefore wins,
// with its name and password flag. A missing array has size 0 and gives an empty list.
QList<KeptServer> ProgramPreferences::servers()
{
    QSettings store;
    QList<KeptServer> servers;
    QSet<QString> seen;
    // A file edited by hand may claim any number of entries: only so many are ever read.
    const int count = std::min(store.beginReadArray(QLatin1String(key::servers)), kMaxServers);
    for (int i = 0; i < count; ++i) {
        store.setArrayIndex(i);
        KeptServer kept;
        kept.name = store.value(QStringLiteral("name")).toString().simplified();
        kept.port = store.value(QStringLiteral("port")).toInt();
        // A missing or odd value counts as no password kept.
        kept.passwordKept = readBool(store, "passwordKept", false, OtherText::Off);
        // A file edited by hand must not bring a host that would change what a request does.
        const std::optional<RemoteServer> server =
            RemoteServer::fromParts(store.value(QStringLiteral("host")).toString().trimmed(), kept.port);
        if (!server || seen.contains(server->label()))
            continue;
        // Takes the host as RemoteServer returned it, not the raw text, so what is used is what
        // passed the check.
        kept.host = server->host;
        // Simplifying has turned a name of blanks into an empty one, so it gets the label too.
        if (kept.name.isEmpty())
            kept.name = server->label();
        seen.insert(server->label());
        servers.append(kept);
    }
    store.endArray();
    return servers;
}

// Replaces the whole list; an entry left out of `servers` is gone from the store afterwards. The
// entries are written as given, since checking happens in servers().
void ProgramPreferences::setServers(const QList<KeptServer> &servers)
{
    QSettings store;
    // Writing an array overwrites only the indexes it reaches. Going from 5 servers to 2 without
    // this would leave the keys of the last 3 behind, names and hosts included.
    store.remove(QLatin1String(key::servers));
    store.beginWriteArray(QLatin1String(key::servers), int(servers.size()));
    for (int i = 0; i < servers.size(); ++i) {
        store.setArrayIndex(i);
        store.setValue(QStringLiteral("name"), servers[i].name);
        store.setValue(QStringLiteral("host"), servers[i].host);
        store.setValue(QStringLiteral("port"), servers[i].port);
        store.setValue(QStringLiteral("passwordKept"), servers[i].passwordKept);
    }
    store.endArray();
    store.sync();
}

QByteArray ProgramPreferences::serversWindowFrame()
{
    return read(key::serversWindowFrame).toByteArray();
}

void ProgramPreferences::setServersWindowFrame(const QByteArray &frame)
{
    write(key::serversWindowFrame, frame);
}

QString ProgramPreferences::remoteHost()
{
    return read(key::remoteHost).toString();
}

// `otherwise` stands in for a missing key only; a stored text that is no number gives 0.
int ProgramPreferences::remotePort(int otherwise)
{
    return read(key::remotePort, otherwise).toInt();
}

// Sets host and port through one object and syncs once after both, so the pair is written out
// together.
void ProgramPreferences::setRemoteServer(const QString &host, int port)
{
    QSettings store;
    store.setValue(QLatin1String(key::remoteHost), host);
    store.setValue(QLatin1String(key::remotePort), port);
    store.sync();
}

QStringList ProgramPreferences::recentDocuments()
{
    // The stored list goes through recentDocumentList() on each read, so callers get its result
    // and not the raw entries.
    return recentDocumentList(read(key::recentDocuments).toStringList());
}

void ProgramPreferences::setRecentDocuments(const QStringList &paths)
{
    write(key::recentDocuments, paths);
}

void ProgramPreferences::clearRecentDocuments()
{
    QSettings store;
    // Removes the key instead of storing an empty list; reading it then yields an empty list as
    // well.
    store.remove(QLatin1String(key::recentDocuments));
    store.sync();
}

NotificationSwitches ProgramPreferences::notificationSwitches()
{
    const QSettings store;
    NotificationSwitches s;
    s.serverEnded = readBool(store, key::notifyServerEnded, true, OtherText::On);
    s.restartGaveUp = readBool(store, key::notifyRestartGaveUp, true, OtherText::On);
    s.autoKick = readBool(store, key::notifyAutoKick, true, OtherText::On);
    s.firstPlayer = readBool(store, key::notifyFirstPlayer, true, OtherText::On);
    // The one switch that is off until chosen; the other four are on when their key is missing.
    s.scheduledRestart = readBool(store, key::notifyScheduledRestart, false, OtherText::On);
    return s;
}

// Stores real booleans, which readBool() reads back as "true" or "false", so the rule for other
// texts never applies to values written here.
void ProgramPreferences::setNotificationSwitches(const NotificationSwitches &switches)
{
    QSettings store;
    store.setValue(QLatin1String(key::notifyServerEnded), switches.serverEnded);
    store.setValue(QLatin1String(key::notifyRestartGaveUp), switches.restartGaveUp);
    store.setValue(QLatin1String(key::notifyAutoKick), switches.autoKick);
    store.setValue(QLatin1String(key::notifyFirstPlayer), switches.firstPlayer);
    store.setValue(QLatin1String(key::notifyScheduledRestart), switches.scheduledRestart);
}

} // namespace yrl
