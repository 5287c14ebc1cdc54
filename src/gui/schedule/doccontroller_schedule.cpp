#include "settings/doccontroller.h"

#include "aids/dialogs.h"
#include "aids/statusline.h"
#include "app/mainwindow.h"
#include "document/settingdescription.h"
#include "schedule/scheduletablemodel.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimeZone>

using yrl::ScheduleTask;

namespace {

// "Times are this computer's local time (Europe/Berlin, CET)."
QString scheduleZoneText()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QString id = QString::fromUtf8(zone.id());
    const QString abbreviation = zone.abbreviation(QDateTime::currentDateTime());
    QString name = id;
    if (name.isEmpty())
        name = abbreviation;
    else if (!abbreviation.isEmpty() && abbreviation != id)
        name += QStringLiteral(", ") + abbreviation;
    if (name.isEmpty())
        return QCoreApplication::translate("DocController", "Times are this computer's local time.");
    //: %1: the time zone, e.g. "Europe/Berlin, CET".
    return QCoreApplication::translate("DocController", "Times are this computer's local time (%1).").arg(name);
}

// What a new task starts as: a nightly restart, the most common task of all.
ScheduleTask proposedTask()
{
    ScheduleTask task;
    task.repeat = ScheduleTask::Repeat::Daily;
    task.time = QTime(5, 0);
    task.action = ScheduleTask::Action::Restart;
    return task;
}

// The maps a map task is offered: those found in the game folder, and those of the rotation (all there
// is while the folder is not usable).
QStringList scheduleMapChoices(const QStringList &available, const QStringList &rotation)
{
    QStringList maps = available;
    for (const QString &map : rotation)
        if (!maps.contains(map))
            maps << map;
    return maps;
}

} // namespace

void DocController::connectScheduleActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    QTableView *table = ui.scheduleTable;
    scheduleModel = new ScheduleTableModel(this);
    table->setModel(scheduleModel);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers); // On is ticked in place; the rest in the dialog
    table->setWordWrap(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionsClickable(false); // rows keep the list's order; nothing sorts them
    header->setSectionResizeMode(ScheduleTableModel::OnColumn, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(ScheduleTableModel::WhenColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(ScheduleTableModel::WhatColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ScheduleTableModel::NextRunColumn, QHeaderView::ResizeToContents);
    header->resizeSection(ScheduleTableModel::WhenColumn,
                          table->fontMetrics().horizontalAdvance(QStringLiteral("Mon, Tue, Wed, Thu, Fri at 00:00  ")));

    ui.scheduleProblem->setTextFormat(Qt::PlainText);
    ui.restartWarningsStatus->setTextFormat(Qt::PlainText);
    ui.scheduleZoneNote->setText(scheduleZoneText());

    // Ticking On in the table, like every button here, is an edit of the document.
    connect(scheduleModel, &ScheduleTableModel::edited, this, &DocController::documentEdited);
    connect(scheduleModel, &QAbstractItemModel::modelReset, this, &DocController::refreshScheduleState);
    connect(scheduleModel, &QAbstractItemModel::rowsInserted, this, &DocController::refreshScheduleState);
    connect(scheduleModel, &QAbstractItemModel::rowsRemoved, this, &DocController::refreshScheduleState);
    connect(scheduleModel, &QAbstractItemModel::rowsMoved, this, &DocController::refreshScheduleState);
    connect(scheduleModel, &QAbstractItemModel::dataChanged, this, &DocController::refreshScheduleState);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &DocController::refreshScheduleState);
    connect(table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on the tick box is two clicks on it, not a wish to open the task.
        if (!index.isValid() || index.column() == ScheduleTableModel::OnColumn)
            return;
        selectTaskRow(index.row());
        editTask();
    });

    connect(ui.addTaskButton, &QPushButton::clicked, this, &DocController::addTask);
    connect(ui.editTaskButton, &QPushButton::clicked, this, &DocController::editTask);
    connect(ui.removeTaskButton, &QPushButton::clicked, this, &DocController::removeTask);
    connect(ui.moveTaskUpButton, &QPushButton::clicked, this, &DocController::moveTaskUp);
    connect(ui.moveTaskDownButton, &QPushButton::clicked, this, &DocController::moveTaskDown);

    connect(ui.restartWarnings, &QPlainTextEdit::textChanged, this, &DocController::showRestartWarningsStatus);
    // The limit only means something while the restart waits.
    connect(ui.restartWaitsForEmpty, &QCheckBox::toggled, ui.restartWaitLimit, &QWidget::setEnabled);
    connect(ui.restartWaitsForEmpty, &QCheckBox::toggled, ui.restartWaitLimitUnit, &QWidget::setEnabled);

    scheduleDefaults();
    ui.restartWaitLimit->setEnabled(ui.restartWaitsForEmpty->isChecked());
    ui.restartWaitLimitUnit->setEnabled(ui.restartWaitsForEmpty->isChecked());
    showRestartWarningsStatus();
    refreshScheduleState();
}

void DocController::showSchedule(const QList<ScheduleTask> &tasks)
{
    scheduleModel->setTasks(tasks);
    refreshScheduleState();
}

void DocController::scheduleDefaults()
{
    static const ServerSettings defaults = ServerSettings::defaults();
    showSchedule(defaults.schedule);
    // Every setting of the tab: none belongs to a reset group, so New sets them here.
    QWidget *tab = o.mainWindow->ui.scheduleTab;
    for (const yrl::SettingDescription &setting : yrl::settingDescriptions()) {
        if (setting.widget && tab->findChild<QWidget *>(QLatin1String(setting.widget)))
            o.mainWindow->settings().show(setting, defaults);
    }
}

