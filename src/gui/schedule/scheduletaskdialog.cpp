#include "scheduletaskdialog.h"

#include "aids/statusline.h"

#include <QCompleter>
#include <QPushButton>
#include <QStringListModel>

using yrl::ScheduleTask;
using Repeat = ScheduleTask::Repeat;
using Action = ScheduleTask::Action;

ScheduleTaskDialog::ScheduleTaskDialog(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
    //: How often a scheduled task repeats.
    ui.taskRepeat->addItem(tr("Daily"), int(Repeat::Daily));
    //: How often a scheduled task repeats: on the weekdays ticked below.
    ui.taskRepeat->addItem(tr("On weekdays"), int(Repeat::Weekdays));
    ui.taskRepeat->addItem(tr("Every N hours"), int(Repeat::EveryHours));
    ui.taskAction->addItem(tr("Restart the server"), int(Action::Restart));
    ui.taskAction->addItem(tr("Quit the server"), int(Action::Quit));
    ui.taskAction->addItem(tr("Change the map"), int(Action::ChangeMap));
    //: A scheduled task's action: a text said to the players on the server.
    ui.taskAction->addItem(tr("Say"), int(Action::Say));
    //: A scheduled task's action: a line sent to the server's console.
    ui.taskAction->addItem(tr("Console line"), int(Action::Console));
    // The problem names what was typed; it is never taken for markup.
    ui.taskProblem->setTextFormat(Qt::PlainText);

    m_maps = new QStringListModel(this);
    m_mapCompleter = new QCompleter(m_maps, this);
    m_mapCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    m_mapCompleter->setFilterMode(Qt::MatchContains);

    connect(ui.taskButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.taskButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(ui.taskRepeat, &QComboBox::currentIndexChanged, this, &ScheduleTaskDialog::refresh);
    connect(ui.taskAction, &QComboBox::currentIndexChanged, this, &ScheduleTaskDialog::refresh);
    connect(ui.taskTime, &QTimeEdit::timeChanged, this, &ScheduleTaskDialog::refresh);
    connect(ui.taskEveryHours, &QSpinBox::valueChanged, this, &ScheduleTaskDialog::refresh);
    connect(ui.taskArgument, &QLineEdit::textChanged, this, &ScheduleTaskDialog::refresh);
    for (QCheckBox *day : dayBoxes())
        connect(day, &QCheckBox::toggled, this, &ScheduleTaskDialog::refresh);

    ScheduleTask proposal;
    proposal.time = QTime(5, 0);
    proposal.action = Action::Restart;
    setTask(proposal);
}

QList<QCheckBox *> ScheduleTaskDialog::dayBoxes() const
{
    // Monday first, as the weekday bits count.
    return {ui.taskMonday, ui.taskTuesday,  ui.taskWednesday, ui.taskThursday,
            ui.taskFriday, ui.taskSaturday, ui.taskSunday};
}

void ScheduleTaskDialog::setTask(const ScheduleTask &task)
{
    ui.taskRepeat->setCurrentIndex(ui.taskRepeat->findData(int(task.repeat)));
    ui.taskTime->setTime(task.time.isValid() ? QTime(task.time.hour(), task.time.minute()) : QTime(0, 0));
    const QList<QCheckBox *> days = dayBoxes();
    for (int d = 0; d < days.size(); ++d)
        days.at(d)->setChecked(task.weekdays & (1 << d));
    if (task.everyHours >= ui.taskEveryHours->minimum() && task.everyHours <= ui.taskEveryHours->maximum())
        ui.taskEveryHours->setValue(task.everyHours);
    ui.taskAction->setCurrentIndex(ui.taskAction->findData(int(task.action)));
    ui.taskArgument->setText(task.argument);
    ui.taskEnabled->setChecked(task.enabled);
    refresh();
}

ScheduleTask ScheduleTaskDialog::task() const
{
    ScheduleTask task;
    task.repeat = Repeat(ui.taskRepeat->currentData().toInt());
    task.time = ui.taskTime->time();
    task.time = QTime(task.time.hour(), task.time.minute());
    if (task.repeat == Repeat::Weekdays) {
        const QList<QCheckBox *> days = dayBoxes();
        for (int d = 0; d < days.size(); ++d)
            if (days.at(d)->isChecked())
                task.weekdays |= quint8(1 << d);
    }
    if (task.repeat == Repeat::EveryHours)
        task.everyHours = ui.taskEveryHours->value();
    task.action = Action(ui.taskAction->currentData().toInt());
    if (task.action != Action::Restart && task.action != Action::Quit)
        task.argument = ui.taskArgument->text().trimmed();
    task.enabled = ui.taskEnabled->isChecked();
    return task;
}

void ScheduleTaskDialog::setMaps(const QStringList &maps)
{
    m_maps->setStringList(maps);
}

void ScheduleTaskDialog::refresh()
{
    const ScheduleTask shown = task();
    const bool weekdays = shown.repeat == Repeat::Weekdays;
    const bool everyHours = shown.repeat == Repeat::EveryHours;
    ui.taskDaysCaption->setVisible(weekdays);
    ui.taskDays->setVisible(weekdays);
    ui.taskEveryHoursCaption->setVisible(everyHours);
    ui.taskEveryHours->setVisible(everyHours);
    if (everyHours) {
        //: Caption of the time of a task repeated every N hours: the first time of the day.
        ui.taskTimeCaption->setText(tr("From:"));
    } else {
        //: Caption of the time a task runs.
        ui.taskTimeCaption->setText(tr("At:"));
    }
    //: Follows the first time of the day of a task repeated every %1 hours.
    ui.taskTimeNote->setText(
        everyHours ? tr("then every %1 h until midnight, afresh each day").arg(ui.taskEveryHours->value()) : QString());

    const bool stops = shown.action == Action::Restart || shown.action == Action::Quit;
    ui.taskActionHint->setVisible(stops);
    ui.taskArgumentCaption->setEnabled(!stops);
    ui.taskArgument->setEnabled(!stops);
    switch (shown.action) {
    case Action::ChangeMap:
        ui.taskArgumentCaption->setText(tr("Map:"));
        ui.taskArgument->setPlaceholderText(QStringLiteral("obj/obj_team2"));
        break;
    case Action::Console:
        //: Caption of the console line a task sends to the server.
        ui.taskArgumentCaption->setText(tr("Line:"));
        ui.taskArgument->setPlaceholderText(QStringLiteral("g_gravity 800"));
        break;
    default:
        //: Caption of the text a task says to the players.
        ui.taskArgumentCaption->setText(tr("Text:"));
        //: An example of a text said to the players, shown in the empty field.
        ui.taskArgument->setPlaceholderText(stops ? QString() : tr("Welcome to the server"));
        break;
    }
    // Only a map name is completed: the maps would get in the way of a text or a console line.
    ui.taskArgument->setCompleter(shown.action == Action::ChangeMap ? m_mapCompleter : nullptr);

    const QString problem = yrl::scheduleTaskProblem(shown);
    setStatusLine(ui.taskProblem, problem, StatusColour::Red);
    if (QPushButton *ok = ui.taskButtons->button(QDialogButtonBox::Ok))
        ok->setEnabled(problem.isEmpty());
}
