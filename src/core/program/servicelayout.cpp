/*
 * Finds the files that configure a service and explains which of them the running user could
 * change. ServiceLayout::of() derives the environment file and the folder from the document's
 * path, and writableByThisUser() puts each path through whyWritableByThisUser(). That check looks
 * at owner, group and mode bits, using the effective user and the process's groups. Its answer is
 * a phrase that follows the quoted path, so both parts together read as one sentence.
 */
#include "servicelayout.h"

#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace yrl {

bool runningUserIsInGroup(unsigned gid)
{
    // Asked separately because POSIX leaves open whether getgroups() lists the effective group.
    if (::getegid() == gid)
        return true;
    // A size of 0 only asks for the number of groups. A failure gives -1, which leaves the vector
    // empty and the answer false.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> memberships(size_t(count > 0 ? count : 0));
    const int got = count > 0 ? ::getgroups(count, memberships.data()) : 0;
    for (int i = 0; i < got; ++i) {
        if (memberships[size_t(i)] == gid)
            return true;
    }
    return false;
}

QString userNameOf(unsigned uid)
{
    if (const passwd *entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

QString groupNameOf(unsigned gid)
{
    if (const group *entry = ::getgrgid(gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

ServiceLayout ServiceLayout::of(const QString &documentPath)
{
    const QFileInfo document(documentPath);
    ServiceLayout layout;
    layout.document = document.absoluteFilePath();
    layout.folder = document.absolutePath();
    // completeBaseName() drops only the last suffix, so "/srv/a.b.yrlmoh" leads to "/srv/a.b.env".
    const QString environment = layout.folder + u'/' + document.completeBaseName() + QStringLiteral(".env");
    if (QFileInfo::exists(environment))
        layout.environmentFile = environment;
    return layout;
}

QStringList ServiceLayout::writableByThisUser() const
{
    QStringList problems;
    for (const QString &path : {document, environmentFile, folder}) {
        if (path.isEmpty())
            continue;
        const QString why = whyWritableByThisUser(path);
        if (!why.isEmpty())
            problems << QStringLiteral("\"%1\" %2").arg(path, why);
    }
    return problems;
}

QString whyWritableByThisUser(const QString &path)
{
    // The file itself, and for a link the file it names: either one can be swapped.
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat() sees the link itself and stat() what it points to. For a plain file both give the
    // same result, so the first pass already decides.
    for (const bool follow : {false, true}) {
        if ((follow ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info)) != 0)
            continue;
        // A link's own bits mean nothing; who may replace it is the folder's business.
        if (S_ISLNK(info.st_mode))
            continue;
        // The first reason found is the one reported, so a file that is both owned and writable by
        // everybody is described by its owner.
        if (info.st_uid == ::geteuid())
            return QStringLiteral("belongs to the user the service runs as");
        if ((info.st_mode & S_IWGRP) && runningUserIsInGroup(info.st_gid))
            return QStringLiteral("can be written by the group %1, which the service's user is in")
                .arg(groupNameOf(info.st_gid));
        // A sticky folder still lets everybody add the file that is missing.
        if (info.st_mode & S_IWOTH)
            return QStringLiteral("can be written by everybody");
    }
    return QString();
}

} // namespace yrl
