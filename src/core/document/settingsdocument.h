#pragma once

#include "document/serversettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace yrl {

// Outcome of reading a settings document. A damaged document changes nothing: `settings` is then the
// `current` the reader was given.
struct DocumentReadResult {
    enum Status {
        Ok,
        Damaged
    };

    Status status = Damaged;
    // `current` with every usable value of the document put in; settings the document lacks, or holds
    // in a form that cannot be used, keep the value they had in `current`.
    ServerSettings settings;
    // Document keys whose values were taken (or whose defaults were, for a setting the document is older
    // than: SettingDescription::defaultWhenMissing), in the order of the document table ("yrlversion" is
    // never listed). The GUI applies exactly these, in this order.
    QStringList appliedKeys;
    // "yrlversion" is exactly "0.1"; otherwise the document counts as written by an older version.
    bool versionCurrent = false;
    // Some key held a value of the wrong kind or a game type outside the list; that setting was left
    // alone and the loaded document should count as changed.
    bool unexpectedValues = false;
    // "isOnlineServer" was taken from the document, so its interlock has to be applied.
    bool onlineFlagPresent = false;
    // Why a damaged document was refused, for the log; empty when the status is Ok.
    QString problem;

    bool applied(const QString &key) const { return appliedKeys.contains(key); }
};

// Documents larger than this are refused as damaged before they are parsed; a real one is a few KiB.
inline constexpr qsizetype kMaxSettingsDocumentBytes = 4 * 1024 * 1024;

// The document keys in the order a save inserts them: "yrlversion", then one per setting.
const QStringList &settingsDocumentKeys();

// The settings as an XML property-list dictionary.
QByteArray settingsDocumentXml(const ServerSettings &s);

// Replaces the file at `path` in one step with the settings document. It holds the rcon password: a new
// document is its creator's alone, an existing one keeps its owner, group and group bits and loses only
// the bits for others (see writeKeptFile). On failure any old file stays as it was.
bool writeSettingsDocument(const QString &path, const ServerSettings &s, QString *error = nullptr);

// Reads an XML or binary property list. `current` supplies every setting the document does not.
DocumentReadResult readSettingsDocument(const QByteArray &bytes, const ServerSettings &current);

// The same for a file; anything that is not a readable regular file counts as damaged.
DocumentReadResult readSettingsDocumentFile(const QString &path, const ServerSettings &current);

} // namespace yrl
