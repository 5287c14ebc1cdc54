#pragma once

#include <QString>
#include <QStringList>

namespace yrl {

// The addresses a service banned while it ran. A service's settings document belongs to root, so the
// service keeps its own bans beside its player history, one file per document, and enforces the
// document's list and this one together. Written at every ban, in one step, so a kill loses none.
//
// The file is text: a comment line, then one dotted IPv4 address per line.
class BanFile
{
public:
    // A real file is a few KiB; anything larger is not ours.
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    // $XDG_STATE_HOME/yrlmoh/bans/NAME.bans for the document NAME.yrlmoh (under systemd:
    // /var/lib/yrlmoh/.local/state/yrlmoh/bans/NAME.bans).
    static QString pathFor(const QString &documentPath);

    struct ReadResult {
        QStringList addresses;
        // What could not be used (a damaged line, a file too large); the usable addresses are read all the same.
        QString problem;
    };
    // A missing file holds no address and is no problem.
    static ReadResult read(const QString &path);
    // Replaces the file, creating its folder for this user alone.
    static bool write(const QString &path, const QStringList &addresses, QString *error = nullptr);

    // `first` followed by the addresses of `more` it lacks, at most BanList::kCapacity in all;
    // `dropped` counts what did not fit.
    static QStringList merged(const QStringList &first, const QStringList &more, int *dropped = nullptr);
};

} // namespace yrl
