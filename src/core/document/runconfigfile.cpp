#include "runconfigfile.h"

#include "configfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yrl {

namespace {

// A claim that keeps losing its file to other starts in the same folder gives up after this many tries.
constexpr int kClaimAttempts = 16;
// A start's clean-up holds a leftover's lock for a moment only; a lock still held after this is a run's.
constexpr int kLockGraceChecks = 10;
constexpr unsigned long kLockGraceStepMs = 20;

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Whether `path` still names the file open as `fd`: a clean-up may have removed it, and another run
// may have made a new file of that name, between the open and the lock.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

enum class Found {
    Removed, // a leftover, now gone
    Gone,    // nothing there any more
    Live,    // a run holds its lock
    Link,    // a symbolic link: never followed, never removed
    Other,   // not a regular file
    Failed   // could not be looked at; errno says why
};

// Looks at what `path` names without following a link and removes it when it is a regular file whose
// lock nobody holds. The lock is taken first and the name checked under it, so a run that has just
// made the file and is about to lock it loses nothing it could not make again.
Found removeIfLeftover(const QByteArray &path, bool waitForClaims)
{
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0)
        return errno == ENOENT ? Found::Gone : Found::Failed;
    if (S_ISLNK(named.st_mode))
        return Found::Link;
    if (!S_ISREG(named.st_mode))
        return Found::Other;
    Descriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? Found::Gone : errno == ELOOP ? Found::Link : Found::Failed;
    struct stat held {};
    if (::fstat(fd.get(), &held) != 0)
        return Found::Failed;
    if (!S_ISREG(held.st_mode))
        return Found::Other;
    for (int check = 0;; ++check) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Found::Failed;
        // Another start may be looking at the same leftover; it lets go, or removes it, at once.
        if (!waitForClaims || check >= kLockGraceChecks)
            return Found::Live;
        QThread::msleep(kLockGraceStepMs);
    }
    if (!stillNamed(fd.get(), path))
        return Found::Gone;
    if (::unlink(path.constData()) != 0)
        return errno == ENOENT ? Found::Gone : Found::Failed;
    return Found::Removed;
}

bool isServerConfigName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^yrlmoh-([1-9][0-9]{0,4})\\.cfg$"));
    if (name == QLatin1String("yrlmoh.cfg"))
        return true;
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() && match.captured(1).toInt() <= 65535;
}

QString systemError(int error)
{
    return qt_error_string(error);
}

} // namespace

QStringList removeServerConfigLeftovers(const QString &gameFolder)
{
    QStringList removed;
    if (gameFolder.isEmpty())
        return removed;
    const QDir main(gameFolder + QStringLiteral("/main"));
    const QStringList names =
        main.entryList({QStringLiteral("yrlmoh*.cfg")}, QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        if (isServerConfigName(name)
            && removeIfLeftover(QFile::encodeName(main.filePath(name)), false) == Found::Removed)
            removed << name;
    }
    return removed;
}

RunConfigFile::RunConfigFile(QString path, int fd, QStringList removed)
    : m_path(std::move(path))
    , m_fd(fd)
    , m_removed(std::move(removed))
{
}

std::unique_ptr<RunConfigFile> RunConfigFile::claim(const QString &gameFolder, int netPort, QString *error)
{
    const auto fail = [error](const QString &text) -> std::unique_ptr<RunConfigFile> {
        if (error)
            *error = text;
        return nullptr;
    };
    const QString path = serverConfigPath(gameFolder, netPort);
    const QString shown = QStringLiteral("main/") + serverConfigFileName(netPort);
    const auto couldNotSave = [&](int errorNumber) {
        //: %1 is the file's path, %2 the system's reason.
        return fail(
            tr("The server configuration file could not be saved. (%1: %2)").arg(path, systemError(errorNumber)));
    };
    if (netPort < 1 || netPort > 65535)
        return fail(tr("The server configuration file could not be saved. (%1: %2)").arg(path, tr("no such port")));
    const QByteArray encoded = QFile::encodeName(path);
    const QStringList removed = removeServerConfigLeftovers(gameFolder);

    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        // Created afresh, never opened through a link or over a file someone else made.
        Descriptor fd(::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (fd.get() >= 0) {
            // Only a start's clean-up can hold the lock of a file this new, and only for a moment: wait
            // for it. Then the name must still be ours, or the clean-up took the file away first.
            int locked;
            do
                locked = ::flock(fd.get(), LOCK_EX);
            while (locked != 0 && errno == EINTR);
            if (locked != 0)
                return couldNotSave(errno);
            if (!stillNamed(fd.get(), encoded))
                continue;
            // The umask may have narrowed the mode further; the file is the owner's, readable and writable.
            ::fchmod(fd.get(), 0600);
            return std::unique_ptr<RunConfigFile>(new RunConfigFile(path, fd.release(), removed));
        }
        if (errno != EEXIST)
            return couldNotSave(errno);
        switch (removeIfLeftover(encoded, true)) {
        case Found::Removed:
        case Found::Gone:
            continue;
        case Found::Live:
            //: %1 is the port, %2 the configuration file's name below the game folder.
            return fail(tr("Another run in this game folder uses port %1 (its configuration file %2 is in use). "
                           "Give this server a port of its own.")
                            .arg(netPort)
                            .arg(shown));
        case Found::Link:
            return fail(tr("%1 in the game folder is a symbolic link, not a configuration file of this program. "
                           "Remove it and launch again.")
                            .arg(shown));
        case Found::Other:
            return fail(tr("%1 in the game folder is not a regular file. Remove it and launch again.").arg(shown));
        case Found::Failed:
            return couldNotSave(errno);
        }
    }
    return fail(tr("The server configuration file could not be saved. (%1: %2)")
                    .arg(path, tr("other programs keep changing it")));
}

RunConfigFile::~RunConfigFile()
{
    // Removed first, unlocked after: a start that finds the file still there finds it locked.
    const QByteArray encoded = QFile::encodeName(m_path);
    if (stillNamed(m_fd, encoded))
        ::unlink(encoded.constData());
    ::close(m_fd);
}

bool RunConfigFile::write(const QString &text, QString *error)
{
    const QByteArray bytes = serverConfigBytes(text);
    const auto fail = [&](int errorNumber) {
        if (error)
            *error =
                tr("The server configuration file could not be saved. (%1: %2)").arg(m_path, systemError(errorNumber));
        return false;
    };
    if (::ftruncate(m_fd, 0) != 0)
        return fail(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(m_fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += written;
    }
    return true;
}

} // namespace yrl
