#pragma once

#include "serverrow.h"

#include <QAbstractTableModel>
#include <QTimer>

#include <functional>

// The Servers window's table: one row per server, in the list's order (this program's run first).
// The "last answer" column ages by itself while the window is shown.
class ServerTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        AddressColumn,
        MapColumn,
        PlayersColumn,
        StateColumn,
        LastAnswerColumn,
        CurveColumn,
        ColumnCount
    };
    // The 24-hour curve of a row, as a QList<int> (see ServerRow::curve).
    static constexpr int CurveRole = Qt::UserRole + 1;
    // The row's key.
    static constexpr int KeyRole = Qt::UserRole + 2;

    explicit ServerTableModel(QObject *parent = nullptr);

    const QList<ServerRow> &rows() const { return m_rows; }
    int rowOf(const QString &key) const;
    const ServerRow *row(const QString &key) const;
    // Adds the row at `position` (-1: at the end), or replaces the row of the same key where it is.
    void setRow(const ServerRow &row, int position = -1);
    // Changes the row of `key` in place; nothing when there is none.
    void change(const QString &key, const std::function<void(ServerRow &)> &change);
    void removeRow(const QString &key);
    // Rows of keys not shown yet, added at the end in one step (the list read at the start).
    void appendRows(const QList<ServerRow> &rows);
    // The "now" the ages are counted from; the wall clock unless a test sets one.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The ages tick once a second while `on`.
    void setAging(bool on);

    // "12 s ago, 35 ms"; "never" before the first answer.
    static QString lastAnswerText(const ServerRow &row, qint64 nowMs);
    // "3 + 2 bots / 16"; "?" before the first answer.
    static QString playersText(const ServerRow &row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<ServerRow> m_rows;
    std::function<qint64()> m_clock;
    QTimer m_aging;
};
