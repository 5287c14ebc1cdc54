/*
 * Presents a string list held elsewhere as a flat, read-only table of one column. Views are told
 * m_rows, not the list's present size, so the two may differ until reload() compares them and
 * announces the difference. Cell texts are read straight from the list, with no copy kept here.
 */
#include "listtablemodel.h"

#include <QTextDocument>

ListTableModel::ListTableModel(const QStringList *list, const QString &headerTitle, QObject *parent)
    : QAbstractTableModel(parent)
    , m_list(list)
    , m_headerTitle(headerTitle)
    , m_rows(int(list->size()))
{
}

int ListTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : m_rows;
}

int ListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ListTableModel::data(const QModelIndex &index, int role) const
{
    // Between a change of the list and the next reload a row may have no entry any more.
    if (!index.isValid() || index.row() >= m_list->size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_list->at(index.row());
    // A tooltip that looks like markup is shown as markup; names from archives are plain text.
    if (role == Qt::ToolTipRole)
        return Qt::convertFromPlainText(m_list->at(index.row()), Qt::WhiteSpaceNormal);
    return QVariant();
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return m_headerTitle;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ListTableModel::setHeaderTitle(const QString &title)
{
    if (title == m_headerTitle)
        return;
    m_headerTitle = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void ListTableModel::reload()
{
    const int rows = int(m_list->size());
    if (rows < m_rows) {
        // Both ends are inclusive: shrinking from 5 rows to 3 removes rows 3 to 4. m_rows must
        // change between begin and end, so that rowCount() agrees with what views have been told.
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    } else if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    // Surviving rows may hold different text now; an empty table has no last row to name.
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, 0), {Qt::DisplayRole, Qt::ToolTipRole});
}
