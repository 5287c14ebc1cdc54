/*
 * Checks a scheduled task, turns it into a server console line, describes it in words, and
 * converts it to and from named text fields. A separate parser reads restart warnings, one to a
 * line. scheduleTaskProblem() holds the rules a task must meet: scheduleTaskFromFields() ends with
 * it, so a task read from fields has passed the same checks, while scheduleTaskLine() and the
 * describing functions do not check and work on whatever they are given. The functions share no
 * changing state, just the constant name tables, which serve both writing and reading.
 */
#include "scheduletask.h"

#include "maps/maprotation.h"
#include "run/saytext.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace yrl {

namespace {

using Repeat = ScheduleTask::Repeat;
using Action = ScheduleTask::Action;

// These words are the stored form: scheduleTaskFields() writes them and scheduleTaskFromFields()
// looks them up again. Changing one makes fields written earlier unreadable, since an unknown word
// refuses the whole task.
constexpr std::array<std::pair<Repeat, const char *>, 3> kRepeatNames{{
    {Repeat::Daily, "daily"},
    {Repeat::Weekdays, "weekdays"},
    {Repeat::EveryHours, "hours"},
}};

constexpr std::array<std::pair<Action, const char *>, 5> kActionNames{{
    {Action::Restart, "restart"},
    {Action::ChangeMap, "map"},
    {Action::Say, "say"},
    {Action::Console, "console"},
    {Action::Quit, "quit"},
}};

// Monday first, as the weekday bits count.
constexpr std::array<const char *, 7> kDayNames{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
// Same order as kDayNames, because both are indexed by the bit number of the weekday. These are
// for display and can be translated; kDayNames is what gets stored.
constexpr std::array<const char *, 7> kDayLabels{
    QT_TRANSLATE_NOOP("ScheduleTask", "Mon"), QT_TRANSLATE_NOOP("ScheduleTask", "Tue"),
    QT_TRANSLATE_NOOP("ScheduleTask", "Wed"), QT_TRANSLATE_NOOP("ScheduleTask", "Thu"),
    QT_TRANSLATE_NOOP("ScheduleTask", "Fri"), QT_TRANSLATE_NOOP("ScheduleTask", "Sat"),
    QT_TRANSLATE_NOOP("ScheduleTask", "Sun")};

// A value missing from the table gives an empty string, which valueOf() would not find on reading.
// A new enumerator therefore needs its table entry too.
template <typename Enum, std::size_t N>
const char *nameOf(const std::array<std::pair<Enum, const char *>, N> &names, Enum value)
{
    for (const auto &[v, name] : names)
        if (v == value)
            return name;
    return "";
}

// The match is exact, case included: "daily" is found, "Daily" is not.
template <typename Enum, std::size_t N>
std::optional<Enum> valueOf(const std::array<std::pair<Enum, const char *>, N> &names, const QString &name)
{
    for (const auto &[v, n] : names)
        if (name == QLatin1String(n))
            return v;
    return std::nullopt;
}

// Line feed, carriage return and tab are control characters, so a tab counts as well as a line
// break. The two separator categories add the Unicode line and paragraph separators, which are not
// control characters.
bool hasUnprintable(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
               || c.category() == QChar::Separator_Paragraph;
    });
}

QString timeText(QTime time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

// A text marked with QT_TRANSLATE_NOOP("ScheduleTask", ...), in the wording asked for.
QString worded(const char *text, TaskWording wording)
{
    return wording == TaskWording::Translated ? QCoreApplication::translate("ScheduleTask", text)
                                              : QString::fromLatin1(text);
}

} // namespace

