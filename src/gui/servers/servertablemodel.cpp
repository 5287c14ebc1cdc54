#include "servertablemodel.h"

#include "history/runrecord.h"

#include <QColor>
#include <QDateTime>

QString ServerRow::stateText(State state)
{
    switch (state) {
    // The State column of the Servers window.
    case State::Asking:
        //: A server's state in the Servers window: no answer to the status question yet.
        return ServerTableModel::tr("asking...");
    case State::Connecting:
        return ServerTableModel::tr("connecting...");
    case State::Starting:
        return ServerTableModel::tr("starting...");
    case State::RunningHere:
        //: A server's state in the Servers window: the server this program runs on this computer.
        return ServerTableModel::tr("running here");
    case State::Administered:
        //: A server's state in the Servers window: a remote-console session with it is open.
        return ServerTableModel::tr("administered");
    case State::Watched:
        //: A server's state in the Servers window: only its public status is asked for.
        return ServerTableModel::tr("watched");
    case State::NotAnswering:
        return ServerTableModel::tr("not answering");
    case State::Unreachable:
        //: A server's state in the Servers window: its host name does not resolve.
        return ServerTableModel::tr("unreachable");
    }
    return {};
}

void ServerRow::addToCurve(int humans, qint64 nowMs)
{
    constexpr qint64 hourMs = 3600 * 1000;
    const qint64 hour = nowMs / hourMs;
    if (curve.isEmpty() || curveHour <= 0 || hour - curveHour >= curve.size() || hour < curveHour) {
        curve = QList<int>(std::max<qsizetype>(curve.size(), 24), -1);
        curveHour = hour;
    }
    if (hour > curveHour) {
        const qsizetype shift = qsizetype(hour - curveHour);
        curve.remove(0, shift);
        curve.append(QList<int>(shift, -1));
        curveHour = hour;
    }
    curve.last() = std::max(curve.last(), humans);
}

ServerTableModel::ServerTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_aging.setInterval(1000);
    connect(&m_aging, &QTimer::timeout, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, LastAnswerColumn), index(int(m_rows.size()) - 1, LastAnswerColumn));
    });
}

void ServerTableModel::setAging(bool on)
{
    on ? m_aging.start() : m_aging.stop();
}

int ServerTableModel::rowOf(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return i;
    return -1;
}

const ServerRow *ServerTableModel::row(const QString &key) const
{
    const int at = rowOf(key);
    return at < 0 ? nullptr : &m_rows[at];
}

void ServerTableModel::setRow(const ServerRow &row, int position)
{
    const int at = rowOf(row.key);
    if (at >= 0) {
        m_rows[at] = row;
        emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
        return;
    }
    const int place = position < 0 || position > m_rows.size() ? int(m_rows.size()) : position;
    beginInsertRows(QModelIndex(), place, place);
    m_rows.insert(place, row);
    endInsertRows();
}

void ServerTableModel::change(const QString &key, const std::function<void(ServerRow &)> &change)
{
    const int at = rowOf(key);
    if (at < 0)
        return;
    change(m_rows[at]);
    emit dataChanged(index(at, 0), index(at, ColumnCount - 1));
}

void ServerTableModel::appendRows(const QList<ServerRow> &rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
}

void ServerTableModel::removeRow(const QString &key)
{
    const int at = rowOf(key);
    if (at < 0)
        return;
    beginRemoveRows(QModelIndex(), at, at);
    m_rows.removeAt(at);
    endRemoveRows();
}

QString ServerTableModel::lastAnswerText(const ServerRow &row, qint64 nowMs)
{
    if (row.lastAnswerMs <= 0)
        //: In the Last answer column: the server has not answered yet.
        return tr("never");
    const qint64 seconds = std::max<qint64>(0, (nowMs - row.lastAnswerMs) / 1000);
    QString age;
    if (seconds < 120)
        //: When the server last answered: %1 seconds ago.
        age = tr("%1 s ago").arg(seconds);
    else if (seconds < 2 * 3600)
        age = tr("%1 min ago").arg(seconds / 60);
    else
        age = tr("%1 h ago").arg(seconds / 3600);
    //: %1: when the server last answered ("12 s ago"), %2: the answer's round trip in milliseconds.
    return row.roundTripMs >= 0 ? tr("%1, %2 ms").arg(age, QString::number(row.roundTripMs)) : age;
}

QString ServerTableModel::playersText(const ServerRow &row)
{
    if (row.humans < 0)
        return QStringLiteral("?");
    QString text = QString::number(row.humans);
    if (row.bots > 0) {
        const QString bots = QString::number(row.bots);
        if (row.bots == 1) {
            //: In the Players column: %1 human players and %2 (one) bot.
            text = tr("%1 + %2 bot").arg(text, bots);
        } else {
            //: In the Players column: %1 human players and %2 bots.
            text = tr("%1 + %2 bots").arg(text, bots);
        }
    }
    if (row.maxPlayers > 0)
        text += QStringLiteral(" / %1").arg(row.maxPlayers);
    return text;
}

int ServerTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ServerTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ServerTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ServerRow &row = m_rows[index.row()];
    if (role == KeyRole)
        return row.key;
    if (role == CurveRole && index.column() == CurveColumn)
        return QVariant::fromValue(row.curve);
    if (role == Qt::ToolTipRole) {
        if (index.column() == StateColumn && !row.problem.isEmpty())
            return row.problem;
        if (index.column() == NameColumn || index.column() == AddressColumn)
            return row.address;
        if (index.column() == CurveColumn && !row.curve.isEmpty()) {
            const int most = *std::max_element(row.curve.cbegin(), row.curve.cend());
            return most < 0 ? tr("No history of the last 24 hours.")
                            : tr("Most players in one hour of the last 24: %1").arg(most);
        }
        return {};
    }
    if (role == Qt::ForegroundRole && index.column() == StateColumn) {
        if (row.state == ServerRow::State::NotAnswering || row.state == ServerRow::State::Unreachable)
            return QColor(0xc0, 0, 0);
        return {};
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case NameColumn:
        // Names come from the list or from the servers themselves: one plain line each.
        return yrl::printableLine(row.name);
    case AddressColumn:
        return row.address;
    case MapColumn:
        return yrl::printableLine(row.map);
    case PlayersColumn:
        return playersText(row);
    case StateColumn:
        return ServerRow::stateText(row.state);
    case LastAnswerColumn:
        return lastAnswerText(row, m_clock());
    default:
        return {};
    }
}

QVariant ServerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        //: Column header of the Servers window: the server's name.
        return tr("Name");
    case AddressColumn:
        //: Column header of the Servers window: the server's host:port.
        return tr("Address");
    case MapColumn:
        //: Column header of the Servers window: the map the server plays.
        return tr("Map");
    case PlayersColumn:
        return tr("Players");
    case StateColumn:
        //: Column header of the Servers window: what the program knows of the server (watched, administered, ...).
        return tr("State");
    case LastAnswerColumn:
        //: Column header of the Servers window: when the server last answered.
        return tr("Last answer");
    case CurveColumn:
        //: Column header of the Servers window: a small curve of the players over the last 24 hours.
        return tr("Last 24 hours");
    default:
        return {};
    }
}
