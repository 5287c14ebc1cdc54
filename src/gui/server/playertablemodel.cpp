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
    static const char *const titles[] = {"Client", "Ping", "Score", "Name", "Address"};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(titles[section]);
    if (role == Qt::UserRole)
        return columnIdentifier(section);
    return {};
}