// Returns an empty string for a task that can run, otherwise the first problem found, translated
// for the user. A task that is switched off is held to the same rules.
QString scheduleTaskProblem(const ScheduleTask &task)
{
    if (!task.time.isValid())
        return QCoreApplication::translate("ScheduleTask", "The time is no time of day: give it as HH:MM.");
    // Seven bits are days. The mask drops the eighth, so a value of 0x80 still counts as no day
    // chosen.
    if (task.repeat == Repeat::Weekdays && (task.weekdays & 0x7f) == 0)
        return QCoreApplication::translate("ScheduleTask", "Choose at least one weekday.");
    if (task.repeat == Repeat::EveryHours && (task.everyHours < 1 || task.everyHours > 24))
        return QCoreApplication::translate("ScheduleTask", "Every N hours takes N from 1 to 24.");
    // Measured and checked without surrounding blanks, the way scheduleTaskLine() sends it.
    const QString argument = task.argument.trimmed();
    if (argument.size() > kMaxTaskArgument)
        return QCoreApplication::translate("ScheduleTask", "The text is longer than %1 characters.")
            .arg(kMaxTaskArgument);
    switch (task.action) {
    case Action::Restart:
    case Action::Quit:
        return {};
    case Action::ChangeMap:
        if (argument.isEmpty())
            return QCoreApplication::translate("ScheduleTask", "Name the map to change to.");
        // The name follows "map " on a console line, where a blank would end it and start another
        // argument.
        if (!isSafeMapName(argument) || argument.contains(u' '))
            return QCoreApplication::translate("ScheduleTask", "\"%1\" is not a usable map name.").arg(argument);
        return {};
    case Action::Say:
        if (argument.isEmpty())
            return QCoreApplication::translate("ScheduleTask", "Write the text to say.");
        if (hasUnprintable(argument))
            return QCoreApplication::translate("ScheduleTask", "The text must be one line.");
        return {};
    case Action::Console:
        // scheduleTaskLine() strips one leading slash, so a lone "/" would leave an empty line to
        // send.
        if (argument.isEmpty() || argument == u"/")
            return QCoreApplication::translate("ScheduleTask", "Write the console line.");
        if (hasUnprintable(argument))
            return QCoreApplication::translate("ScheduleTask",
                                               "A console line is one line, without control characters.");
        {
            // The server going down by a console line would look like a crash: a quit task says what it is.
            const QString command = (argument.startsWith(u'/') ? argument.mid(1) : argument)
                                        .section(u' ', 0, 0, QString::SectionSkipEmpty)
                                        .toLower();
            // Compared as a lower-case first word without the slash: "/Quit now" becomes "Quit
            // now", then "Quit", then "quit", and is refused.
            if (command == u"quit" || command == u"killserver")
                return QCoreApplication::translate("ScheduleTask", "Use a quit task to quit the server.");
        }
        return {};
    }
    return {};
}

// Empty for a restart or a quit, which have no console line here; the caller has to carry those
// out another way. The task should have passed scheduleTaskProblem() first, as nothing is checked
// again.
QString scheduleTaskLine(const ScheduleTask &task)
{
    const QString argument = task.argument.trimmed();
    switch (task.action) {
    case Action::ChangeMap:
        return QStringLiteral("map ") + argument;
    case Action::Say:
        return QStringLiteral("say ") + neutraliseSayText(argument);
    case Action::Console:
        return argument.startsWith(u'/') ? argument.mid(1) : argument;
    case Action::Restart:
    case Action::Quit:
        break;
    }
    return {};
}

QString scheduleWhenText(const ScheduleTask &task, TaskWording wording)
{
    // An invalid time still gets a readable text, so a task that is not finished can be described
    // too.
    const QString at = task.time.isValid() ? timeText(task.time) : QStringLiteral("--:--");
    //: %1 is a time of day (HH:mm).
    const char *daily = QT_TRANSLATE_NOOP("ScheduleTask", "daily at %1");
    switch (task.repeat) {
    case Repeat::Daily:
        return worded(daily, wording).arg(at);
    case Repeat::Weekdays: {
        QStringList days;
        for (int d = 0; d < 7; ++d)
            if (task.weekdays & (1 << d))
                days << worded(kDayLabels[d], wording);
        // All seven bits set reads the same as a daily task. With 0x11, bits 0 and 4, the list is
        // "Mon, Fri" instead.
        if (days.size() == 7)
            return worded(daily, wording).arg(at);
        //: %1 lists weekdays ("Mon, Fri"), %2 is a time of day (HH:mm).
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "%1 at %2"), wording)
            .arg(days.isEmpty() ? worded(QT_TRANSLATE_NOOP("ScheduleTask", "no day"), wording) : days.join(u", "), at);
    }
    case Repeat::EveryHours:
        //: %1 is a number of hours, %2 the time of day (HH:mm) of the first run each day.
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "every %1 h from %2"), wording).arg(task.everyHours).arg(at);
    }
    return {};
}

