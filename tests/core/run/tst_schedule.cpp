/*
 * Checks when scheduled tasks come due and what they send to the console. Tables of tasks and
 * expected times go through yrl::nextRun, one run after the other, and through a ScheduleTimer fed
 * with made-up readings of a wall and a steady clock, so days and clock changes pass without
 * waiting. Further tables cover the restart warnings and the line made from a task. Times are ISO
 * texts with their UTC offset, which tells the two passes of a doubled hour apart.
 */
#include "run/schedule.h"

#include <QTest>

using yrl::ScheduleTask;
using yrl::ScheduleTimer;

namespace {

// Qt numbers the days from 1 for Monday to 7 for Sunday, so Monday is bit 0 (value 1), Wednesday
// bit 2 (4) and Sunday bit 6 (64). Or-ing them gives a set of days.
constexpr quint8 kMonday = 1 << (Qt::Monday - 1);
constexpr quint8 kWednesday = 1 << (Qt::Wednesday - 1);
constexpr quint8 kSunday = 1 << (Qt::Sunday - 1);

// An arbitrary start for the steady clock, which counts from boot, not from the epoch.
constexpr qint64 kSteadyBaseMs = 7'000'000;

// Sets the time alone. The rows rely on a fresh ScheduleTask being enabled and repeating daily.
ScheduleTask daily(QTime time)
{
    ScheduleTask task;
    task.time = time;
    return task;
}

// A text that does not match hh:mm gives an invalid QTime, and so a task that never runs: a typing
// error in a row shows up as missing runs, not as an error here.
ScheduleTask daily(const char *hhmm)
{
    return daily(QTime::fromString(QString::fromLatin1(hhmm), "hh:mm"));
}

ScheduleTask onDays(quint8 days, const char *hhmm)
{
    ScheduleTask task = daily(hhmm);
    task.repeat = ScheduleTask::Repeat::Weekdays;
    task.weekdays = days;
    return task;
}

// The hours are passed on unchecked, so that rows can also try 0 and 25, for which no run is
// expected.
ScheduleTask every(int hours, const char *from)
{
    ScheduleTask task = daily(from);
    task.repeat = ScheduleTask::Repeat::EveryHours;
    task.everyHours = hours;
    return task;
}

// Takes and returns a copy, so calls can be nested around a temporary, as in off(daily("12:00")).
ScheduleTask off(ScheduleTask task)
{
    task.enabled = false;
    return task;
}

ScheduleTask withAction(ScheduleTask task, ScheduleTask::Action action)
{
    task.action = action;
    return task;
}

// One reading of both clocks and the list indexes of the tasks expected to run at it, in running
// order. steadyS counts from start(). A row says that the clock was set, or the machine suspended,
// by letting the two clocks advance by different amounts.
struct Tick {
    QString wall;
    qint64 steadyS;
    QList<int> fired;
};
using Ticks = QList<Tick>;
using Tasks = QList<ScheduleTask>;

// Gives a text that fits a table column and that QCOMPARE can print on a mismatch. No next run
// becomes the empty text.
QString describe(const std::optional<std::pair<int, QDateTime>> &next)
{
    return next ? QStringLiteral("%1 at %2").arg(next->first).arg(next->second.toString(Qt::ISODate)) : QString();
}

} // namespace

// Lets the types be used as table columns. The macro has to stand outside the namespace and ahead
// of the first addColumn or QFETCH with the type.
Q_DECLARE_METATYPE(ScheduleTask)
Q_DECLARE_METATYPE(Tasks)
Q_DECLARE_METATYPE(Ticks)

class TestSchedule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nextRun_data();
    void nextRun();
    void timer_data();
    void timer();
    void editedSchedule();
    void restartWarnings_data();
    void restartWarnings();
    void taskLines_data();
    void taskLines();
};

