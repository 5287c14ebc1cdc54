/*
 * Keeps what a lister printed about each archive in one file between runs, so that an archive with
 * an unchanged stamp need not be listed again. load() fills a hash from the file, useLister() then
 * empties it if the listings came from a different lister, and find(), insert() and keepOnly()
 * work on the hash alone until save() writes it back. The changing methods raise m_changed,
 * without which save() writes nothing. load() and save() must agree on field order, stream version
 * and limits, and a SHA-256 digest closes the file.
 */
#include "maplistingcache.h"

#include "program/programfolders.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

namespace yrl {

namespace {

constexpr char kMagic[] = "yrlmoh map listings";
constexpr quint32 kFormat = 2;
// Far beyond any real folder; a file claiming more is not ours.
constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;
// Applied on both sides: insert() takes no new archive beyond this count, and load() refuses a
// file that claims more before it reads an entry.
constexpr quint32 kMaxEntries = 200000;
constexpr qsizetype kMaxListingBytes = 4 * 1024 * 1024;
constexpr int kDigestBytes = 32;

} // namespace

std::optional<ArchiveStamp> ArchiveStamp::of(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    ArchiveStamp stamp;
    stamp.size = qint64(st.st_size);
    // The seconds are widened to 64 bits before the multiplication; 2 s and 5 ns become
    // 2000000005.
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
    return stamp;
}

QString MapListingCache::defaultPath()
{
    return programCacheFolder() + QStringLiteral("/map-listings.cache");
}

bool MapListingCache::clear(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

MapListingCache::Listing MapListingCache::fromOutput(const QByteArray &output)
{
    Listing listing;
    for (char c : output) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Discovery lists no map of such an archive; nothing more needs keeping.
            listing.ascii = false;
            return listing;
        }
    }
    for (const QByteArray &line : output.split('\n')) {
        // A bare ".bsp" has no name before the extension and fails the size test. The comparison
        // ignores case but the line keeps its own, so "maps/dm/A.BSP" is stored as printed.
        if (line.size() > 4 && line.right(4).toLower() == ".bsp") {
            listing.mapLines += line;
            listing.mapLines += '\n';
        }
    }
    return listing;
}

MapListingCache::MapListingCache(const QString &path)
    : m_path(path)
{
}