int DocController::selectedTaskRow() const
{
    const QItemSelectionModel *selection = o.mainWindow->ui.scheduleTable->selectionModel();
    const QModelIndexList rows = selection ? selection->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

void DocController::selectTaskRow(int row)
{
    QTableView *table = o.mainWindow->ui.scheduleTable;
    if (row < 0 || row >= scheduleModel->rowCount()) {
        table->clearSelection();
        return;
    }
    const QModelIndex index = scheduleModel->index(row, 0);
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    table->scrollTo(index);
}

void DocController::refreshScheduleState()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    const int row = selectedTaskRow();
    const int count = scheduleModel->rowCount();
    ui.editTaskButton->setEnabled(row >= 0);
    ui.removeTaskButton->setEnabled(row >= 0);
    ui.moveTaskUpButton->setEnabled(row > 0);
    ui.moveTaskDownButton->setEnabled(row >= 0 && row < count - 1);
    // Add stays on when the list is full, so pressing it can say why nothing is added.
    ui.addTaskButton->setEnabled(true);
    const QString problem = scheduleModel->problemText();
    setStatusLine(ui.scheduleProblem, problem, StatusColour::Red);
    ui.scheduleProblem->setVisible(!problem.isEmpty());
}

void DocController::showRestartWarningsStatus()
{
    QLabel *status = o.mainWindow->ui.restartWarningsStatus;
    QStringList problems;
    const QList<yrl::RestartWarning> warnings =
        yrl::restartWarningsFrom(o.mainWindow->ui.restartWarnings->toPlainText(), &problems);
    if (!problems.isEmpty()) {
        // The first few are enough to find the lines; the rest follow once those are put right.
        constexpr int kShown = 3;
        const QString shown = problems.mid(0, kShown).join(QStringLiteral("; "));
        QString text;
        if (problems.size() > kShown) {
            //: Lines of the restart warnings that cannot be said to the players. %1: the problems of the first
            //: lines, %2: how many more lines have one.
            text = tr("Not said: %1 (and %2 more)").arg(shown, QString::number(problems.size() - kShown));
        } else {
            //: Lines of the restart warnings that cannot be said to the players; %1: their problems.
            text = tr("Not said: %1").arg(shown);
        }
        setStatusLine(status, text, StatusColour::Red);
        return;
    }
    if (warnings.isEmpty()) {
        setStatusLine(status, tr("No warnings: scheduled restarts and quits come unannounced."), StatusColour::Black);
        return;
    }
    QStringList leads;
    for (const yrl::RestartWarning &warning : warnings)
        leads << yrl::leadTimeText(warning.leadSeconds);
    const QString count = QString::number(warnings.size());
    const QString times = leads.join(QStringLiteral(", "));
    QString text;
    if (warnings.size() == 1) {
        //: %1: the number of warnings (1), %2: how long before the restart it is said.
        text = tr("%1 warning: %2").arg(count, times);
    } else {
        //: %1: the number of warnings, %2: how long before the restart each is said.
        text = tr("%1 warnings: %2").arg(count, times);
    }
    setStatusLine(status, text, StatusColour::Black);
}

void DocController::addTask()
{
    Dialogs &dialogs = Dialogs::instance();
    if (scheduleModel->rowCount() >= yrl::kMaxScheduleTasks) {
        dialogs.beep();
        dialogs.alert(
            o.mainWindow, tr("The schedule is full"),
            tr("A schedule holds at most %1 tasks. Remove one before adding another.").arg(yrl::kMaxScheduleTasks),
            {tr("OK")});
        return;
    }
    const std::optional<ScheduleTask> task = dialogs.askScheduleTask(
        o.mainWindow, tr("Add Task"), proposedTask(), scheduleMapChoices(availableMapArray, selectedMapArray));
    if (!task || Dialogs::quitting())
        return;
    if (!scheduleModel->appendTask(*task)) {
        dialogs.beep(); // filled up while the dialog was open
        return;
    }
    selectTaskRow(scheduleModel->rowCount() - 1);
}

void DocController::editTask()
{
    const int row = selectedTaskRow();
    if (row < 0) {
        Dialogs::instance().beep();
        return;
    }
    const ScheduleTask before = scheduleModel->task(row);
    const std::optional<ScheduleTask> task = Dialogs::instance().askScheduleTask(
        o.mainWindow, tr("Edit Task"), before, scheduleMapChoices(availableMapArray, selectedMapArray));
    if (!task || Dialogs::quitting())
        return;
    // The row is replaced only if it still holds the task the dialog was opened with.
    if (row >= scheduleModel->rowCount() || scheduleModel->task(row) != before) {
        Dialogs::instance().beep();
        return;
    }
    scheduleModel->replaceTask(row, *task);
    selectTaskRow(row);
}

void DocController::removeTask()
{
    const int row = selectedTaskRow();
    if (!scheduleModel->removeTask(row)) {
        Dialogs::instance().beep();
        return;
    }
    // A selection left on the neighbour would invite removing that one too.
    o.mainWindow->ui.scheduleTable->clearSelection();
    refreshScheduleState();
}

void DocController::moveTaskUp()
{
    const int row = selectedTaskRow();
    if (!scheduleModel->moveTask(row, -1)) {
        Dialogs::instance().beep();
        return;
    }
    selectTaskRow(row - 1);
}

void DocController::moveTaskDown()
{
    const int row = selectedTaskRow();
    if (!scheduleModel->moveTask(row, +1)) {
        Dialogs::instance().beep();
        return;
    }
    selectTaskRow(row + 1);
}
