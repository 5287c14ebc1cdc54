#include "playertablemodel.h"

void PlayerTableModel::setPlayers(const QList<yrl::PlayerEntry> &players)
{
    beginResetModel();
    m_players = players;
    endResetModel();
}

int PlayerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_players.size());
}

int PlayerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant PlayerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_players.size() || index.column() >= 5)
        return {};
    const yrl::PlayerEntry &entry = m_players[index.row()];
    const QString &field = index.column() == 3 ? entry.shownName() : entry[index.column()];
    if (role == Qt::DisplayRole)
        return field;
    if (role == Qt::TextAlignmentRole && index.column() != 3 && index.column() != 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 5)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            //: Column header: the player's client number on the server.
            return tr("Client");
        case 1:
            //: Column header: the player's network round trip in milliseconds.
            return tr("Ping");
        case 2:
            //: Column header: the player's score.
            return tr("Score");
        case 3:
            //: Column header: the player's name.
            return tr("Name");
        default:
            //: Column header: the player's network address.
            return tr("Address");
        }
    }
    if (role == Qt::UserRole)
        return columnIdentifier(section);
    return {};
}