bool MapListingCache::load()
{
    m_entries.clear();
    m_changed = false;
    m_problem.clear();
    QFile file(m_path);
    if (!file.exists())
        return false;
    // Every refusal once the file is known to exist goes through here, so a half-read file leaves
    // no entries and no lister behind.
    const auto unusable = [this](const QString &why) {
        m_entries.clear();
        m_lister.clear();
        m_changed = true; // replaced at the next save
        m_problem = QStringLiteral("The map list cache %1 is not used: %2.").arg(m_path, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unusable(file.errorString());
    // Only a plain file is read, and never more than a cache can hold: a link to a device or a pipe
    // is not a cache.
    struct stat st = {};
    // Asks about the opened handle, not the path, so the answer holds for the very file that is
    // read below.
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return unusable(QStringLiteral("it is not a plain file"));
    // One byte above the limit is enough to tell a file that is too large from one that fills it
    // exactly.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        return unusable(QStringLiteral("it is too large"));
    if (bytes.size() < kDigestBytes)
        return unusable(QStringLiteral("it is cut short"));
    // The digest at the end covers everything before it: a file damaged anywhere is noticed.
    const QByteArray payload = bytes.left(bytes.size() - kDigestBytes);
    if (QCryptographicHash::hash(payload, QCryptographicHash::Sha256) != bytes.right(kDigestBytes))
        return unusable(QStringLiteral("it is damaged or not ours"));

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    quint32 format = 0;
    quint32 count = 0;
    in >> magic >> format >> m_lister >> count;
    if (in.status() != QDataStream::Ok || magic != QByteArray(kMagic) || format != kFormat || count > kMaxEntries)
        return unusable(QStringLiteral("it is not a map list cache of this version"));
    for (quint32 i = 0; i < count; ++i) {
        QString path;
        Entry entry;
        in >> path >> entry.stamp.size >> entry.stamp.modifiedNs >> entry.stamp.changedNs >> entry.stamp.inode
            >> entry.stamp.device >> entry.listing.ascii >> entry.listing.mapLines;
        if (in.status() != QDataStream::Ok || entry.listing.mapLines.size() > kMaxListingBytes)
            return unusable(QStringLiteral("it is damaged"));
        m_entries.insert(path, entry);
    }
    if (!in.atEnd())
        return unusable(QStringLiteral("it is damaged"));
    return true;
}

bool MapListingCache::save()
{
    if (!m_changed || (m_discard && m_discard->load()))
        return true;
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // The order here is the order load() reads in. A changed layout needs a new kFormat, or
        // older files with a valid digest would be read into the wrong fields.
        out << QByteArray(kMagic) << kFormat << m_lister << quint32(m_entries.size());
        for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
            out << it.key() << it->stamp.size << it->stamp.modifiedNs << it->stamp.changedNs << it->stamp.inode
                << it->stamp.device << it->listing.ascii << it->listing.mapLines;
    }
    // What load() would refuse is not written.
    if (payload.size() + kDigestBytes > kMaxFileBytes) {
        m_problem = QStringLiteral("The map list cache %1 would be too large; it is not kept.").arg(m_path);
        return false;
    }
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_problem = QStringLiteral("Cannot create the folder %1 for the map list cache.").arg(folder);
        return false;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("Cannot write the map list cache %1: %2").arg(m_path, file.errorString());
        return false;
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The write results need no check of their own: QSaveFile remembers a failed write, and
    // commit() then returns false and leaves the old file in place.
    file.write(payload);
    file.write(QCryptographicHash::hash(payload, QCryptographicHash::Sha256));
    if (!file.commit()) {
        m_problem = QStringLiteral("Cannot write the map list cache %1: %2").arg(m_path, file.errorString());
        return false;
    }
    // Cleared only after the commit, so a failed save is tried again at the next call.
    m_changed = false;
    return true;
}

std::optional<MapListingCache::Listing> MapListingCache::find(const QString &archivePath,
                                                              const ArchiveStamp &stamp) const
{
    const auto it = m_entries.constFind(archivePath);
    if (it == m_entries.constEnd() || !(it->stamp == stamp))
        return std::nullopt;
    return it->listing;
}

// Replacing a known archive is allowed even when the cache is full, as the count does not grow. A
// refused listing leaves any older entry in place, which find() returns only for its own old
// stamp.
void MapListingCache::insert(const QString &archivePath, const ArchiveStamp &stamp, const Listing &listing)
{
    if (listing.mapLines.size() > kMaxListingBytes
        || (!m_entries.contains(archivePath) && m_entries.size() >= kMaxEntries))
        return;
    m_entries.insert(archivePath, Entry{stamp, listing});
    m_changed = true;
}

// Call this after load(), which overwrites m_lister with the name stored in the file.
void MapListingCache::useLister(const QString &lister)
{
    if (lister == m_lister)
        return;
    m_entries.clear();
    m_lister = lister;
    m_changed = true;
}

void MapListingCache::keepOnly(const QString &folder, const QSet<QString> &archivePaths)
{
    // For "/g/main", "/g/main/a.pk3" is a candidate, while "/g/main/sub/b.pk3" is spared by the
    // search for a further slash and "/g/main2/c.pk3" by the slash ending the prefix.
    const QString prefix = folder + u'/';
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const QString &path = it.key();
        // Only this folder's own entries: other game folders keep theirs.
        if (path.startsWith(prefix) && !path.mid(prefix.size()).contains(u'/') && !archivePaths.contains(path)) {
            it = m_entries.erase(it);
            m_changed = true;
        } else {
            ++it;
        }
    }
}

} // namespace yrl