// Shows the trimmed argument as it was entered, so a console line keeps its leading slash and a
// say text appears before neutraliseSayText() has worked on it.
QString scheduleWhatText(const ScheduleTask &task, TaskWording wording)
{
    const QString argument = task.argument.trimmed();
    switch (task.action) {
    case Action::Restart:
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "restart the server"), wording);
    case Action::Quit:
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "quit the server"), wording);
    case Action::ChangeMap:
        //: %1 is a map name.
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "change the map to %1"), wording).arg(argument);
    case Action::Say:
        //: %1 is the text the task says to the players.
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "say: %1"), wording).arg(argument);
    case Action::Console:
        //: %1 is the console line the task sends.
        return worded(QT_TRANSLATE_NOOP("ScheduleTask", "console: %1"), wording).arg(argument);
    }
    return {};
}

// Both parts go in with a single two-argument arg() call. With two calls in a row, a "%2" typed
// into a say text could be taken for a placeholder.
QString scheduleTaskText(const ScheduleTask &task, TaskWording wording)
{
    //: %1 says when a task runs, %2 what it does.
    QString text = worded(QT_TRANSLATE_NOOP("ScheduleTask", "%1: %2"), wording)
                       .arg(scheduleWhenText(task, wording), scheduleWhatText(task, wording));
    if (!task.enabled) {
        //: A task of the schedule that is switched off; %1 describes the task.
        text = worded(QT_TRANSLATE_NOOP("ScheduleTask", "%1 (off)"), wording).arg(text);
    }
    return text;
}

// Days and hours are written only for the repeat that uses them, and the argument only for actions
// that take one. An invalid time becomes an empty field, which scheduleTaskFromFields() refuses.
QList<std::pair<QString, QString>> scheduleTaskFields(const ScheduleTask &task)
{
    QList<std::pair<QString, QString>> fields;
    fields.append({QStringLiteral("enabled"), task.enabled ? QStringLiteral("1") : QStringLiteral("0")});
    fields.append({QStringLiteral("repeat"), QLatin1String(nameOf(kRepeatNames, task.repeat))});
    fields.append({QStringLiteral("time"), task.time.isValid() ? timeText(task.time) : QString()});
    if (task.repeat == Repeat::Weekdays) {
        QStringList days;
        for (int d = 0; d < 7; ++d)
            if (task.weekdays & (1 << d))
                days << QLatin1String(kDayNames[d]);
        fields.append({QStringLiteral("days"), days.join(u',')});
    }
    if (task.repeat == Repeat::EveryHours)
        fields.append({QStringLiteral("hours"), QString::number(task.everyHours)});
    fields.append({QStringLiteral("action"), QLatin1String(nameOf(kActionNames, task.action))});
    if (task.action != Action::Restart && task.action != Action::Quit)
        fields.append({QStringLiteral("argument"), task.argument});
    return fields;
}

