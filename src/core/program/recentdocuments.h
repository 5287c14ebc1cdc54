#pragma once

#include <QString>
#include <QStringList>

namespace yrl {

inline constexpr int kMaxRecentDocuments = 10;

// The Open Recent list as it may be shown and stored: absolute paths only, each once (the first
// occurrence wins), at most kMaxRecentDocuments. The stored list is a user file, so it is cleaned on
// every read as well.
QStringList recentDocumentList(const QStringList &paths);

// The list after a document was opened or saved: that document first.
QStringList withRecentDocument(const QStringList &recent, const QString &path);

} // namespace yrl
