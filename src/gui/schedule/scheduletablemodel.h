#pragma once

#include "document/scheduletask.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QTimeZone>
#include <QTimer>

#include <functional>

// The schedule's tasks as the Schedule tab's table shows them, in the order they run when due in the
// same minute. The model holds the tasks: the document reads them from here and a load puts them here.
// Only the On column is edited in the table itself; everything else changes through the calls below,
// which the tab's buttons make.
class ScheduleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        OnColumn,
        WhenColumn,
        WhatColumn,
        NextRunColumn,
        ColumnCount
    };

    explicit ScheduleTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<yrl::ScheduleTask> &tasks() const { return m_tasks; }
    const yrl::ScheduleTask &task(int row) const { return m_tasks.at(row); }
    // Replaces every task (a loaded or a new document); emits no edited().
    void setTasks(const QList<yrl::ScheduleTask> &tasks);
    // The calls below are edits by the administrator's hand; they emit edited() and answer false for a
    // row that does not exist or a list that is full.
    bool appendTask(const yrl::ScheduleTask &task);
    bool replaceTask(int row, const yrl::ScheduleTask &task);
    bool removeTask(int row);
    // Swaps the row with its neighbour above (-1) or below (+1).
    bool moveTask(int row, int step);

    // The first task that cannot run as it stands: "Task 2 cannot run: ..."; empty when every task can.
    QString problemText() const;

    // The clock and the zone the Next run column is reckoned in; the computer's own unless set (tests).
    void setClock(std::function<QDateTime()> nowUtc, const QTimeZone &zone);
    // How the Next run column writes a time: "Thu 17 Dec 05:00".
    static QString nextRunText(const QDateTime &when);

signals:
    // The administrator changed the tasks: the document counts as edited.
    void edited();

private:
    void refreshNextRuns();

    QList<yrl::ScheduleTask> m_tasks;
    std::function<QDateTime()> m_nowUtc;
    QTimeZone m_zone;
    // Keeps the Next run column current as the minutes pass.
    QTimer m_minuteTimer;
};
