#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace yrl {

// The entry of the update-information dictionary that names the latest published version.
inline constexpr const char *kUpdateVersionKey = "yrlmohLinux";
// How the program names itself in the update messages.
inline constexpr const char *kUpdateDisplayName = "YRL for Linux";
// The published file is a few hundred bytes; anything far beyond that is not an update dictionary
// and is neither downloaded nor parsed.
inline constexpr qsizetype kMaxUpdateDictionaryBytes = 64 * 1024;
// A published version longer than this cannot be shown in a one-line message and counts as malformed.
inline constexpr qsizetype kMaxPublishedVersionLength = 64;

// What one update check found out.
struct UpdateCheckResult {
    enum Status {
        NoAnswer,   // no download, not a property-list dictionary, no usable "yrlmohLinux"
        UpToDate,   // the published version is exactly this program's version
        NewVersion, // any other published text, also a lower number: there is no ordering of versions
    };

    Status status = NoAnswer;
    QString publishedVersion; // empty unless an answer came
};

// The published version read from the bytes of an XML or binary property list, compared with `ownVersion`.
UpdateCheckResult evaluateUpdateDictionary(const QByteArray &bytes, const QString &ownVersion);

// What the program shows for a result. An empty title means no panel.
struct UpdateNotice {
    bool beep = false;
    QString title;
    QString message;
    QStringList buttons;         // the first is the default
    bool offersDownload = false; // the first button sends the administrator to the product web address
};

// `reporting` is the check from the menu, which also tells about no answer and an up-to-date program;
// the silent check at start only offers a new version.
UpdateNotice updateNotice(const UpdateCheckResult &result, bool reporting, const QString &ownVersion);

} // namespace yrl
