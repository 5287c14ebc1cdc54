#pragma once

#include <QByteArray>
#include <QString>

namespace yrl {

// Replacing a file that may hold a password, without ever changing who may read it.
//
// The new contents go into a temporary file beside the old one (".NAME.tmp-XXXXXX", locked while it is
// written), which is synced and renamed over the old file in one step: a crash leaves either the old file
// or the new one, never a mix. Who may read the result:
// - an existing file keeps its owner, its group and its owner and group bits; only the bits for others
//   are cleared, since the file may hold a password. A writer that cannot keep the owner or the group
//   (another user's file, a group it is not in) refuses before it changes anything and says why;
// - a new file is for its creator alone (0600), except in the services' folder (kServiceConfigFolder),
//   where it takes that folder's group and mode 0640 so that the services can read it.
// A symbolic link is followed to the file it names, which is the one replaced.
struct KeptFileWrite {
    QString path;
    QByteArray contents;
    // Where a new file gets the folder's group and mode 0640 instead of 0600.
    QString serviceFolder = QString::fromLatin1(kServiceConfigFolder);

    static constexpr const char *kServiceConfigFolder = "/etc/yrlmoh";
};

// False, with the reason in `error`, when nothing was changed; the old file is then as it was.
bool writeKeptFile(const KeptFileWrite &write, QString *error = nullptr);

// Removes the temporaries of earlier writes of `path` that a killed writer left behind: files named as
// writeKeptFile names them, owned by this user, regular, and locked by no running writer. Returns how many.
int removeLeftoverTemporaries(const QString &path);

} // namespace yrl
