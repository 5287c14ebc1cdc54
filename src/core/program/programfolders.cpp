/*
 * Builds the program's state and cache paths from the environment, without creating the folders.
 */
#include "programfolders.h"

#include <QDir>

namespace yrl {

namespace {

QString programFolder(const char *variable, const QString &inHome)
{
    QString base = qEnvironmentVariable(variable);
    // A relative value such as "state" is ignored like an unset one, so the result doesn't depend
    // on the working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + inHome;
    return base + QStringLiteral("/yrlmoh");
}

} // namespace

QString programStateFolder()
{
    return programFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

QString programCacheFolder()
{
    return programFolder("XDG_CACHE_HOME", QStringLiteral("/.cache"));
}

} // namespace yrl
