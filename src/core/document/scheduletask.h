#pragma once

// The schedule as a settings document keeps it: the tasks, the warnings before a restart and the
// wait for an empty server. When the tasks are due is run/schedule.h's business.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <utility>

namespace yrl {

// A task of a server's schedule. Times are local clock readings in the server's zone, to the minute.
//
// On the days the clocks change, every local reading is resolved the same way:
// - a reading the clock skips (spring) runs once, at the first minute after the gap
//   (Europe/Berlin 2026-03-29 02:30 runs at 03:00 CEST);
// - a reading the clock shows twice (autumn) runs once, the first time it is shown.
struct ScheduleTask {
    enum class Repeat {
        Daily,
        Weekdays,
        EveryHours
    };
    enum class Action {
        Restart,
        ChangeMap,
        Say,
        Console,
        Quit // quits the server and starts nothing: for a server that something else (its service) restarts
    };

    Repeat repeat = Repeat::Daily;
    // Daily, Weekdays: the local time of day. EveryHours: the first run of each day. Seconds are ignored.
    QTime time;
    // Weekdays: bit (1 << (Qt::DayOfWeek - 1)), Monday is bit 0.
    quint8 weekdays = 0;
    // EveryHours, 1..24: runs at the local readings time, time + N h, ... before midnight, counted afresh
    // from `time` each day (every 5 h from 01:00 runs 01:00, 06:00, ... 21:00, then 01:00 the next day).
    // The runs keep to the clock face: across a clock change every 1 h runs 23 times in spring (the skipped
    // hour's run falls on the one after the gap) and 24 times in autumn (the repeated hour runs once, so
    // two real hours pass between its run and the next).
    int everyHours = 0;
    Action action = Action::Say;
    // The map name, the text said, or the console line (a leading "/" is dropped, as in the console field).
    QString argument;
    bool enabled = true;

    bool operator==(const ScheduleTask &) const = default;
};

// A document holds at most this many tasks; the rest are not read.
inline constexpr int kMaxScheduleTasks = 100;
// A map name, a text or a console line of a task: the console takes lines of about this length.
inline constexpr int kMaxTaskArgument = 200;

// Why the task cannot run as it stands, in words for the administrator; empty for a usable task.
// A console line passes the console field's rules (one line, nothing unprintable); a map name must be
// one that cannot start a second console command.
QString scheduleTaskProblem(const ScheduleTask &task);

// The console line a map, say or console task sends; empty for restart and quit.
QString scheduleTaskLine(const ScheduleTask &task);

// The words of a task for people: translated for the windows, or in English for the console log, the
// player history and the headless output, which read the same whatever the window's language.
enum class TaskWording {
    Translated,
    English
};
// "daily at 05:00", "Mon, Fri at 20:00", "every 6 h from 01:00".
QString scheduleWhenText(const ScheduleTask &task, TaskWording wording = TaskWording::Translated);
// "restart the server", "change the map to obj/obj_team2", "say: Welcome", "console: g_gravity 800".
QString scheduleWhatText(const ScheduleTask &task, TaskWording wording = TaskWording::Translated);
// Both, and "(off)" for a task switched off: one line for the task's tooltip or a listing.
QString scheduleTaskText(const ScheduleTask &task, TaskWording wording = TaskWording::Translated);

// The document form: one dictionary of texts per task.
QList<std::pair<QString, QString>> scheduleTaskFields(const ScheduleTask &task);
// Back from the document; nullopt for a dictionary that is not a task this version can run (an action
// a newer version added, a time that is no time). Keys it does not know are ignored.
std::optional<ScheduleTask> scheduleTaskFromFields(const QHash<QString, QString> &fields);

// One warning before a scheduled restart or quit: said `leadSeconds` before it happens.
struct RestartWarning {
    int leadSeconds = 0;
    QString text;
    bool operator==(const RestartWarning &) const = default;
};

// The warnings as the Schedule tab's field holds them: a line each, the lead time first ("5m", "1m",
// "10s", "1h"; "1m30s" too), then the text. Lines that are no warning are reported in `problems`
// ("line 2: ...") and left out. Sorted by lead time, longest first.
QList<RestartWarning> restartWarningsFrom(const QString &lines, QStringList *problems = nullptr);
// "5m", "10s", "1m30s", "1h".
QString leadTimeText(int seconds);
// The field's default.
inline constexpr const char *kDefaultRestartWarnings = "5m Server restarts in 5 minutes\n"
                                                       "1m Server restarts in 1 minute\n"
                                                       "10s Server restarts in 10 seconds\n";

} // namespace yrl
