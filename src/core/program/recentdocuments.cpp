/*
 * Reduces a list of paths to its permitted entries in one ordered pass, so adding a document is
 * the same pass with the new path put in front.
 */
#include "recentdocuments.h"

#include <QDir>

namespace yrl {

QStringList recentDocumentList(const QStringList &paths)
{
    QStringList list;
    for (const QString &path : paths) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            continue;
        const QString clean = QDir::cleanPath(path);
        // Compared in cleaned form, so "/a/../b" after "/b" is a duplicate.
        if (list.contains(clean))
            continue;
        list.append(clean);
        if (list.size() == kMaxRecentDocuments)
            break;
    }
    return list;
}

QStringList withRecentDocument(const QStringList &recent, const QString &path)
{
    return recentDocumentList(QStringList{path} + recent);
}

} // namespace yrl
