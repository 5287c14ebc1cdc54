/*
 * Packs square pictures into an icns container: PNG entries are collected first, because the file
 * header in front of them states the total length. Pictures without an entry type or that fail to
 * encode are skipped.
 */
#include "icnswriter.h"

#include <QBuffer>

namespace yrl::artwork {

namespace {

const char *entryType(int size)
{
    switch (size) {
    case 16:
        return "icp4";
    case 32:
        return "icp5";
    case 64:
        return "icp6";
    case 128:
        return "ic07";
    case 256:
        return "ic08";
    case 512:
        return "ic09";
    default:
        return nullptr;
    }
}

// Most significant byte first, whatever the host's byte order: 508 is stored as 00 00 01 fc.
void putBe32(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

} // namespace

QByteArray encodeIcns(const QList<QImage> &pictures)
{
    QByteArray entries;
    for (const QImage &picture : pictures) {
        const char *type = picture.width() == picture.height() ? entryType(picture.width()) : nullptr;
        if (!type)
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            continue;
        entries.append(type, 4);
        // The length includes the entry's own 8-byte header, so a 500-byte PNG is stored as 508.
        putBe32(entries, quint32(8 + png.size()));
        entries.append(png);
    }
    if (entries.isEmpty())
        return {};
    QByteArray out("icns");
    putBe32(out, quint32(8 + entries.size()));
    out.append(entries);
    return out;
}

} // namespace yrl::artwork
