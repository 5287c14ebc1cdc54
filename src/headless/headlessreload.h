#pragma once

#include "document/serversettings.h"

#include <QString>
#include <QStringList>

namespace yrl {

// What a reload of the settings document (SIGHUP) changes for a run under way. The supervision reads
// the server messages, the leader lines, auto-kick, the ban list and the schedule while it runs; every
// other setting goes into the server's configuration file or command line, or picks what the server
// is, and waits for the next launch.
struct ReloadChanges {
    QStringList applied;      // what the run takes at once, in a fixed order ("the server messages")
    QStringList atNextLaunch; // the settings that changed, named as the window labels them

    bool isEmpty() const { return applied.isEmpty() && atNextLaunch.isEmpty(); }
};

// The changes from `before` to `after`, both as the document holds them.
ReloadChanges reloadChanges(const ServerSettings &before, const ServerSettings &after);

// The name of a setting in the reload's line ("maximum players"); empty for a key it does not know.
QString reloadSettingTitle(const QString &key);
// Whether the run takes the setting at once.
bool reloadAppliesAtOnce(const QString &key);

// The line that tells what a reload did: "Reloaded "PATH": the server messages, the schedule. These
// changes take effect at the next restart: server name, maximum players."
//   serverRunning: a server of ours or a remote session is under way; otherwise the next launch takes all.
//   remote: the server runs elsewhere, so its configuration is not ours to change.
QString reloadSummary(const QString &path, const ReloadChanges &changes, bool serverRunning, bool remote);

} // namespace yrl
