/*
 * Exercises the schedule tab and the task dialog through their real widgets. A test of the tab
 * builds its own Session, a whole running program whose dialogs take their answers from queues
 * filled beforehand; it then clicks, selects or types and compares the table, the document's
 * settings and the edited flag. Tests of the dialog build a ScheduleTaskDialog directly, without a
 * program around it. The environment is set once for the run, before any settings are read, and
 * the stored settings are reset before each test row, so sessions do not inherit from one another.
 */
#include "aids/statusline.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "document/settingsdocument.h"
#include "schedule/scheduletablemodel.h"
#include "schedule/scheduletaskdialog.h"
#include "scripteddialogs.h"
#include "settings/doccontroller.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using yrl::ScheduleTask;
using Repeat = ScheduleTask::Repeat;
using Action = ScheduleTask::Action;

// Lets addColumn and QFETCH carry these types through QVariant. The macro has to stand at global
// scope, so it cannot move into the anonymous namespace below.
Q_DECLARE_METATYPE(ScheduleTask)
Q_DECLARE_METATYPE(std::optional<ScheduleTask>)

namespace {

// Weekdays are bits counted from Monday as bit 0, so Friday is bit 4 and the pair together is 1 +
// 16 = 17.
constexpr quint8 kMonday = 1 << 0;
constexpr quint8 kFriday = 1 << 4;

// Leaves weekdays and everyHours as ScheduleTask initialises them. A caller that passes
// Repeat::Weekdays or Repeat::EveryHours sets the matching field afterwards.
ScheduleTask task(Repeat repeat, QTime time, Action action, const QString &argument = {}, bool enabled = true)
{
    ScheduleTask t;
    t.repeat = repeat;
    t.time = time;
    t.action = action;
    t.argument = argument;
    t.enabled = enabled;
    return t;
}

// Repeat, time and action are fixed, so two such tasks differ only in text and in being on or off.
// That makes the text enough to identify a task in the order and edit tests.
ScheduleTask say(const QString &text, bool enabled = true)
{
    return task(Repeat::Daily, QTime(12, 0), Action::Say, text, enabled);
}

// Replaces any earlier content, since WriteOnly truncates. Gives false when the file cannot be
// opened or takes fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One running program with its dialogs answered in advance, begun with New.
class Session
{
public:
    // Alerts and beeps from start-up and from New are dropped, so a test counts only what it
    // causes itself. The record of events is not cleared here, which is why tests look at its last
    // entry and not at its length.
    Session()
    {
        iface.start();
        doc()->newFile();
        dialogs.alerts.clear();
        dialogs.beeps = 0;
    }

    DocController *doc() const { return iface.outlets().docController; }
    MainWindow *window() const { return iface.outlets().mainWindow; }
    Ui::MainWindow &ui() const { return iface.outlets().mainWindow->ui; }
    ScheduleTableModel *model() const { return doc()->scheduleModel; }

    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // A cell without a check state also gives false: an empty QVariant converts to Qt::Unchecked,
    // which is 0. Where the difference matters, check the row count first.
    bool ticked(int row) const
    {
        return model()->index(row, ScheduleTableModel::OnColumn).data(Qt::CheckStateRole).value<Qt::CheckState>()
               == Qt::Checked;
    }
    // Gives -1 when no row is selected, which the data tables use as an expected value. With
    // several rows selected it would give the first one listed.
    int selectedRow() const
    {
        const QModelIndexList rows = ui().scheduleTable->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.constFirst().row();
    }
    // The tasks by their text, "(off)" after one that is off.
    QStringList shownTasks() const
    {
        // Read from the document's settings and not from the table's cells, so a match shows that
        // the change reached what would be saved. Restart and Quit tasks have no argument and
        // would show as an empty text.
        QStringList shown;
        for (const ScheduleTask &t : doc()->currentSettings().schedule)
            shown << t.argument + (t.enabled ? QString() : QStringLiteral(" (off)"));
        return shown;
    }

