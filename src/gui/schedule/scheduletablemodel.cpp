#include "scheduletablemodel.h"

#include "i18n/translations.h"

#include "run/schedule.h"

#include <QBrush>
#include <QColor>
#include <QLocale>
#include <QTextDocument>

#include <optional>

using yrl::ScheduleTask;

ScheduleTableModel::ScheduleTableModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_nowUtc([] { return QDateTime::currentDateTimeUtc(); })
    , m_zone(QTimeZone::systemTimeZone())
{
    // Re-armed for the start of each minute, when a task may just have run and its next run moved on.
    m_minuteTimer.setSingleShot(true);
    connect(&m_minuteTimer, &QTimer::timeout, this, &ScheduleTableModel::refreshNextRuns);
    refreshNextRuns();
}

int ScheduleTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_tasks.size());
}

int ScheduleTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ScheduleTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_tasks.size())
        return QVariant();
    const ScheduleTask &task = m_tasks.at(index.row());
    const QString problem = yrl::scheduleTaskProblem(task);
    if (role == Qt::CheckStateRole && index.column() == OnColumn)
        return task.enabled ? Qt::Checked : Qt::Unchecked;
    // Texts and map names are the administrator's own: never taken for markup.
    if (role == Qt::ToolTipRole) {
        if (!problem.isEmpty())
            //: %1: why the task cannot run.
            return Qt::convertFromPlainText(tr("This task cannot run: %1").arg(problem));
        return Qt::convertFromPlainText(yrl::scheduleTaskText(task));
    }
    if (role == Qt::ForegroundRole) {
        if (!problem.isEmpty() && index.column() == NextRunColumn)
            return QBrush(QColor(0xc0, 0, 0));
        // A task that is off is still listed, but greyed.
        if (!task.enabled)
            return QBrush(QColor(0x80, 0x80, 0x80));
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case WhenColumn:
        return yrl::scheduleWhenText(task);
    case WhatColumn:
        return yrl::scheduleWhatText(task);
    case NextRunColumn: {
        if (!problem.isEmpty())
            //: In the Next run column: the task cannot run as it stands.
            return tr("! cannot run");
        const std::optional<QDateTime> next = yrl::nextRun(task, m_nowUtc(), m_zone);
        //: In the Next run column: the task has no next run.
        return next ? nextRunText(*next) : tr("never");
    }
    default:
        return QVariant();
    }
}

bool ScheduleTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_tasks.size() || index.column() != OnColumn || role != Qt::CheckStateRole)
        return false;
    const bool on = value.value<Qt::CheckState>() == Qt::Checked;
    ScheduleTask &task = m_tasks[index.row()];
    if (task.enabled == on)
        return true;
    task.enabled = on;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), ColumnCount - 1));
    emit edited();
    return true;
}

QVariant ScheduleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case OnColumn:
        //: Column header of the schedule: whether the task is switched on.
        return tr("On");
    case WhenColumn:
        //: Column header of the schedule: when the task runs.
        return tr("When");
    case WhatColumn:
        //: Column header of the schedule: what the task does.
        return tr("What");
    case NextRunColumn:
        //: Column header of the schedule: when the task runs next.
        return tr("Next run");
    default:
        return QVariant();
    }
}

Qt::ItemFlags ScheduleTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == OnColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void ScheduleTableModel::setTasks(const QList<ScheduleTask> &tasks)
{
    beginResetModel();
    m_tasks = tasks.mid(0, yrl::kMaxScheduleTasks);
    endResetModel();
}

bool ScheduleTableModel::appendTask(const ScheduleTask &task)
{
    if (m_tasks.size() >= yrl::kMaxScheduleTasks)
        return false;
    const int row = int(m_tasks.size());
    beginInsertRows(QModelIndex(), row, row);
    m_tasks.append(task);
    endInsertRows();
    emit edited();
    return true;
}

bool ScheduleTableModel::replaceTask(int row, const ScheduleTask &task)
{
    if (row < 0 || row >= m_tasks.size())
        return false;
    if (m_tasks.at(row) == task)
        return true;
    m_tasks[row] = task;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    emit edited();
    return true;
}

bool ScheduleTableModel::removeTask(int row)
{
    if (row < 0 || row >= m_tasks.size())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_tasks.removeAt(row);
    endRemoveRows();
    emit edited();
    return true;
}

bool ScheduleTableModel::moveTask(int row, int step)
{
    const int to = row + step;
    if ((step != -1 && step != 1) || row < 0 || row >= m_tasks.size() || to < 0 || to >= m_tasks.size())
        return false;
    // Moving a row down means moving it in front of the row after its neighbour.
    beginMoveRows(QModelIndex(), row, row, QModelIndex(), step < 0 ? to : to + 1);
    m_tasks.move(row, to);
    endMoveRows();
    emit edited();
    return true;
}

QString ScheduleTableModel::problemText() const
{
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        const QString problem = yrl::scheduleTaskProblem(m_tasks.at(i));
        if (!problem.isEmpty())
            //: %1: the task's number in the list, %2: why it cannot run.
            return tr("Task %1 cannot run: %2").arg(i + 1).arg(problem);
    }
    return {};
}

void ScheduleTableModel::setClock(std::function<QDateTime()> nowUtc, const QTimeZone &zone)
{
    m_nowUtc = std::move(nowUtc);
    m_zone = zone;
    refreshNextRuns();
}

QString ScheduleTableModel::nextRunText(const QDateTime &when)
{
    // Day and month names in the window's language, whatever else the desktop's locale says.
    //: The format of a task's next run in the schedule's table (QDateTime format: "Mon 21 Dec 05:00").
    return yrl::interfaceLocale().toString(when, tr("ddd d MMM HH:mm"));
}

void ScheduleTableModel::refreshNextRuns()
{
    if (!m_tasks.isEmpty())
        emit dataChanged(index(0, NextRunColumn), index(int(m_tasks.size()) - 1, NextRunColumn), {Qt::DisplayRole});
    const qint64 msIntoMinute = QDateTime::currentMSecsSinceEpoch() % 60000;
    m_minuteTimer.start(int(60000 - msIntoMinute) + 50);
}
