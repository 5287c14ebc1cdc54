#pragma once

#include <QByteArray>
#include <QList>
#include <QImage>

namespace yrl::artwork {

// Builds an .icns container holding one PNG-compressed entry per picture. Only the square sizes
// 16, 32, 64, 128, 256 and 512 have an entry type; other sizes are left out. Returns an empty
// array when no picture could be stored.
QByteArray encodeIcns(const QList<QImage> &pictures);

} // namespace yrl::artwork