// Qt Test calls this slot first and skips all the others if it fails, so missing zone rules are
// reported once and not as a series of wrong times.
void TestSchedule::initTestCase()
{
    // The zone rules come from the system's tz database, not from Qt.
    for (const char *id : {"Europe/Berlin", "America/New_York"}) {
        const QTimeZone zone(id);
        // 1 July must be summer time in both zones. That proves the clock-change rules are
        // present, which a valid zone name alone would not.
        const QDateTime summer(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
        QVERIFY2(zone.isValid() && zone.isDaylightTime(summer),
                 qPrintable(QStringLiteral("time zone %1 is unknown here: install the Debian package tzdata "
                                           "(scripts/install-deps.sh should)")
                                .arg(QString::fromLatin1(id))));
    }
}

void TestSchedule::nextRun_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<ScheduleTask>("task");
    QTest::addColumn<QString>("after");
    // The runs one after the other, each the next after the one before.
    QTest::addColumn<QStringList>("runs");

    const QString berlin = "Europe/Berlin";
    const QString newYork = "America/New_York";

    // On 29 March the clock goes from 02:00+01:00 straight to 03:00+02:00. 02:30 does not exist
    // that day, so the run moves to the first instant after the gap; the day after is back at
    // 02:30.
    QTest::newRow("Berlin spring: daily time in the gap runs at its end")
        << berlin << daily("02:30") << "2026-03-28T12:00:00+01:00"
        << QStringList{"2026-03-29T03:00:00+02:00", "2026-03-30T02:30:00+02:00"};
    // 02:30 comes at +02:00 and an hour later again at +01:00. Asked for the run after the first,
    // nextRun must pass over the second and give the next day.
    QTest::newRow("Berlin autumn: daily doubled time runs the first time only")
        << berlin << daily("02:30") << "2026-10-24T12:00:00+02:00"
        << QStringList{"2026-10-25T02:30:00+02:00", "2026-10-26T02:30:00+01:00"};
    QTest::newRow("Berlin spring: Sunday in the gap")
        << berlin << onDays(kSunday, "02:30") << "2026-03-27T12:00:00+01:00"
        << QStringList{"2026-03-29T03:00:00+02:00", "2026-04-05T02:30:00+02:00"};
    QTest::newRow("Berlin autumn: Sunday and Monday at the doubled hour")
        << berlin << onDays(kSunday | kMonday, "02:00") << "2026-10-24T12:00:00+02:00"
        << QStringList{"2026-10-25T02:00:00+02:00", "2026-10-26T02:00:00+01:00", "2026-11-01T02:00:00+01:00"};
    // The 02:00 run, moved to the end of the gap, meets the 03:00 run. They count as one, so the
    // runs stay an hour apart in real time: 00:00Z, 01:00Z, 02:00Z.
    QTest::newRow("Berlin spring: every 1 h has no run in the missing hour")
        << berlin << every(1, "00:00") << "2026-03-29T00:30:00+01:00"
        << QStringList{"2026-03-29T01:00:00+01:00", "2026-03-29T03:00:00+02:00", "2026-03-29T04:00:00+02:00"};
    // From 02:00+02:00 to 03:00+01:00 two real hours pass (00:00Z to 02:00Z), because the second
    // 02:00 has no run.
    QTest::newRow("Berlin autumn: every 1 h runs the doubled hour once")
        << berlin << every(1, "00:00") << "2026-10-25T00:30:00+02:00"
        << QStringList{"2026-10-25T01:00:00+02:00", "2026-10-25T02:00:00+02:00", "2026-10-25T03:00:00+01:00",
                       "2026-10-25T04:00:00+01:00"};
    // The clock face gives 00:30, 02:30 and 04:30. Only the run in the gap moves; the next one is
    // still 04:30, not two hours after the moved run.
    QTest::newRow("Berlin spring: every 2 h from 00:30 moves the gap's run to its end")
        << berlin << every(2, "00:30") << "2026-03-29T00:00:00+01:00"
        << QStringList{"2026-03-29T00:30:00+01:00", "2026-03-29T03:00:00+02:00", "2026-03-29T04:30:00+02:00"};
    QTest::newRow("New York spring: daily time in the gap runs at its end")
        << newYork << daily("02:30") << "2026-03-07T12:00:00-05:00"
        << QStringList{"2026-03-08T03:00:00-04:00", "2026-03-09T02:30:00-04:00"};
    QTest::newRow("New York autumn: daily doubled time runs the first time only")
        << newYork << daily("01:30") << "2026-10-31T12:00:00-04:00"
        << QStringList{"2026-11-01T01:30:00-04:00", "2026-11-02T01:30:00-05:00"};
    QTest::newRow("New York spring: Sunday at the start of the gap")
        << newYork << onDays(kSunday, "02:00") << "2026-03-06T12:00:00-05:00"
        << QStringList{"2026-03-08T03:00:00-04:00", "2026-03-15T02:00:00-04:00"};
    QTest::newRow("New York autumn: Sunday at the doubled time")
        << newYork << onDays(kSunday, "01:30") << "2026-10-31T12:00:00-04:00"
        << QStringList{"2026-11-01T01:30:00-04:00", "2026-11-08T01:30:00-05:00"};
    QTest::newRow("New York spring: every 2 h")
        << newYork << every(2, "00:00") << "2026-03-07T23:00:00-05:00"
        << QStringList{"2026-03-08T00:00:00-05:00", "2026-03-08T03:00:00-04:00", "2026-03-08T04:00:00-04:00"};
    // 01:00-04:00 is 05:00Z and 03:00-05:00 is 08:00Z: two hours on the clock face, three in real
    // time.
    QTest::newRow("New York autumn: every 2 h keeps to the clock face")
        << newYork << every(2, "01:00") << "2026-10-31T23:30:00-04:00"
        << QStringList{"2026-11-01T01:00:00-04:00", "2026-11-01T03:00:00-05:00", "2026-11-01T05:00:00-05:00"};

    // 2026-06-10 is a Wednesday.
    QTest::newRow("weekday today, still ahead")
        << berlin << onDays(kWednesday, "11:00") << "2026-06-10T10:00:00+02:00"
        << QStringList{"2026-06-10T11:00:00+02:00", "2026-06-17T11:00:00+02:00"};
    QTest::newRow("weekday today, already past: next week")
        << berlin << onDays(kWednesday, "09:00") << "2026-06-10T10:00:00+02:00"
        << QStringList{"2026-06-17T09:00:00+02:00"};
    // 10:00:45 counts as 10:00:00, which equals the start. A run has to be strictly later, so the
    // first is a day on. Without that rule, feeding a run back in would return the same run for
    // ever.
    QTest::newRow("seconds ignored, and due exactly at the start is not after it")
        << berlin << daily(QTime(10, 0, 45)) << "2026-06-10T10:00:00+02:00" << QStringList{"2026-06-11T10:00:00+02:00"};
    // The day's runs are 01:00, 06:00, 11:00, 16:00 and 21:00. Five hours after 21:00 would be
    // 02:00, but the new day begins again at 01:00.
    QTest::newRow("every 5 h counts afresh from the start time each day")
        << berlin << every(5, "01:00") << "2026-06-10T20:00:00+02:00"
        << QStringList{"2026-06-10T21:00:00+02:00", "2026-06-11T01:00:00+02:00", "2026-06-11T06:00:00+02:00"};
    // 24 is the largest step with runs and leaves one a day, at the start time. 25 is among the
    // rows below that never run.
    QTest::newRow("every 24 h") << berlin << every(24, "05:00") << "2026-06-10T10:00:00+02:00"
                                << QStringList{"2026-06-11T05:00:00+02:00", "2026-06-12T05:00:00+02:00"};

    QTest::newRow("never: off") << berlin << off(daily("10:00")) << "2026-06-10T00:00:00Z" << QStringList{};
    QTest::newRow("never: no weekday") << berlin << onDays(0, "10:00") << "2026-06-10T00:00:00Z" << QStringList{};
    QTest::newRow("never: every 0 h") << berlin << every(0, "10:00") << "2026-06-10T00:00:00Z" << QStringList{};
    QTest::newRow("never: every 25 h") << berlin << every(25, "10:00") << "2026-06-10T00:00:00Z" << QStringList{};
    QTest::newRow("never: no time") << berlin << daily(QTime()) << "2026-06-10T00:00:00Z" << QStringList{};
}

