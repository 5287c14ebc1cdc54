/*
 * Paints two images with QPainter, each on its own transparent canvas: a square application icon
 * with a star on a rounded plate, and a round red badge carrying a short label. The icon is laid
 * out in fixed design units and scaled to the requested size, while the badge works directly in
 * the pixels of kBadgeRect. Both paint from back to front, so the order of the drawing calls
 * decides what stays visible. They share the palette and the font helper.
 */
#include "artwork.h"

#include "aids/badge.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace yrl::artwork {

namespace {

constexpr double kDesignSize = 128.0;
const QColor kOliveLight(0x74, 0x80, 0x3e);
const QColor kOliveDark(0x36, 0x3d, 0x15);
const QColor kKhaki(0xd8, 0xc9, 0x8e);
const QColor kKhakiLight(0xf2, 0xe7, 0xb6);
const QColor kKhakiDark(0xa8, 0x94, 0x55);
const QColor kInk(0x24, 0x29, 0x0c);
const QColor kBadgeRed(0xc8, 0x10, 0x24);
const QColor kBadgeRedLight(0xf0, 0x3a, 0x44);

// Walks ten corners in steps of 36 degrees, starting straight up because y grows downwards, and
// alternates outer and inner radius. With centre (64, 80) and radius 36, the first corner is (64,
// 44) and the second about (72.1, 68.9).
QPainterPath starPath(QPointF centre, double outerRadius)
{
    // Inner radius of a regular five-pointed star.
    const double innerRadius = outerRadius * 0.382;
    QPainterPath path;
    for (int k = 0; k < 10; ++k) {
        const double angle = (-90.0 + 36.0 * k) * std::numbers::pi / 180.0;
        const double radius = (k % 2 == 0) ? outerRadius : innerRadius;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        if (k == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

QFont boldFont(double pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Black);
    // QFont needs a pixel size above zero, so a value such as 0.4, which rounds to 0, is raised to
    // 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

} // namespace

QImage drawApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on all coordinates, pen widths and font sizes are in design units; at size 64 each
    // unit covers half a pixel.
    painter.scale(size / kDesignSize, size / kDesignSize);

    const QRectF plate(4, 4, 120, 120);
    QLinearGradient plateFill(plate.topLeft(), plate.bottomLeft());
    plateFill.setColorAt(0.0, kOliveLight);
    plateFill.setColorAt(1.0, kOliveDark);
    painter.setPen(QPen(kKhaki, 3.5));
    painter.setBrush(plateFill);
    // The inset is half the pen width, so the outer edge of the 3.5 unit stroke falls exactly on
    // the plate's edge.
    painter.drawRoundedRect(plate.adjusted(1.75, 1.75, -1.75, -1.75), 22, 22);
    painter.setPen(QPen(QColor(0, 0, 0, 90), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(plate.adjusted(6, 6, -6, -6), 17, 17);

    // Below 48 pixels the letters are dropped and the star grows. Its lower points reach only
    // about 0.81 of the radius, so a centre at 68 spans roughly 20 to 107 and looks centred on the
    // plate.
    const bool lettered = size >= 48;
    const QPointF starCentre = lettered ? QPointF(64, 80) : QPointF(64, 68);
    const double starRadius = lettered ? 36 : 48;

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 80));
    // The shadow has to come before the star, which then covers all but the offset edge.
    painter.drawPath(starPath(starCentre + QPointF(2, 3), starRadius));
    QLinearGradient starFill(starCentre - QPointF(0, starRadius), starCentre + QPointF(0, starRadius));
    starFill.setColorAt(0.0, kKhakiLight);
    starFill.setColorAt(1.0, kKhakiDark);
    // The small icon gets a wider outline to offset the scaling: at size 32, 4 units are still one
    // full pixel.
    painter.setPen(QPen(kInk, lettered ? 2.5 : 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(starFill);
    painter.drawPath(starPath(starCentre, starRadius));

    if (lettered) {
        QFont font = boldFont(30);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        painter.setFont(font);
        const QRectF band(4, 11, 120, 34);
        painter.setPen(QColor(0, 0, 0, 110));
        painter.drawText(band.translated(1.5, 2), Qt::AlignCenter, QStringLiteral("YRL"));
        painter.setPen(kKhakiLight);
        painter.drawText(band, Qt::AlignCenter, QStringLiteral("YRL"));
    }
    return image;
}

QImage drawBadge(const QString &label)
{
    const QSize size = kBadgeRect.size();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // The smaller side sets the radius, and one pixel is left free so the smoothed rim is not
    // clipped.
    const double rimRadius = qMin(size.width(), size.height()) / 2.0 - 1.0;
    // The red disc is painted over the white one, which leaves a white ring 3 pixels wide.
    const double discRadius = rimRadius - 3.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, rimRadius, rimRadius);
    QRadialGradient discFill(centre - QPointF(discRadius * 0.35, discRadius * 0.45), discRadius * 1.4);
    discFill.setColorAt(0.0, kBadgeRedLight);
    discFill.setColorAt(1.0, kBadgeRed);
    painter.setBrush(discFill);
    painter.drawEllipse(centre, discRadius, discRadius);

    // Largest type whose ink fits the disc, so one digit reads as well as "40+".
    const double maxInkWidth = discRadius * 1.55;
    QFont font = boldFont(26);
    QRectF ink;
    // Tries whole sizes from 26 down to 8 and stops at the first that fits. If none does, font and
    // ink still hold the 8 pixel values and the label is drawn wider than the limit.
    for (double pixelSize = 26; pixelSize >= 8; pixelSize -= 1) {
        font = boldFont(pixelSize);
        ink = QFontMetricsF(font).tightBoundingRect(label);
        if (ink.width() <= maxInkWidth)
            break;
    }
    // The ink rectangle is relative to the text origin, so subtracting its centre puts the visible
    // glyphs in the middle. With the disc centre at (20, 20) and the ink centre at (7, -9), the
    // origin becomes (13, 29).
    const QPointF baseline(centre.x() - ink.center().x(), centre.y() - ink.center().y());
    QPainterPath text;
    text.addText(baseline, font, label);
    painter.setBrush(Qt::white);
    painter.drawPath(text);
    return image;
}

} // namespace yrl::artwork
