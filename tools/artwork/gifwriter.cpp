#include "gifwriter.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <limits>

namespace yrl::artwork {

namespace {

constexpr int kTransparentIndex = 0;
constexpr int kMaxOpaqueColours = 255;
// Pixels at least this opaque are kept (blended over the backdrop); fainter ones show what is behind.
constexpr int kOpaqueThreshold = 24;

void putLe16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

int colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Packs variable-width codes LSB first, as GIF wants, and cuts them into sub-blocks of at most 255 bytes.
class CodePacker {
public:
    void put(int code, int width)
    {
        m_bits |= quint32(code) << m_bitCount;
        m_bitCount += width;
        while (m_bitCount >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_bitCount -= 8;
        }
    }

    QByteArray finishBlocks()
    {
        if (m_bitCount > 0)
            m_bytes.append(char(m_bits & 0xff));
        QByteArray out;
        for (qsizetype at = 0; at < m_bytes.size(); at += 255) {
            const qsizetype length = std::min<qsizetype>(255, m_bytes.size() - at);
            out.append(char(length));
            out.append(m_bytes.mid(at, length));
        }
        out.append('\0');
        return out;
    }

private:
    quint32 m_bits = 0;
    int m_bitCount = 0;
    QByteArray m_bytes;
};

} // namespace

QByteArray encodeGif(const QImage &image, const QImage &backdrop)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    const bool haveBackdrop = !backdrop.isNull() && backdrop.size() == image.size();
    const QImage behind = haveBackdrop ? backdrop.convertToFormat(QImage::Format_RGB32) : QImage();
    const int width = source.width();
    const int height = source.height();

    // Flatten every kept pixel to an opaque colour and count how often each appears.
    QList<QRgb> flat(qsizetype(width) * height, 0);
    QList<bool> clear(qsizetype(width) * height, false);
    QHash<QRgb, int> frequency;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb px = source.pixel(x, y);
            const qsizetype i = qsizetype(y) * width + x;
            const int alpha = qAlpha(px);
            if (alpha < kOpaqueThreshold) {
                clear[i] = true;
                continue;
            }
            const QRgb under = haveBackdrop ? behind.pixel(x, y) : qRgb(0, 0, 0);
            auto mix = [alpha](int over, int back) { return (over * alpha + back * (255 - alpha) + 127) / 255; };
            const QRgb rgb = qRgb(mix(qRed(px), qRed(under)), mix(qGreen(px), qGreen(under)),
                                  mix(qBlue(px), qBlue(under)));
            flat[i] = rgb;
            ++frequency[rgb];
        }
    }

    // Most frequent colours win a palette entry; the rest take the nearest one kept.
    QList<QRgb> palette;
    palette.reserve(frequency.size());
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it)
        palette.append(it.key());
    std::sort(palette.begin(), palette.end(), [&frequency](QRgb a, QRgb b) {
        return frequency.value(a) != frequency.value(b) ? frequency.value(a) > frequency.value(b) : a < b;
    });
    if (palette.size() > kMaxOpaqueColours)
        palette.resize(kMaxOpaqueColours);
    QHash<QRgb, int> indexOf;
    for (int i = 0; i < palette.size(); ++i)
        indexOf.insert(palette[i], i + 1);

    auto paletteIndex = [&](QRgb rgb) {
        const auto found = indexOf.constFind(rgb);
        if (found != indexOf.cend())
            return found.value();
        int best = 1;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < palette.size(); ++i) {
            const int d = colourDistance(rgb, palette[i]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i + 1;
            }
        }
        indexOf.insert(rgb, best);
        return best;
    };

    QByteArray out("GIF89a");
    putLe16(out, width);
    putLe16(out, height);
    out.append(char(0xf7)); // global colour table of 256 entries, 8 bits per primary
    out.append(char(kTransparentIndex));
    out.append('\0');
    for (int i = 0; i < 256; ++i) {
        const QRgb rgb = (i >= 1 && i <= palette.size()) ? palette[i - 1] : qRgb(0, 0, 0);
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    // Graphic control extension: no delay, entry 0 is transparent.
    out.append("\x21\xf9\x04\x01\x00\x00", 6);
    out.append(char(kTransparentIndex));
    out.append('\0');
    // Image descriptor covering the whole screen, no local table, not interlaced.
    out.append(char(0x2c));
    putLe16(out, 0);
    putLe16(out, 0);
    putLe16(out, width);
    putLe16(out, height);
    out.append('\0');

    // Pixels go out as literal 9-bit codes with a clear code before the decoder's table would widen
    // the codes: no decoder can disagree about code widths, and badge-sized pictures stay small anyway.
    constexpr int kMinCodeSize = 8;
    constexpr int kClearCode = 1 << kMinCodeSize;
    constexpr int kEndCode = kClearCode + 1;
    constexpr int kCodeWidth = kMinCodeSize + 1;
    constexpr int kLiteralsPerClear = 250;
    out.append(char(kMinCodeSize));
    CodePacker packer;
    int sinceClear = kLiteralsPerClear;
    for (qsizetype i = 0; i < flat.size(); ++i) {
        if (sinceClear == kLiteralsPerClear) {
            packer.put(kClearCode, kCodeWidth);
            sinceClear = 0;
        }
        packer.put(clear[i] ? kTransparentIndex : paletteIndex(flat[i]), kCodeWidth);
        ++sinceClear;
    }
    packer.put(kEndCode, kCodeWidth);
    out.append(packer.finishBlocks());
    out.append(char(0x3b));
    return out;
}

} // namespace yrl::artwork