void TestSchedule::nextRun()
{
    QFETCH(QString, zone);
    QFETCH(ScheduleTask, task);
    QFETCH(QString, after);
    QFETCH(QStringList, runs);

    const QTimeZone tz(zone.toLatin1());
    // Parsed from text, this value has a fixed offset and not the rules of the zone, which nextRun
    // gets separately as tz. From the second round on it is a run in tz.
    QDateTime from = QDateTime::fromString(after, Qt::ISODate);
    QVERIFY(from.isValid());
    QStringList got;
    // Asks once even when no run is expected, so the "never" rows do call nextRun. Stopping early
    // leaves got too short, and the comparison at the end fails.
    for (qsizetype i = 0; i < std::max<qsizetype>(1, runs.size()); ++i) {
        const std::optional<QDateTime> run = yrl::nextRun(task, from, tz);
        if (!run)
            break;
        // The text compared below holds only an offset, so a result with the right offset but
        // without the zone's rules would pass there.
        QCOMPARE(run->timeZone(), tz);
        got << run->toString(Qt::ISODate);
        from = *run;
    }
    QCOMPARE(got, runs);
}

void TestSchedule::timer_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<Tasks>("tasks");
    // The wall clock at start(); the steady clock reads 0 s then.
    QTest::addColumn<QString>("start");
    // Each tick: the wall clock, the steady clock in seconds, the tasks it runs.
    QTest::addColumn<Ticks>("ticks");
    // next() after the last tick: "index at time", or empty.
    QTest::addColumn<QString>("next");

    const QString berlin = "Europe/Berlin";

    // Only runs later than start() count. 12:00 is due at that very instant and 11:59 is past, so
    // both wait for the next day, while 12:01 runs after 60 s.
    QTest::newRow("missed while not running, due right at start included")
        << berlin << Tasks{daily("12:00"), daily("11:59"), daily("12:01")} << "2026-06-10T12:00:00+02:00"
        << Ticks{{"2026-06-10T12:00:01+02:00", 1, {}},
                 {"2026-06-10T12:01:00+02:00", 60, {2}},
                 {"2026-06-11T11:59:00+02:00", 86340, {1}}}
        << "0 at 2026-06-11T12:00:00+02:00";
    // Tasks 0, 1 and 2 are due in one tick. The earlier due time goes first, which puts 1 in
    // front; 0 and 2 share a minute and keep their list order, although 2 is a restart. Task 3 is
    // off.
    QTest::newRow("same minute in list order, earlier minute first")
        << berlin
        << Tasks{daily("12:00"), daily("11:59"), withAction(daily("12:00"), ScheduleTask::Action::Restart),
                 off(daily("12:00"))}
        << "2026-06-10T11:58:30+02:00" << Ticks{{"2026-06-10T12:00:05+02:00", 95, {1, 0, 2}}}
        << "1 at 2026-06-11T11:59:00+02:00";
    // No tick falls on 12:00:00. The first one after it still runs the task, and the one a second
    // later must not repeat it.
    QTest::newRow("tick late by the event loop runs once")
        << berlin << Tasks{daily("12:00")} << "2026-06-10T11:59:59+02:00"
        << Ticks{{"2026-06-10T12:00:10+02:00", 11, {0}}, {"2026-06-10T12:00:11+02:00", 12, {}}}
        << "0 at 2026-06-11T12:00:00+02:00";
    // Both clocks advance by three hours, so this is a delay and not a clock that was set. 10:00,
    // 11:00 and 12:00 have all passed, yet index 0 is returned once.
    QTest::newRow("stalled for hours: due several times, runs once")
        << berlin << Tasks{every(1, "00:00")} << "2026-06-10T09:30:00+02:00"
        << Ticks{{"2026-06-10T12:30:00+02:00", 3 * 3600, {0}}, {"2026-06-10T12:30:01+02:00", 3 * 3600 + 1, {}}}
        << "0 at 2026-06-10T13:00:00+02:00";
    // The wall clock gains 90 s and the steady clock 30 s. A difference of 60 s is still
    // tolerated, and 12:00 is not dropped.
    QTest::newRow("clock stepped within tolerance still runs")
        << berlin << Tasks{daily("12:00")} << "2026-06-10T11:59:00+02:00"
        << Ticks{{"2026-06-10T12:00:30+02:00", 30, {0}}} << "0 at 2026-06-11T12:00:00+02:00";
    // Between the first two ticks the wall clock gains 7201 s and the steady clock 1 s, so 13:00
    // was passed over. Then both gain 3600 s, and 15:00 runs as usual.
    QTest::newRow("clock set ahead: what it passed over does not run")
        << berlin << Tasks{daily("12:00"), daily("13:00"), daily("15:00")} << "2026-06-10T11:59:30+02:00"
        << Ticks{{"2026-06-10T12:00:00+02:00", 30, {0}},
                 {"2026-06-10T14:00:01+02:00", 31, {}},
                 {"2026-06-10T15:00:01+02:00", 3631, {2}}}
        << "0 at 2026-06-11T12:00:00+02:00";
    // The wall clock drops ten minutes after 12:00 has run. The second 12:00 stays quiet, and so
    // does 11:55, which was already past at start(). Both are next due the day after.
    QTest::newRow("clock set back: nothing runs again, nothing before start runs")
        << berlin << Tasks{daily("12:00"), daily("11:55")} << "2026-06-10T11:59:30+02:00"
        << Ticks{{"2026-06-10T12:00:00+02:00", 30, {0}},
                 {"2026-06-10T11:50:00+02:00", 31, {}},
                 {"2026-06-10T11:55:00+02:00", 331, {}},
                 {"2026-06-10T12:00:00+02:00", 631, {}}}
        << "1 at 2026-06-11T11:55:00+02:00";
    // Unlike the ten minutes above, two days back makes the timer forget what it ran. Otherwise
    // the task would stay silent until 10 June came round again.
    QTest::newRow("clock set back by days: starts over from the new date")
        << berlin << Tasks{daily("12:00")} << "2026-06-10T11:59:30+02:00"
        << Ticks{{"2026-06-10T12:00:00+02:00", 30, {0}},
                 {"2026-06-08T11:59:00+02:00", 31, {}},
                 {"2026-06-08T12:00:00+02:00", 91, {0}}}
        << "0 at 2026-06-09T12:00:00+02:00";
    // Nearly eight hours pass on the wall clock but 1 s on the steady one, which here stands still
    // during the sleep. 12:00 is dropped as if the program had not been running; 20:00, an hour
    // after waking, runs.
    QTest::newRow("suspended: like not running")
        << berlin << Tasks{daily("12:00"), daily("20:00")} << "2026-06-10T11:00:00+02:00"
        << Ticks{{"2026-06-10T11:00:01+02:00", 1, {}},
                 {"2026-06-10T19:00:00+02:00", 2, {}},
                 {"2026-06-10T20:00:00+02:00", 3602, {1}}}
        << "0 at 2026-06-11T12:00:00+02:00";
    // The wall clock's local reading jumps at a clock change, its instant does not: no clock-set detection.
    QTest::newRow("Berlin spring night") << berlin << Tasks{every(1, "00:00"), daily("02:30")}
                                         << "2026-03-29T00:30:00+01:00"
                                         << Ticks{{"2026-03-29T01:00:00+01:00", 1800, {0}},
                                                  {"2026-03-29T03:00:00+02:00", 5400, {0, 1}},
                                                  {"2026-03-29T04:00:00+02:00", 9000, {0}}}
                                         << "0 at 2026-03-29T05:00:00+02:00";
    // The second pass of 02:00 and 02:30, at +01:00, runs nothing. The hourly task goes on at
    // 03:00+01:00, two real hours after its last run.
    QTest::newRow("Berlin autumn night") << berlin << Tasks{every(1, "00:00"), daily("02:30")}
                                         << "2026-10-25T01:30:00+02:00"
                                         << Ticks{{"2026-10-25T02:00:00+02:00", 1800, {0}},
                                                  {"2026-10-25T02:30:00+02:00", 3600, {1}},
                                                  {"2026-10-25T02:00:00+01:00", 5400, {}},
                                                  {"2026-10-25T02:30:00+01:00", 7200, {}},
                                                  {"2026-10-25T03:00:00+01:00", 9000, {0}}}
                                         << "0 at 2026-10-25T04:00:00+01:00";
    QTest::newRow("nothing to run") << berlin << Tasks{off(daily("12:00"))} << "2026-06-10T11:00:00+02:00"
                                    << Ticks{{"2026-06-10T12:00:00+02:00", 3600, {}}} << "";
}

