#pragma once

#include <QString>
#include <QStringList>

namespace yrl {

// The files a service instance is configured by: its settings document NAME.yrlmoh, the environment
// file NAME.env beside it (when there is one) and the folder holding both. systemd reads the
// environment file as root, so none of them may be writable by the user the service runs as: a
// service that could change its own configuration could hand root a library to load.
struct ServiceLayout {
    QString document;
    QString environmentFile; // empty when there is none
    QString folder;

    static ServiceLayout of(const QString &documentPath);

    // One line per file the running user could change, naming the file and why; empty when none.
    QStringList writableByThisUser() const;
};

// Whether the running user is in the group `gid` (its own group or a supplementary one).
bool runningUserIsInGroup(unsigned gid);
// The names of a user and a group, or their numbers when they have none.
QString userNameOf(unsigned uid);
QString groupNameOf(unsigned gid);

// Why the running user could change `path` (its owner, a group of its, everybody may write it), or an
// empty text. The owner may always change a file's mode, so owning it counts as being able to write it.
QString whyWritableByThisUser(const QString &path);

} // namespace yrl
