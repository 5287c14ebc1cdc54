#include "gamefolder.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace yrl {

namespace {

// A path the C library cannot take whole (an embedded NUL would silently cut it short) names nothing.
bool nativePath(const QString &path, QByteArray &native)
{
    if (path.contains(QChar(u'\0')))
        return false;
    native = QFile::encodeName(path);
    return true;
}

} // namespace

GameFolder::GameFolder(const QString &folder)
    : m_folder(folder)
{
}

QString GameFolder::executablePath() const
{
    return m_folder + u'/' + QLatin1String(kExecutableName);
}

std::optional<unsigned> GameFolder::permissionBits() const
{
    // No folder chosen is no folder at all, not the file system's root.
    QByteArray path;
    if (m_folder.isEmpty() || !nativePath(executablePath(), path))
        return std::nullopt;
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    return unsigned(info.st_mode & 07777);
}

GameFolder::State GameFolder::state() const
{
    const std::optional<unsigned> mode = permissionBits();
    if (!mode)
        return State::ExecutableMissing;
    return *mode == kRequiredMode ? State::Ready : State::NotExecutable;
}

bool GameFolder::repairPermission() const
{
    QByteArray path;
    if (!permissionBits() || !nativePath(executablePath(), path))
        return false;
    // chmod touches the mode alone; it follows a link, as running the executable would.
    if (::chmod(path.constData(), mode_t(kRequiredMode)) != 0)
        return false;
    return ::access(path.constData(), X_OK) == 0;
}

QString GameFolder::statusText(State state)
{
    switch (state) {
    case State::Ready:
        return tr("The server is ready for launch.");
    case State::ExecutableMissing:
        return tr("No valid game folder in preferences.");
    case State::NotExecutable:
        return tr("No valid executable in game folder.");
    }
    return {};
}

QString GameFolder::captionText(State state)
{
    if (state == State::ExecutableMissing) {
        //: The caption in front of the game folder field when the server executable is missing.
        return tr("vozar_server is not here:");
    }
    //: The caption in front of the game folder field.
    return tr("Medal of Honor game folder:");
}

} // namespace yrl
