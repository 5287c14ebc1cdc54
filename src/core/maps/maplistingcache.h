#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>

namespace yrl {

// What identifies one state of an archive file: any change to it changes one of these.
struct ArchiveStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0; // the inode's change time: a rewrite whose modification time was put back
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const ArchiveStamp &) const = default;
    // From stat(2) of the file; nothing for a file that cannot be looked at.
    static std::optional<ArchiveStamp> of(const QString &path);
};

// The member listings of add-on archives from earlier discoveries, kept in one file under
// $XDG_CACHE_HOME/yrlmoh/. An entry is used only while its archive's stamp is unchanged. The file is
// ours alone: one that is damaged, of another format or of someone else is ignored and replaced, and
// what it holds is never more than a listing the map filter reads again.
class MapListingCache
{
public:
    // A listing as discovery uses it: whether the lister's whole output was ASCII, and its lines that
    // name a .bsp file (the only ones that can name a map).
    struct Listing {
        bool ascii = true;
        QByteArray mapLines;
    };

    // $XDG_CACHE_HOME/yrlmoh/map-listings.cache, or ~/.cache/yrlmoh/map-listings.cache.
    static QString defaultPath();
    // Forgets every cached listing. True when nothing is left behind.
    static bool clear(const QString &path, QString *error = nullptr);
    // The part of a lister's output that the cache keeps.
    static Listing fromOutput(const QByteArray &output);

    explicit MapListingCache(const QString &path);

    // Reads the file. False when there is none, or it was not usable (problem() says why); the cache is
    // then empty, and the next save() replaces the file.
    bool load();
    // Writes the file when something changed (atomically, mode 0600). False with problem() on failure.
    bool save();
    QString problem() const { return m_problem; }

    // The lister the listings come from. Another lister may read an archive differently, so a change
    // of lister forgets every entry.
    void useLister(const QString &lister);
    // Set from another thread: what this cache holds is to be forgotten, and save() writes nothing.
    void setDiscardFlag(const std::atomic<bool> *discard) { m_discard = discard; }

    std::optional<Listing> find(const QString &archivePath, const ArchiveStamp &stamp) const;
    // A listing too large for the cache file is not kept; its archive is listed again next time.
    void insert(const QString &archivePath, const ArchiveStamp &stamp, const Listing &listing);
    // Drops the entries of archives in `folder` that are no longer there.
    void keepOnly(const QString &folder, const QSet<QString> &archivePaths);
    qsizetype size() const { return m_entries.size(); }

private:
    struct Entry {
        ArchiveStamp stamp;
        Listing listing;
    };
    QString m_path;
    QString m_lister;
    const std::atomic<bool> *m_discard = nullptr;
    QHash<QString, Entry> m_entries;
    bool m_changed = false;
    QString m_problem;
};

} // namespace yrl
