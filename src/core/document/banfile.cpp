/*
 * Keeps a settings document's banned IPv4 addresses as a plain text file, one address a line, in
 * the program's state folder, and joins two such lists. Reading goes on past bad lines and reports
 * them in the result beside the addresses it could use. Both reading and merging hold the list to
 * BanList::kCapacity, and the earliest entries win.
 */
#include "banfile.h"

#include "banlist.h"
#include "keptfile.h"
#include "program/programfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace yrl {

namespace {

bool isDottedAddress(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i) {
        // The pattern lets through one to three digits, so 999 gets this far and is refused here,
        // while 255 passes.
        if (match.captured(i).toInt() > 255)
            return false;
    }
    return true;
}

} // namespace

QString BanFile::pathFor(const QString &documentPath)
{
    // The document's folder and last suffix play no part: /a/duel.v2.cfg gives duel.v2.bans.
    return programStateFolder() + QStringLiteral("/bans/") + QFileInfo(documentPath).completeBaseName()
           + QStringLiteral(".bans");
}

BanFile::ReadResult BanFile::read(const QString &path)
{
    ReadResult result;
    QFile file(path);
    // No file means no bans yet: an empty list and no problem.
    if (!file.exists())
        return result;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        result.problem = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return result;
    }
    // The one byte extra tells a file of exactly kMaxBytes, which is fine, from a longer one.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes)
        result.problem = QStringLiteral("%1 is larger than a ban file can be; only its beginning is read").arg(path);
    const QList<QByteArray> lines = bytes.left(kMaxBytes).split('\n');
    int bad = 0;
    for (const QByteArray &raw : lines) {
        // Trimming also takes off the '\r' of files with Windows line ends.
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (!isDottedAddress(line) || !BanList::isBannable(line)) {
            ++bad;
            continue;
        }
        // Repeats and addresses past the capacity are skipped without counting as bad lines.
        if (!result.addresses.contains(line) && result.addresses.size() < BanList::kCapacity)
            result.addresses << line;
    }
    // There is room for one message, and the one about the size goes first.
    if (bad > 0 && result.problem.isEmpty())
        result.problem =
            QStringLiteral("%1 has %2 line(s) that are no IPv4 address; they are left out").arg(path).arg(bad);
    return result;
}

bool BanFile::write(const QString &path, const QStringList &addresses, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The owner-only permissions are set at every write, so a folder that already existed gets
    // them too.
    if (!QDir().mkpath(folder)
        || !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("Cannot make the folder %1").arg(folder);
        return false;
    }
    removeLeftoverTemporaries(path);
    QByteArray text = "# Addresses banned by the service, enforced with its settings document's ban list.\n";
    for (const QString &address : addresses)
        text += address.toLatin1() + '\n';
    return writeKeptFile({path, text, QString()}, error);
}

QStringList BanFile::merged(const QStringList &first, const QStringList &more, int *dropped)
{
    QStringList all = first.mid(0, BanList::kCapacity);
    int left = int(first.size() - all.size());
    for (const QString &address : more) {
        // Tested before the capacity, so an address already in a full list is not counted as
        // dropped.
        if (all.contains(address))
            continue;
        if (all.size() >= BanList::kCapacity)
            ++left;
        else
            all << address;
    }
    if (dropped)
        *dropped = left;
    return all;
}

} // namespace yrl
