#pragma once

#include <QByteArray>
#include <QImage>

namespace yrl::artwork {

// Encodes a small picture as a single-frame GIF89a with one transparent palette entry.
// GIF has on/off transparency only, so soft edges are blended over `backdrop` (the picture that will
// be behind the image when it is shown, same size) and become opaque; nearly clear pixels become
// transparent. Without a backdrop soft edges are blended over black. Empty when giflib fails.
QByteArray encodeGif(const QImage &image, const QImage &backdrop = QImage());

} // namespace yrl::artwork
