#pragma once

#include "document/scheduletask.h"
#include "ui_scheduletaskdialog.h"

#include <QDialog>
#include <QStringList>

class QCompleter;
class QStringListModel;

// Adds or edits one task of the schedule. OK stays off, and the dialog says why, while the task could
// not run as it stands.
class ScheduleTaskDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ScheduleTaskDialog(QWidget *parent = nullptr);

    void setTask(const yrl::ScheduleTask &task);
    // The task as the dialog shows it. Only what its repeat and action use is kept: a daily task has
    // no weekdays, a restart no text.
    yrl::ScheduleTask task() const;
    // The maps a map task is offered as it is typed.
    void setMaps(const QStringList &maps);

    Ui::ScheduleTaskDialog ui;

private:
    // The rows that fit the repeat and the action, and the problem with OK off while there is one.
    void refresh();
    QList<QCheckBox *> dayBoxes() const;

    QCompleter *m_mapCompleter = nullptr;
    QStringListModel *m_maps = nullptr;
};