// Gives a complete, runnable task or nothing; a bad field is never replaced by a guess.
std::optional<ScheduleTask> scheduleTaskFromFields(const QHash<QString, QString> &fields)
{
    ScheduleTask task;
    const std::optional<Repeat> repeat = valueOf(kRepeatNames, fields.value(QStringLiteral("repeat")));
    const std::optional<Action> action = valueOf(kActionNames, fields.value(QStringLiteral("action")));
    if (!repeat || !action)
        return std::nullopt;
    task.repeat = *repeat;
    task.action = *action;
    // A missing field means switched on; a value other than "1" means off.
    task.enabled = fields.value(QStringLiteral("enabled"), QStringLiteral("1")) == u"1";
    task.time = QTime::fromString(fields.value(QStringLiteral("time")), QStringLiteral("HH:mm"));
    if (!task.time.isValid())
        return std::nullopt;
    if (task.repeat == Repeat::Weekdays) {
        for (const QString &day : fields.value(QStringLiteral("days")).split(u',', Qt::SkipEmptyParts)) {
            const auto found = std::find_if(kDayNames.begin(), kDayNames.end(),
                                            [&](const char *name) { return day.trimmed() == QLatin1String(name); });
            if (found == kDayNames.end())
                return std::nullopt;
            // The position in kDayNames is the bit number: "mon,fri" sets 0x01 and 0x10. A day
            // named twice changes nothing, as the bits are ORed.
            task.weekdays |= quint8(1 << (found - kDayNames.begin()));
        }
    }
    if (task.repeat == Repeat::EveryHours) {
        bool ok = false;
        // Only refuses what is no number, a missing field included. The range 1 to 24 is left to
        // scheduleTaskProblem() below.
        task.everyHours = fields.value(QStringLiteral("hours")).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    task.argument = fields.value(QStringLiteral("argument"));
    // What could not run as it stands is not taken: a console line of several lines from somebody
    // else's document must not reach the server in pieces.
    if (!scheduleTaskProblem(task).isEmpty())
        return std::nullopt;
    return task;
}

// Parts that are zero are left out: 5400 gives "1h30m" and 3605 gives "1h5s". For 1 second to 24
// hours, restartWarningsFrom() reads the result back as the same lead time.
QString leadTimeText(int seconds)
{
    if (seconds <= 0)
        return QStringLiteral("0s");
    QString text;
    if (seconds >= 3600)
        text += QString::number(seconds / 3600) + u'h';
    if (seconds % 3600 >= 60)
        text += QString::number(seconds % 3600 / 60) + u'm';
    if (seconds % 60)
        text += QString::number(seconds % 60) + u's';
    return text;
}

// A bad line is skipped and reported in `problems`, if given, while the good ones are still
// returned. Reports are appended; the list is not cleared first.
QList<RestartWarning> restartWarningsFrom(const QString &lines, QStringList *problems)
{
    // At most a day ahead: a warning further out is no warning.
    constexpr int kMaxLeadSeconds = 24 * 3600;
    // The digit limits keep the sum small: even 99h9999m99999s is 1056339 seconds. The order is
    // fixed, so "30s5m" does not match.
    static const QRegularExpression leadPattern(QStringLiteral("^(?:(\\d{1,2})h)?(?:(\\d{1,4})m)?(?:(\\d{1,5})s)?$"));
    QList<RestartWarning> warnings;
    const QStringList all = lines.split(u'\n');
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString line = all.at(i).trimmed();
        if (line.isEmpty())
            continue;
        // Blank lines are counted too, so the number matches what the user sees in the text.
        const auto problem = [&](const QString &why) {
            if (problems)
                //: %1 is a line number, %2 what is wrong with that line.
                problems->append(QCoreApplication::translate("ScheduleTask", "line %1: %2").arg(i + 1).arg(why));
        };
        // Only a space ends the lead time. A tab stays part of it and makes the pattern fail.
        const qsizetype blank = line.indexOf(u' ');
        const QString lead = line.left(blank < 0 ? line.size() : blank);
        const QRegularExpressionMatch match = leadPattern.match(lead);
        if (!match.hasMatch() || lead.isEmpty()) {
            problem(QCoreApplication::translate("ScheduleTask",
                                                "\"%1\" is no lead time: write it as 5m, 1m or 10s, then the text.")
                        .arg(lead));
            continue;
        }
        // A part that is absent is captured as empty text and counts as 0: "1h30m" is 3600 + 1800
        // + 0 = 5400.
        const qint64 seconds = match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60
                               + match.captured(3).toLongLong();
        // "24h" is 86400 and just fits; "24h1s" and "0m" are refused.
        if (seconds < 1 || seconds > kMaxLeadSeconds) {
            problem(QCoreApplication::translate("ScheduleTask", "a lead time lies between 1s and 24h."));
            continue;
        }
        const QString text = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
        if (text.isEmpty()) {
            //: %1 is a lead time such as 5m.
            problem(QCoreApplication::translate("ScheduleTask", "the text to say is missing after %1.").arg(lead));
            continue;
        }
        if (text.size() > kMaxTaskArgument) {
            problem(QCoreApplication::translate("ScheduleTask", "the text is longer than %1 characters.")
                        .arg(kMaxTaskArgument));
            continue;
        }
        // Compares seconds, not spelling: "60s" after "1m" is a duplicate, and the earlier line
        // stays.
        if (std::any_of(warnings.begin(), warnings.end(),
                        [&](const RestartWarning &w) { return w.leadSeconds == int(seconds); })) {
            //: %1 is a lead time such as 5m.
            problem(QCoreApplication::translate("ScheduleTask", "%1 is there already: one warning for each lead time.")
                        .arg(lead));
            continue;
        }
        warnings.append({int(seconds), text});
    }
    // Longest lead first, the order in which they fall due before a restart: 10s, 5m, 1m becomes
    // 300, 60, 10.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const RestartWarning &a, const RestartWarning &b) { return a.leadSeconds > b.leadSeconds; });
    return warnings;
}

} // namespace yrl
