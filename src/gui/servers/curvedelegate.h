#pragma once

#include <QStyledItemDelegate>

// Draws a row's 24-hour curve (ServerTableModel::CurveRole) as a small line in its cell: the most
// humans of each hour, scaled to the busiest hour of that row; hours without a figure leave a gap.
class CurveDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
