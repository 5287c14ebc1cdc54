/*
 * Paints a row's hourly figures as a line graph in its table cell, on top of the cell the base
 * class draws. With fewer than two figures, or a cell too small, no graph is drawn.
 */
#include "curvedelegate.h"

#include "servertablemodel.h"

#include <QPainter>
#include <QPainterPath>

void CurveDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The invalid index gives the base class no text to draw, so just the background and the
    // selection appear.
    QStyledItemDelegate::paint(painter, option, QModelIndex());
    const QList<int> curve = index.data(ServerTableModel::CurveRole).value<QList<int>>();
    const int peak = curve.isEmpty() ? 0 : *std::max_element(curve.begin(), curve.end());
    const QRectF area = QRectF(option.rect).adjusted(4, 4, -4, -4);
    if (curve.size() < 2 || area.width() < 4 || area.height() < 4)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1));
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    const QColor ink =
        option.state & QStyle::State_Selected ? option.palette.highlightedText().color() : QColor(0x20, 0x60, 0xb0);
    painter->setPen(QPen(ink, 1.5));
    const qreal step = area.width() / qreal(curve.size() - 1);
    QPainterPath path;
    bool drawing = false;
    for (int i = 0; i < curve.size(); ++i) {
        // A negative figure lifts the pen; the next known one begins a new piece with moveTo.
        if (curve[i] < 0) {
            drawing = false;
            continue;
        }
        // With a peak of 40, a figure of 10 sits a quarter of the way up.
        const qreal share = peak > 0 ? qreal(curve[i]) / peak : 0;
        const QPointF point(area.left() + i * step, area.bottom() - share * area.height());
        drawing ? path.lineTo(point) : path.moveTo(point);
        drawing = true;
    }
    painter->drawPath(path);
    painter->restore();
}

QSize CurveDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(110, 22));
}
