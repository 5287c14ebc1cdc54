#include "recoverydocument.h"

#include "program/programfolders.h"

#include "document/settingsdocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace yrl {

namespace {

QString originPath()
{
    return RecoveryDocument::folder() + QStringLiteral("/recovery.origin");
}

// A path is one line of text; anything longer than a path can be is not ours.
constexpr qint64 kMaxOriginBytes = 16 * 1024;

} // namespace

QString RecoveryDocument::folder()
{
    return programStateFolder();
}

QString RecoveryDocument::documentPath()
{
    return folder() + QStringLiteral("/recovery.yrlmoh");
}

bool RecoveryDocument::write(const ServerSettings &settings, const QString &originalPath, QString *error)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(dir);
        return false;
    }
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The document first: an origin must never be paired with an older document.
    if (!writeSettingsDocument(documentPath(), settings, error))
        return false;
    QSaveFile origin(originPath());
    if (!origin.open(QIODevice::WriteOnly) || !origin.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || origin.write(originalPath.toUtf8()) < 0 || !origin.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(originPath());
        QFile::remove(documentPath());
        return false;
    }
    return true;
}

bool RecoveryDocument::exists()
{
    return QFileInfo(documentPath()).isFile();
}

QString RecoveryDocument::originalPath()
{
    QFile origin(originPath());
    if (!origin.open(QIODevice::ReadOnly))
        return {};
    const QString path = QString::fromUtf8(origin.read(kMaxOriginBytes)).trimmed();
    // Only an absolute path without control characters names a document.
    if (!QDir::isAbsolutePath(path) || path.contains(u'\n') || path.contains(QChar(0)))
        return {};
    return path;
}

void RecoveryDocument::discard()
{
    QFile::remove(documentPath());
    QFile::remove(originPath());
}

} // namespace yrl