void TestSchedule::timer()
{
    QFETCH(QString, zone);
    QFETCH(Tasks, tasks);
    QFETCH(QString, start);
    QFETCH(Ticks, ticks);
    QFETCH(QString, next);

    const QTimeZone tz(zone.toLatin1());
    ScheduleTimer timer(tasks, tz);
    const QDateTime startWall = QDateTime::fromString(start, Qt::ISODate);
    QVERIFY(startWall.isValid());
    timer.start(startWall, kSteadyBaseMs);
    // One timer takes the ticks in order, because what a tick runs depends on the readings before
    // it. steadyS is turned into milliseconds on the base given to start(), so both readings share
    // one zero.
    for (const Tick &tick : ticks) {
        const QDateTime wall = QDateTime::fromString(tick.wall, Qt::ISODate);
        QVERIFY(wall.isValid());
        QCOMPARE(timer.tick(wall, kSteadyBaseMs + tick.steadyS * 1000), tick.fired);
    }
    QCOMPARE(describe(timer.next()), next);
}

// Replaces the task list of a timer that is already running, without a second start().
void TestSchedule::editedSchedule()
{
    const QTimeZone berlin("Europe/Berlin");
    const auto at = [](const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); };

    // With no tasks there is no next run, neither before start() nor after it.
    ScheduleTimer timer({}, berlin);
    QVERIFY(!timer.next());
    timer.start(at("2026-06-10T11:00:00+02:00"), kSteadyBaseMs);
    QVERIFY(!timer.next());
    QCOMPARE(timer.tick(at("2026-06-10T12:00:30+02:00"), kSteadyBaseMs + 3630'000), QList<int>{});

    // The edit is made at 12:00:30. The new 12:00 task is already past and must not be made up
    // for, so it waits for the next day; 12:01 is still ahead.
    timer.setTasks({daily("12:00"), daily("12:01")}, at("2026-06-10T12:00:30+02:00"));
    QCOMPARE(describe(timer.next()), QStringLiteral("1 at 2026-06-10T12:01:00+02:00"));
    QCOMPARE(timer.tick(at("2026-06-10T12:01:00+02:00"), kSteadyBaseMs + 3660'000), QList<int>{1});
    QCOMPARE(describe(timer.next()), QStringLiteral("0 at 2026-06-11T12:00:00+02:00"));
}

void TestSchedule::restartWarnings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("warnings"); // "seconds:text", longest lead first
    QTest::addColumn<QStringList>("problems");
    // Reads the built-in text like any other, so a change to it must still parse without problems
    // and be repeated here.
    QTest::newRow("the default") << QString::fromLatin1(yrl::kDefaultRestartWarnings)
                                 << QStringList{"300:Server restarts in 5 minutes", "60:Server restarts in 1 minute",
                                                "10:Server restarts in 10 seconds"}
                                 << QStringList{};
    // 1h30m is 5400 s and 1m30s is 90 s. Blanks around a line are dropped.
    QTest::newRow("any order, blank lines and mixed units")
        << "\n10s Soon\n\n1h30m Later today\n  1m30s In a bit  \n"
        << QStringList{"5400:Later today", "90:In a bit", "10:Soon"} << QStringList{};
    QTest::newRow("lines that are no warning are named and left out")
        << "90 Ninety what?\n0s Now\n25h Tomorrow\n10s\n5m Fine\n300s Twice" << QStringList{"300:Fine"}
        << QStringList{"line 1: \"90\" is no lead time: write it as 5m, 1m or 10s, then the text.",
                       "line 2: a lead time lies between 1s and 24h.", "line 3: a lead time lies between 1s and 24h.",
                       "line 4: the text to say is missing after 10s.",
                       "line 6: 300s is there already: one warning for each lead time."};
}

void TestSchedule::restartWarnings()
{
    QFETCH(QString, text);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, problems);
    QStringList found;
    QStringList read;
    // The range expression is evaluated once, so a single call fills found, which is complete by
    // the comparisons after the loop.
    for (const yrl::RestartWarning &warning : yrl::restartWarningsFrom(text, &found))
        read << QStringLiteral("%1:%2").arg(warning.leadSeconds).arg(warning.text);
    QCOMPARE(read, warnings);
    QCOMPARE(found, problems);
}

// What a task sends: nothing that could start a second console command, whatever the document held.
void TestSchedule::taskLines_data()
{
    // The action travels as an int and is cast back in taskLines(), which spares the enum a
    // meta-type declaration.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("usable");
    using A = ScheduleTask::Action;
    QTest::newRow("say, made harmless") << int(A::Say) << "Rotation; \"next\""
                                        << "say Rotation, 'next'" << true;
    // Blanks around the map name are trimmed; one inside it, as two rows further on, makes the
    // task unusable.
    QTest::newRow("map") << int(A::ChangeMap) << " obj/obj_team2 "
                         << "map obj/obj_team2" << true;
    QTest::newRow("map with a second command") << int(A::ChangeMap) << "dm/mohdm1;quit"
                                               << "" << false;
    QTest::newRow("map with a blank") << int(A::ChangeMap) << "dm/mohdm1 x"
                                      << "" << false;
    QTest::newRow("console, as typed in the console field") << int(A::Console) << "/g_gravity 800"
                                                            << "g_gravity 800" << true;
    QTest::newRow("console without the slash") << int(A::Console) << "g_gravity 800"
                                               << "g_gravity 800" << true;
    // quit is refused in any mix of case and with words after it.
    QTest::newRow("console quitting the server") << int(A::Console) << "/Quit now"
                                                 << "" << false;
    QTest::newRow("console of two lines") << int(A::Console) << "g_gravity 800\nquit"
                                          << "" << false;
    // U+2028 is neither \n nor \r, so a test for those two alone would let it through.
    QTest::newRow("console of a line separator") << int(A::Console) << QString("a") + QChar(0x2028) + "quit"
                                                 << "" << false;
    // An empty line is no problem here: the argument plays no part in a restart.
    QTest::newRow("restart sends no line itself") << int(A::Restart) << "ignored"
                                                  << "" << true;
}

void TestSchedule::taskLines()
{
    QFETCH(int, action);
    QFETCH(QString, argument);
    QFETCH(QString, line);
    QFETCH(bool, usable);
    ScheduleTask task = daily("05:00");
    task.action = ScheduleTask::Action(action);
    task.argument = argument;
    // An empty problem text means the task can be used. For the other rows the line column is only
    // a filler and is not compared.
    QCOMPARE(yrl::scheduleTaskProblem(task).isEmpty(), usable);
    if (usable)
        QCOMPARE(yrl::scheduleTaskLine(task), line);
}

QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
