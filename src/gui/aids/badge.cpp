/*
 * Draws the application icon from the compiled-in resources and puts the player-count badge on
 * top. The functions build on each other: applicationIconWithBadge() wraps the image of
 * badgedIcon(), which starts from plainApplicationIcon() and adds the picture that
 * badgeResourceFor() names. An image that cannot be read is logged, and the caller still gets a
 * canvas of the full size.
 */
#include "aids/badge.h"

#include "aids/logging.h"

#include <QDebug>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <mutex>

// The resources are compiled into a static library; nothing else would pull them into the program.
static void registerApplicationResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside yrl.
    // The once flag lets several threads ask for an icon at the same time.
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(yrlmoh); });
}

namespace yrl {

namespace {

const QString kIcnsResource = QStringLiteral(":/yrlmoh_app.icns");
const QString kPngResource = QStringLiteral(":/yrlmoh_app.png");

// The entry made for the canvas size if there is one, otherwise the largest entry.
QImage readBestEntry(const QString &path)
{
    QImageReader reader(path);
    QImage best;
    for (;;) {
        const QImage entry = reader.read();
        // A failed read ends the search but keeps the best entry found so far; if none was read,
        // the result is a null image.
        if (entry.isNull())
            break;
        if (entry.width() == kIconCanvasSize && entry.height() == kIconCanvasSize)
            return entry;
        // Areas are compared in 64 bits so that large sizes cannot overflow. With entries of 16,
        // 256 and 512 pixels square, the 512 one wins.
        if (qint64(entry.width()) * entry.height() > qint64(best.width()) * best.height())
            best = entry;
        if (!reader.jumpToNextImage())
            break;
    }
    return best;
}

} // namespace

QString badgeResourceFor(int playerCount)
{
    // Examples: 0 gives no badge, 40 gives ":/badge40.gif", 41 gives ":/badge_over_40.gif".
    if (playerCount <= 0)
        return {};
    if (playerCount > kMaxNumberedBadge)
        return QStringLiteral(":/badge_over_40.gif");
    return QStringLiteral(":/badge%1.gif").arg(playerCount);
}

QImage plainApplicationIcon()
{
    registerApplicationResources();
    QImage source = readBestEntry(kIcnsResource);
    if (source.isNull())
        source = readBestEntry(kPngResource);

    QImage canvas(kIconCanvasSize, kIconCanvasSize, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    if (source.isNull()) {
        qCWarning(lcProgram, "The application icon could not be read from the resources");
        return canvas;
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode copies the pixels with their alpha instead of blending them. The image is
    // stretched to fill the whole canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(canvas.rect(), source);
    return canvas;
}

QImage badgedIcon(int playerCount)
{
    // This call also registers the resources, so it has to come before the badge is loaded.
    QImage canvas = plainApplicationIcon();
    const QString badgePath = badgeResourceFor(playerCount);
    if (badgePath.isEmpty())
        return canvas;
    const QImage badge(badgePath);
    if (badge.isNull()) {
        qCWarning(lcProgram) << "Badge image missing:" << badgePath;
        return canvas;
    }
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(kBadgeRect, badge);
    return canvas;
}

QIcon applicationIconWithBadge(int playerCount)
{
    return QIcon(QPixmap::fromImage(badgedIcon(playerCount)));
}

} // namespace yrl