    // Opens a document holding `settings`, so the tasks are there without counting as an edit.
    void open(const QString &path, const ServerSettings &settings)
    {
        // A failing check returns from open() only. The test is marked as failed but its body goes
        // on, so later failures in the same test may just follow from this one.
        QVERIFY(yrl::writeSettingsDocument(path, settings));
        doc()->loadServerConfig(path);
        // Establishes the starting point for the edited checks: whatever sets the flag after this
        // comes from the test's own steps.
        QCOMPARE(doc()->serverEdited, false);
    }

    // The answer must be queued before the click, because the dialog is answered while click()
    // runs. An empty optional stands for a cancelled dialog. If the program refuses to open the
    // dialog, the answer stays in the queue unused.
    void add(const std::optional<ScheduleTask> &answer)
    {
        dialogs.taskAnswers.enqueue(answer);
        ui().addTaskButton->click();
    }

    // Declared before iface on purpose of order: members are built top down and destroyed bottom
    // up, so the scripted dialogs exist before the program starts and outlive it.
    ScriptedDialogs dialogs;
    MainInterface iface;
};

// Starts from the defaults, so the resulting document differs from them only in the password and
// the tasks.
ServerSettings withTasks(const QList<ScheduleTask> &tasks)
{
    ServerSettings s = ServerSettings::defaults();
    s.setRconPass = QStringLiteral("long enough rcon");
    s.schedule = tasks;
    return s;
}

} // namespace

