#include "keptfile.h"

#include "program/servicelayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yrl {

namespace {

constexpr const char *kTemporaryInfix = ".tmp-";
constexpr int kRandomLetters = 6; // mkostemp's XXXXXX
// A temporary younger than this may belong to a writer that has not taken its lock yet.
constexpr int kYoungestLeftoverSeconds = 10;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a symbolic link finally names, as a text editor saving through the link would write it.
QString finalPath(const QString &path)
{
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

QString temporaryPrefix(const QString &fileName)
{
    return u'.' + fileName + QLatin1String(kTemporaryInfix);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool writeKeptFile(const KeptFileWrite &write, QString *error)
{
    const QString path = finalPath(write.path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(write.path, reason);
        return false;
    };
    const QFileInfo target(path);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    const QByteArray native = QFile::encodeName(path);

    // Who may read the new file: as before, or as a new file in this folder.
    const uid_t me = ::geteuid();
    uid_t owner = me;
    gid_t group = ::getegid();
    mode_t mode = 0600;
    struct stat old {};
    if (::lstat(native.constData(), &old) == 0) {
        if (!S_ISREG(old.st_mode))
            return fail(QStringLiteral("it is not a regular file"));
        if (me != 0 && old.st_uid != me)
            return fail(QStringLiteral("it belongs to the user %1; written by %2 it would become %2's, so it is left "
                                       "as it is. Write it as %1.")
                            .arg(userNameOf(old.st_uid), userNameOf(me)));
        if (me != 0 && !runningUserIsInGroup(old.st_gid))
            return fail(QStringLiteral("it belongs to the group %1, which %2 is not in; written by %2 it would lose "
                                       "that group, so it is left as it is.")
                            .arg(groupNameOf(old.st_gid), userNameOf(me)));
        owner = old.st_uid;
        group = old.st_gid;
        // The owner's and the group's bits stay; others never read a file that may hold a password.
        mode = old.st_mode & 0770;
    } else if (errno != ENOENT) {
        return fail(errnoText(errno));
    } else if (!write.serviceFolder.isEmpty()
               && QDir::cleanPath(target.absolutePath()) == QDir::cleanPath(write.serviceFolder)) {
        struct stat dir {};
        if (::stat(folder.constData(), &dir) != 0)
            return fail(errnoText(errno));
        if (me != 0 && !runningUserIsInGroup(dir.st_gid))
            return fail(QStringLiteral("a new file in %1 is for the group %2, which %3 is not in.")
                            .arg(write.serviceFolder, groupNameOf(dir.st_gid), userNameOf(me)));
        group = dir.st_gid;
        mode = 0640;
    }

    QByteArray temporary = QFile::encodeName(target.absolutePath() + u'/' + temporaryPrefix(target.fileName()))
                           + QByteArray(kRandomLetters, 'X');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errnoText(errno));
    // Locked while it is being written, so a cleanup never takes a live temporary for a leftover.
    ::flock(fd, LOCK_EX);
    const auto abandon = [&](int savedErrno, const QString &reason) {
        ::unlink(temporary.constData());
        ::close(fd);
        return fail(reason.isEmpty() ? errnoText(savedErrno) : reason);
    };
    if ((owner != me || group != ::getegid()) && ::fchown(fd, owner, group) != 0)
        return abandon(errno, QString());
    if (::fchmod(fd, mode) != 0)
        return abandon(errno, QString());
    if (!writeAll(fd, write.contents))
        return abandon(errno, QStringLiteral("only part of the file could be written (%1)").arg(errnoText(errno)));
    if (::fsync(fd) != 0)
        return abandon(errno, QString());
    if (::rename(temporary.constData(), native.constData()) != 0)
        return abandon(errno, QString());
    // The rename itself reaches the disk with the folder.
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    ::close(fd);
    return true;
}

int removeLeftoverTemporaries(const QString &path)
{
    const QFileInfo target(finalPath(path));
    const QString prefix = temporaryPrefix(target.fileName());
    const QDir dir(target.absolutePath());
    int removed = 0;
    const QStringList names = dir.entryList({prefix + QString(kRandomLetters, u'?')}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        struct stat seen {};
        if (::lstat(native.constData(), &seen) != 0 || !S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid())
            continue;
        // A writer takes its lock a moment after it made the file: a file that young may be one.
        if (std::time(nullptr) - seen.st_mtime < kYoungestLeftoverSeconds)
            continue;
        const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened {};
        // A writer that still runs holds its lock; only a dead writer's file is free.
        if (::fstat(fd, &opened) == 0 && opened.st_ino == seen.st_ino && opened.st_dev == seen.st_dev
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(native.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace yrl
