/*
 * Encodes a picture as GIF bytes in memory. Each pixel is either marked clear or blended to an
 * opaque colour, the blended colours are counted, and the commonest fill the palette. The rows
 * then go through giflib as palette indices, and a callback collects what giflib emits in a
 * QByteArray. Index 0 is reserved for clear pixels, so a colour's GIF index is its position in the
 * palette list plus one.
 */
#include "gifwriter.h"

#include <QHash>
#include <QList>

#include <gif_lib.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace yrl::artwork {

namespace {

constexpr int kTransparentIndex = 0;
constexpr int kMaxOpaqueColours = 255;
// Pixels at least this opaque are kept (blended over the backdrop); fainter ones show what is behind.
constexpr int kOpaqueThreshold = 24;

// Squared distance is enough because results are only compared with each other; the largest, 3 ×
// 255², is 195075 and fits an int.
int colourDistance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// Output callback for giflib. UserData is the pointer handed to EGifOpen, so that byte array must
// outlive the GIF handle; giflib takes a return value other than `length` as a failed write.
int appendToByteArray(GifFileType *gif, const GifByteType *bytes, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(bytes), length);
    return length;
}

} // namespace

QByteArray encodeGif(const QImage &image, const QImage &backdrop)
{
    // Straight alpha is needed here: the blend below multiplies by alpha itself, and premultiplied
    // channels would be darkened twice.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // A backdrop of another size is ignored, which also keeps behind.pixel(x, y) within bounds.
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
            // Adding 127 rounds to the nearest value: 200 over 50 at alpha 100 is 27750 / 255 =
            // 108.8, which gives 109 where plain division would give 108.
            auto mix = [alpha](int over, int back) { return (over * alpha + back * (255 - alpha) + 127) / 255; };
            const QRgb rgb =
                qRgb(mix(qRed(px), qRed(under)), mix(qGreen(px), qGreen(under)), mix(qBlue(px), qBlue(under)));
            flat[i] = rgb;
            ++frequency[rgb];
        }
    }

    // Most frequent colours win a palette entry; the rest take the nearest one kept.
    QList<QRgb> palette;
    palette.reserve(frequency.size());
    for (auto it = frequency.cbegin(); it != frequency.cend(); ++it)
        palette.append(it.key());
    // Ties are broken by colour value because QHash iteration order can differ between runs;
    // without that, the same picture could produce different bytes.
    std::sort(palette.begin(), palette.end(), [&frequency](QRgb a, QRgb b) {
        return frequency.value(a) != frequency.value(b) ? frequency.value(a) > frequency.value(b) : a < b;
    });
    if (palette.size() > kMaxOpaqueColours)
        palette.resize(kMaxOpaqueColours);
    QHash<QRgb, int> indexOf;
    for (int i = 0; i < palette.size(); ++i)
        indexOf.insert(palette[i], i + 1);

    // Returns the GIF index of a colour, searching the palette only when the colour has no entry
    // of its own. It is called for opaque pixels only, so the palette holds at least one colour by
    // then.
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
        // Remembers the match, so further pixels of this colour skip the search.
        indexOf.insert(rgb, best);
        return best;
    };

    // Entry 0 is the transparent one; the kept colours follow it.
    ColorMapObject *colours = GifMakeMapObject(256, nullptr);
    if (!colours)
        return {};
    for (int i = 0; i < 256; ++i) {
        const QRgb rgb = (i >= 1 && i <= palette.size()) ? palette[i - 1] : qRgb(0, 0, 0);
        colours->Colors[i] = GifColorType{GifByteType(qRed(rgb)), GifByteType(qGreen(rgb)), GifByteType(qBlue(rgb))};
    }

    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendToByteArray, &error);
    if (!gif) {
        GifFreeMapObject(colours);
        return {};
    }
    // Transparency needs the 89a format's graphic control extension: no delay, entry 0 is clear.
    EGifSetGifVersion(gif, true);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = kTransparentIndex;
    GifByteType extension[4];
    const size_t extensionLength = EGifGCBToExtension(&control, extension);

    // The order matters: a graphic control extension applies to the image that follows it. The
    // first failing call stops the chain, and the row loop is then skipped.
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, colours) == GIF_OK
              && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) == GIF_OK
              && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const qsizetype i = qsizetype(y) * width + x;
            row[size_t(x)] = GifPixelType(clear[i] ? kTransparentIndex : paletteIndex(flat[i]));
        }
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    // Closing stands on the left of && so that it runs even after an earlier failure and releases
    // the handle.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(colours);
    return ok ? out : QByteArray();
}

} // namespace yrl::artwork