// Qt Test runs the private slots in order. A slot ending in _data fills the rows for the slot of
// the same name, which then runs once per row, with init() before each run.
class TestScheduleTab : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_game;
    // Holds the documents the tests write. Each test uses file names of its own, while the rows of
    // one test write the same file again.
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        // The environment variable and the two names decide where a default QSettings keeps its
        // file on Unix. They must be set before the first one is built, or init() would clear the
        // settings of the user running the tests.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        // A ready game folder keeps start-up quiet.
        const QString executable = m_game.path() + "/vozar_lnxded";
        // A script with nothing but its first line, so running it would do nothing and succeed.
        QVERIFY(writeFile(executable, "#!/bin/sh\n"));
        // QFile creates files without execute permission, so it is added here: 0755 lets the owner
        // write and everybody read and run.
        QVERIFY(::chmod(QFile::encodeName(executable).constData(), 0755) == 0);
        QVERIFY(QDir(m_game.path()).mkpath("main"));
    }

    // Runs before every row, so what an earlier session stored is wiped before the next one
    // starts. The store is a local object whose destructor writes pending changes, so they are in
    // place when the test builds its Session.
    void init()
    {
        QSettings store;
        store.clear();
        store.setValue("gameAppPath", m_game.path());
        store.setValue("autoUpdateCheck", "0");
    }

    void tabIsThereWithItsNote()
    {
        Session s;
        // Schedule must come directly after the maps tab. A missing Schedule tab fails too:
        // indexOf gives -1 for it, while the right side is never below 0.
        QCOMPARE(s.ui().settingsTabs->indexOf(s.ui().scheduleTab), s.ui().settingsTabs->indexOf(s.ui().mapsTab) + 1);
        QCOMPARE(s.ui().settingsTabs->tabText(s.ui().settingsTabs->indexOf(s.ui().scheduleTab)), QString("Schedule"));
        // The expected zone is taken from the machine, so the test holds in whatever time zone it
        // runs.
        const QString zone = QString::fromUtf8(QTimeZone::systemTimeZone().id());
        QVERIFY2(s.ui().scheduleZoneNote->text().contains(zone), qPrintable(s.ui().scheduleZoneNote->text()));
        QCOMPARE(s.model()->rowCount(), 0);
        QCOMPARE(s.ui().restartWarnings->toPlainText(), QString::fromLatin1(yrl::kDefaultRestartWarnings));
    }

    void addingThroughTheDialog_data()
    {
        QTest::addColumn<std::optional<ScheduleTask>>("answer");
        QTest::addColumn<QString>("when"); // empty: nothing added
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("on");
        ScheduleTask weekly = task(Repeat::Weekdays, QTime(20, 0), Action::Say, "Welcome");
        // Bits 0 and 4 are to be shown as "Mon, Fri", in weekday order.
        weekly.weekdays = kMonday | kFriday;
        // With EveryHours the time is the starting point and everyHours the step: 01:00 and 6 are
        // shown as "every 6 h from 01:00".
        ScheduleTask hourly = task(Repeat::EveryHours, QTime(1, 0), Action::ChangeMap, "obj/obj_team2");
        hourly.everyHours = 6;
        QTest::newRow("nightly restart") << std::optional(task(Repeat::Daily, QTime(5, 0), Action::Restart))
                                         << "daily at 05:00"
                                         << "restart the server" << true;
        QTest::newRow("weekdays") << std::optional(weekly) << "Mon, Fri at 20:00"
                                  << "say: Welcome" << true;
        QTest::newRow("every hours") << std::optional(hourly) << "every 6 h from 01:00"
                                     << "change the map to obj/obj_team2" << true;
        const ScheduleTask off = task(Repeat::Daily, QTime(23, 59), Action::Console, "g_gravity 800", false);
        QTest::newRow("off") << std::optional(off) << "daily at 23:59"
                             << "console: g_gravity 800" << false;
        QTest::newRow("cancelled") << std::optional<ScheduleTask>() << QString() << QString() << false;
    }

    void addingThroughTheDialog()
    {
        QFETCH(std::optional<ScheduleTask>, answer);
        QFETCH(QString, when);
        QFETCH(QString, what);
        QFETCH(bool, on);
        Session s;
        s.add(answer);

        // The dialog opens exactly once, whether or not it is then cancelled, and what it proposes
        // for a new task must already be valid: scheduleTaskProblem gives an empty text for a
        // usable task.
        QCOMPARE(s.dialogs.taskProposals.size(), 1);
        QCOMPARE(s.dialogs.events.constLast(), QString("task dialog: Add Task"));
        QVERIFY(yrl::scheduleTaskProblem(s.dialogs.taskProposals[0]).isEmpty());
        // The cancelled row has an empty "when". It expects no row, no edited flag and no modified
        // window, and has no cells to compare, so it stops after those checks.
        const bool added = !when.isEmpty();
        QCOMPARE(s.model()->rowCount(), added ? 1 : 0);
        QCOMPARE(s.doc()->serverEdited, added);
        QCOMPARE(s.window()->isWindowModified(), added);
        if (!added)
            return;
        QCOMPARE(s.cell(0, ScheduleTableModel::WhenColumn), when);
        QCOMPARE(s.cell(0, ScheduleTableModel::WhatColumn), what);
        QCOMPARE(s.ticked(0), on);
        QCOMPARE(s.doc()->currentSettings().schedule, QList<ScheduleTask>{*answer});
        // A newly added task becomes the selected row.
        QCOMPARE(s.selectedRow(), 0);
    }

    // Saved, New, reopened: the same tasks in the same order, one that is off still off, and the tab's
    // other settings with them.
    void saveAndReopenKeepsTheTasks()
    {
        Session s;
        ScheduleTask weekly = task(Repeat::Weekdays, QTime(6, 30), Action::Quit);
        weekly.weekdays = kFriday;
        // The order matters to the checks after reopening: row 1 is the task that is off and row 2
        // the one for Friday.
        const QList<ScheduleTask> tasks{say("first"), task(Repeat::Daily, QTime(4, 0), Action::Restart, {}, false),
                                        weekly, say("last")};
        for (const ScheduleTask &t : tasks)
            s.add(t);
        s.ui().restartWarnings->setPlainText("2m Going down soon\n");
        // New leaves this box unticked, so one click ticks it. The limit field follows the box:
        // off after New, on again once the document is reopened.
        s.ui().restartWaitsForEmpty->click();
        s.ui().restartWaitLimit->setText("12");
        // Taken before saving, so the whole of the settings, not just the tasks, can be compared
        // with what comes back from the file.
        const ServerSettings shown = s.doc()->currentSettings();
        QCOMPARE(shown.schedule, tasks);

        const QString path = m_files.path() + "/scheduled.yrlmoh";
        // The save takes its path from this queued answer, so it has to be queued first.
        s.dialogs.fileAnswers.enqueue(path);
        QVERIFY(s.doc()->saveServerConfig(true));
        s.doc()->newFile();
        QCOMPARE(s.dialogs.alerts.size(), 0); // saved: New asks nothing
        QCOMPARE(s.model()->rowCount(), 0);
        // The tab must be back at its defaults before the reopening. Otherwise values left over in
        // the widgets could pass for values read from the file.
        QCOMPARE(s.ui().restartWarnings->toPlainText(), QString::fromLatin1(yrl::kDefaultRestartWarnings));
        QVERIFY(!s.ui().restartWaitsForEmpty->isChecked());
        QVERIFY(!s.ui().restartWaitLimit->isEnabled());

        s.doc()->loadServerConfig(path);
        QCOMPARE(s.doc()->currentSettings(), shown);
        QCOMPARE(s.model()->rowCount(), tasks.size());
        QCOMPARE(s.ticked(1), false);
        QCOMPARE(s.cell(1, ScheduleTableModel::NextRunColumn), QString("never"));
        QCOMPARE(s.cell(2, ScheduleTableModel::WhenColumn), QString("Fri at 06:30"));
        QVERIFY(s.ui().restartWaitLimit->isEnabled());
        // Filling the widgets from a file must not count as an edit, though it changes the same
        // fields a user would.
        QCOMPARE(s.doc()->checkDocumentEdited(), false);
    }

    void editsOfTheList_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<bool>("edited");
        // The selection follows the moved task: C goes from row 2 to row 1 and row 1 is selected
        // afterwards, so repeated clicks keep moving the same task.
        QTest::newRow("up") << "up" << 2 << QStringList{"A", "C", "B"} << 1 << true;
        QTest::newRow("down") << "down" << 0 << QStringList{"B", "A", "C"} << 1 << true;
        // At either end the move changes nothing, and so must not mark the document as edited.
        QTest::newRow("up from the top") << "up" << 0 << QStringList{"A", "B", "C"} << 0 << false;
        QTest::newRow("down from the bottom") << "down" << 2 << QStringList{"A", "B", "C"} << 2 << false;
        // Removing leaves no row selected, even when a task moves up into the freed place.
        QTest::newRow("remove") << "remove" << 1 << QStringList{"A", "C"} << -1 << true;
        QTest::newRow("remove the last") << "remove" << 2 << QStringList{"A", "B"} << -1 << true;
        QTest::newRow("edit") << "edit" << 1 << QStringList{"A", "X (off)", "C"} << 1 << true;
        QTest::newRow("edit by double click") << "double click" << 2 << QStringList{"A", "B", "X (off)"} << 2 << true;
        QTest::newRow("edit cancelled") << "cancel" << 1 << QStringList{"A", "B", "C"} << 1 << false;
        QTest::newRow("On ticked off") << "untick" << 0 << QStringList{"A (off)", "B", "C"} << 0 << true;
    }

    // Every change of the list counts as an edit of the document, as the ban list's do.
    void editsOfTheList()
    {
        QFETCH(QString, edit);
        QFETCH(int, row);
        QFETCH(QStringList, after);
        QFETCH(int, selectedAfter);
        QFETCH(bool, edited);
        Session s;
        s.open(m_files.path() + "/abc.yrlmoh", withTasks({say("A"), say("B"), say("C")}));
        s.ui().scheduleTable->selectRow(row);
        QCOMPARE(s.selectedRow(), row);

        Ui::MainWindow &ui = s.ui();
        if (edit == "up") {
            ui.moveTaskUpButton->click(); // a button that is off ignores the click
        } else if (edit == "down") {
            ui.moveTaskDownButton->click();
        } else if (edit == "remove") {
            ui.removeTaskButton->click();
        } else if (edit == "edit" || edit == "cancel") {
            // For "cancel" no answer is queued, and the dialog then counts as cancelled.
            if (edit == "edit")
                s.dialogs.taskAnswers.enqueue(say("X", false));
            ui.editTaskButton->click();
            // The dialog must be filled with the task of the chosen row. The tasks are named from
            // A on, so row 1 gives u'A' + 1, which is B.
            QCOMPARE(s.dialogs.taskProposals, QList<ScheduleTask>{say(QString(QChar(u'A' + row)))});
        } else if (edit == "double click") {
            s.dialogs.taskAnswers.enqueue(say("X", false));
            // Mouse events need a real place to land, so the window is shown and the tab brought
            // to the front before the cell's position is asked for.
            s.window()->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.window()));
            ui.settingsTabs->setCurrentWidget(ui.scheduleTab);
            QTRY_VERIFY(ui.scheduleTable->isVisible());
            const QModelIndex what = s.model()->index(row, ScheduleTableModel::WhatColumn);
            // A table receives its mouse events on its viewport, and visualRect gives viewport
            // coordinates, so the two belong together.
            QWidget *viewport = ui.scheduleTable->viewport();
            const QPoint at = ui.scheduleTable->visualRect(what).center();
            // The press of the first click, then the second press, which the window system reports as the
            // double click.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
            // The two presses together must open the dialog once, not once each.
            QCOMPARE(s.dialogs.taskProposals.size(), 1);
        } else if (edit == "untick") {
            // Sets the check state through the model, the way a view does when its box is clicked.
            // A false result would mean that the model refused the change.
            QVERIFY(s.model()->setData(s.model()->index(row, ScheduleTableModel::OnColumn), Qt::Unchecked,
                                       Qt::CheckStateRole));
        }

        QCOMPARE(s.shownTasks(), after);
        QCOMPARE(s.selectedRow(), selectedAfter);
        QCOMPARE(s.doc()->serverEdited, edited);
        QCOMPARE(s.window()->isWindowModified(), edited);
    }

    void buttonsFollowTheSelection_data()
    {
        QTest::addColumn<int>("tasks");
        QTest::addColumn<int>("row");         // -1: none selected
        QTest::addColumn<QString>("enabled"); // of Edit, Remove, Up, Down: E R U D, or "-" where off
        QTest::newRow("empty list") << 0 << -1 << "----";
        QTest::newRow("nothing selected") << 3 << -1 << "----";
        QTest::newRow("first") << 3 << 0 << "ER-D";
        QTest::newRow("middle") << 3 << 1 << "ERUD";
        QTest::newRow("last") << 3 << 2 << "ERU-";
        QTest::newRow("only one") << 1 << 0 << "ER--";
    }

    void buttonsFollowTheSelection()
    {
        QFETCH(int, tasks);
        QFETCH(int, row);
        QFETCH(QString, enabled);
        Session s;
        QList<ScheduleTask> list;
        for (int i = 0; i < tasks; ++i)
            list << say(QString::number(i));
        // With a row of -1 nothing is selected after this, so those cases also check that opening
        // a document does not select a task.
        s.open(m_files.path() + "/buttons.yrlmoh", withTasks(list));
        if (row >= 0)
            s.ui().scheduleTable->selectRow(row);
        const Ui::MainWindow &ui = s.ui();
        QString shown;
        // Builds one letter per button in the fixed order Edit, Remove, Up, Down, so a mismatch
        // shows the state of all four at once. The first of three tasks gives "ER-D": only moving
        // up is off.
        shown += ui.editTaskButton->isEnabled() ? u'E' : u'-';
        shown += ui.removeTaskButton->isEnabled() ? u'R' : u'-';
        shown += ui.moveTaskUpButton->isEnabled() ? u'U' : u'-';
        shown += ui.moveTaskDownButton->isEnabled() ? u'D' : u'-';
        QCOMPARE(shown, enabled);
        // Add does not depend on the selection, so it is on in each of these cases, the empty list
        // included.
        QVERIFY(ui.addTaskButton->isEnabled());
    }

    void fullScheduleRefusesAdding()
    {
        Session s;
        QList<ScheduleTask> full;
        for (int i = 0; i < yrl::kMaxScheduleTasks; ++i)
            full << say(QString::number(i));
        // The list holds exactly the allowed number, so the next one is the first to be refused.
        s.open(m_files.path() + "/full.yrlmoh", withTasks(full));
        s.add(say("one too many"));
        // The refusal comes before the dialog: the user gets an alert instead of filling in a task
        // that could not be kept. The Add button therefore stays clickable when the list is full.
        QCOMPARE(s.dialogs.taskProposals.size(), 0);
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, QString("The schedule is full"));
        QVERIFY(s.dialogs.alerts[0].message.contains(QString::number(yrl::kMaxScheduleTasks)));
        QCOMPARE(s.model()->rowCount(), yrl::kMaxScheduleTasks);
        QCOMPARE(s.doc()->serverEdited, false);
    }

    // A document from before the schedule, opened after one with tasks, has none: they belonged to the
    // other server.
    void documentWithoutScheduleEmptiesTheTable()
    {
        Session s;
        s.open(m_files.path() + "/with.yrlmoh", withTasks({say("A"), say("B")}));
        QCOMPARE(s.model()->rowCount(), 2);
        // Selecting a row turns Edit and Remove on, so the last checks show that they go off again
        // when the table is emptied.
        s.ui().scheduleTable->selectRow(1);

        QByteArray xml = yrl::settingsDocumentXml(withTasks({}));
        // Makes an older document by cutting the key and its value out of a current one. The value
        // may be written as an empty element or as a pair of tags. The option lets the dot match
        // line breaks, and the lazy match stops at the first closing tag, which is enough because
        // the list is empty.
        const QRegularExpression key("<key>schedule</key>\\s*(<array>.*?</array>|<array/>)",
                                     QRegularExpression::DotMatchesEverythingOption);
        QString text = QString::fromUtf8(xml);
        // Without this check a change in how the XML is written would leave the key in place, and
        // the test would pass without trying a document that lacks it.
        QVERIFY(text.contains(key));
        text.remove(key);
        const QString without = m_files.path() + "/without.yrlmoh";
        QVERIFY(writeFile(without, text.toUtf8()));
        s.doc()->loadServerConfig(without);

        QCOMPARE(s.model()->rowCount(), 0);
        QVERIFY(s.doc()->currentSettings().schedule.isEmpty());
        QVERIFY(!s.ui().editTaskButton->isEnabled());
        QVERIFY(!s.ui().removeTaskButton->isEnabled());
    }

    void warningsStatus_data()
    {
        QTest::addColumn<QString>("warnings");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("problem");
        QTest::newRow("default") << QString::fromLatin1(yrl::kDefaultRestartWarnings) << "3 warnings: 5m, 1m, 10s"
                                 << false;
        QTest::newRow("minutes and seconds") << "1m30s Soon"
                                             << "1 warning: 1m30s" << false;
        // The empty line in the middle is skipped and not counted: three lines give two warnings,
        // listed by lead time and not as typed.
        QTest::newRow("sorted longest first") << "10s Now\n\n2m Soon"
                                              << "2 warnings: 2m, 10s" << false;
        // Having no warnings is allowed, so the status explains the effect but is not shown as a
        // problem.
        QTest::newRow("none") << ""
                              << "No warnings: scheduled restarts and quits come unannounced." << false;
        QTest::newRow("bad lead on line 2")
            << "5m Soon\nsoon Bye"
            << "Not said: line 2: \"soon\" is no lead time: write it as 5m, 1m or 10s, then the text." << true;
        QTest::newRow("text missing") << "5m"
                                      << "Not said: line 1: the text to say is missing after 5m." << true;
    }

    void warningsStatus()
    {
        QFETCH(QString, warnings);
        QFETCH(QString, status);
        QFETCH(bool, problem);
        Session s;
        s.ui().restartWarnings->setPlainText(warnings);
        QCOMPARE(s.ui().restartWarningsStatus->text(), status);
        QCOMPARE(statusLineColour(s.ui().restartWarningsStatus), problem ? StatusColour::Red : StatusColour::Black);
        // The document keeps the text exactly as typed, with its faulty or empty lines, so nothing
        // the user wrote is lost.
        QCOMPARE(s.doc()->currentSettings().restartWarnings, warnings);
    }

    void nextRunColumn_data()
    {
        QTest::addColumn<ScheduleTask>("task");
        QTest::addColumn<QString>("nextRun");
        QTest::addColumn<QString>("problem"); // the line under the table
        ScheduleTask monday = task(Repeat::Weekdays, QTime(5, 0), Action::Restart);
        monday.weekdays = kMonday;
        // The test's clock stands at Thursday 17 December, 03:00. 05:00 is still ahead and falls
        // on the same day, 02:00 has passed and moves to Friday the 18th, and the next Monday is
        // the 21st.
        QTest::newRow("later today") << task(Repeat::Daily, QTime(5, 0), Action::Restart) << "Thu 17 Dec 05:00"
                                     << "";
        QTest::newRow("tomorrow") << task(Repeat::Daily, QTime(2, 0), Action::Restart) << "Fri 18 Dec 02:00"
                                  << "";
        QTest::newRow("next Monday") << monday << "Mon 21 Dec 05:00"
                                     << "";
        QTest::newRow("off") << task(Repeat::Daily, QTime(5, 0), Action::Restart, {}, false) << "never"
                             << "";
        // A task that is on but invalid gets a mark in place of a time, and the line under the
        // table names it by its position counted from 1.
        QTest::newRow("cannot run") << task(Repeat::Daily, QTime(5, 0), Action::ChangeMap, "dm/a b") << "! cannot run"
                                    << "Task 1 cannot run: \"dm/a b\" is not a usable map name.";
    }

    void nextRunColumn()
    {
        QFETCH(ScheduleTask, task);
        QFETCH(QString, nextRun);
        QFETCH(QString, problem);
        Session s;
        // A fixed moment and a fixed zone make the expected dates independent of the day and place
        // of the run.
        s.model()->setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(3, 0), QTimeZone::utc()); },
                            QTimeZone::utc());
        s.doc()->showSchedule({task});
        QCOMPARE(s.cell(0, ScheduleTableModel::NextRunColumn), nextRun);
        QCOMPARE(s.ui().scheduleProblem->text(), problem);
    }

    void taskDialogRoundTrip_data()
    {
        QTest::addColumn<ScheduleTask>("task");
        ScheduleTask weekly = task(Repeat::Weekdays, QTime(20, 15), Action::Console, "/g_gravity 800", false);
        // Bits 0, 4 and 6, so the mask is 1 + 16 + 64 = 81. The task is also off and its line
        // starts with a slash, and all of this must come back unchanged.
        weekly.weekdays = kMonday | kFriday | (1 << 6);
        ScheduleTask hourly = task(Repeat::EveryHours, QTime(0, 30), Action::ChangeMap, "obj/obj_team2");
        hourly.everyHours = 24;
        QTest::newRow("daily restart") << task(Repeat::Daily, QTime(5, 0), Action::Restart);
        QTest::newRow("quit") << task(Repeat::Daily, QTime(0, 0), Action::Quit);
        QTest::newRow("weekdays console off") << weekly;
        QTest::newRow("every 24 h map") << hourly;
        QTest::newRow("say") << say("Welcome");
    }

    // The dialog gives back the task it was filled with.
    void taskDialogRoundTrip()
    {
        QFETCH(ScheduleTask, task);
        ScheduleTaskDialog dialog;
        dialog.setTask(task);
        QCOMPARE(dialog.task(), task);
        // A valid task must be acceptable at once, without the user having to touch a field first.
        QVERIFY(dialog.ui.taskButtons->button(QDialogButtonBox::Ok)->isEnabled());
        QCOMPARE(dialog.ui.taskProblem->text(), QString());
    }

    void taskDialogFollowsItsChoices_data()
    {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("shown"); // D: days, H: hours, S: the hint under restart and quit, A: argument
        QTest::newRow("weekdays, none ticked") << int(Repeat::Weekdays) << int(Action::Restart) << ""
                                               << "Choose at least one weekday."
                                               << "D-S-";
        // The text belongs to no field that Quit uses. It must neither raise a problem nor end up
        // in the task.
        QTest::newRow("every hours") << int(Repeat::EveryHours) << int(Action::Quit) << "left over"
                                     << ""
                                     << "-HS-";
        // Blanks alone count as no name.
        QTest::newRow("map without a name") << int(Repeat::Daily) << int(Action::ChangeMap) << "  "
                                            << "Name the map to change to."
                                            << "---A";
        QTest::newRow("say") << int(Repeat::Daily) << int(Action::Say) << "Hello"
                             << ""
                             << "---A";
        // A slash on its own counts as no console line, though unlike blanks it does stay in the
        // task's argument.
        QTest::newRow("console without a line") << int(Repeat::Daily) << int(Action::Console) << "/"
                                                << "Write the console line."
                                                << "---A";
    }

    void taskDialogFollowsItsChoices()
    {
        QFETCH(int, repeat);
        QFETCH(int, action);
        QFETCH(QString, argument);
        QFETCH(QString, problem);
        QFETCH(QString, shown);
        ScheduleTaskDialog dialog;
        // isVisible() is false for every child of a hidden dialog, so without this the D, H and S
        // checks could not succeed.
        dialog.show();
        Ui::ScheduleTaskDialog &ui = dialog.ui;
        // The entries are found by the enum value stored with them, so the test does not depend on
        // their order or wording.
        ui.taskRepeat->setCurrentIndex(ui.taskRepeat->findData(repeat));
        ui.taskAction->setCurrentIndex(ui.taskAction->findData(action));
        ui.taskArgument->setText(argument);

        QString visible;
        visible += ui.taskDays->isVisible() ? u'D' : u'-';
        visible += ui.taskEveryHours->isVisible() ? u'H' : u'-';
        visible += ui.taskActionHint->isVisible() ? u'S' : u'-';
        // Restart and quit take no text: the field is there but off.
        visible += ui.taskArgument->isEnabled() ? u'A' : u'-';
        QCOMPARE(visible, shown);
        QCOMPARE(ui.taskProblem->text(), problem);
        // The Ok button and the problem line must agree: the button is on exactly when the line is
        // empty.
        QCOMPARE(ui.taskButtons->button(QDialogButtonBox::Ok)->isEnabled(), problem.isEmpty());
        const ScheduleTask t = dialog.task();
        // The dialog's message must be the one the schedule's own check gives for the same task,
        // so the two cannot drift apart.
        QCOMPARE(yrl::scheduleTaskProblem(t), problem);
        // Only what the repeat and the action use is kept.
        QCOMPARE(t.argument.isEmpty(),
                 action == int(Action::Restart) || action == int(Action::Quit) || argument.trimmed().isEmpty());
        // A step left in the task for another repeat would make it unequal to the same task built
        // without one.
        QCOMPARE(t.everyHours != 0, repeat == int(Repeat::EveryHours));
    }
};

// Supplies main() with the application object the widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestScheduleTab)
#include "tst_schedule_tab.moc"
