#pragma once

#include "run/statuspoll.h"

#include <QAbstractTableModel>

// The player table: one row per player entry, columns "0" to "4" showing the entry's fields. It keeps
// its own copy of the list, taken on the main thread at each reload, so painting never waits on the
// supervision thread.
class PlayerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setPlayers(const QList<yrl::PlayerEntry> &players);
    const QList<yrl::PlayerEntry> &players() const { return m_players; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The column identifier: the index of the field the column shows.
    static QString columnIdentifier(int column) { return QString::number(column); }

private:
    QList<yrl::PlayerEntry> m_players;
};
