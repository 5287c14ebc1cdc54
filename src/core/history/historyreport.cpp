#include "historyreport.h"

#include "history/historychart.h"
#include "history/historystore.h"
#include "history/runrecord.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <limits>

namespace yrl {

namespace {

QString offsetText(int seconds)
{
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(minutes / 60, 2, 10, QChar(u'0'))
        .arg(minutes % 60, 2, 10, QChar(u'0'));
}

// Local time as people read it. Around a change of the clock (the autumn hour happens twice) the same
// text would stand for two moments: there the offset is added.
QString textTime(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int offset = local.offsetFromUtc();
    const bool nearChange = QDateTime::fromMSecsSinceEpoch(ms - HistoryStore::kHourMs).offsetFromUtc() != offset
                            || QDateTime::fromMSecsSinceEpoch(ms + HistoryStore::kHourMs).offsetFromUtc() != offset;
    if (nearChange)
        text += u' ' + offsetText(offset);
    return text;
}

// Spreadsheets read "yyyy-MM-dd HH:mm:ss" as a date and time, but not ISO text with an offset; the
// offset goes into a column of its own.
QString csvTime(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u',' + offsetText(local.offsetFromUtc());
}

// "by 1 h 5 min": how far a clock went back, to the minute (a poll's own interval is below that).
QString durationText(qint64 ms)
{
    const qint64 minutes = (ms + 30'000) / 60'000;
    if (minutes < 1)
        return QStringLiteral("by less than a minute");
    if (minutes < 60)
        return QStringLiteral("by %1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("by %1 h").arg(minutes / 60);
    return QStringLiteral("by %1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

// The hours are hours of UTC; where the local offset is not whole hours they begin at :30 or :45.
QString utcHoursNote(qint64 ms)
{
    const int minutes = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc() / 60 % 60;
    if (minutes == 0)
        return QString();
    return QStringLiteral(" (hours of UTC, which begin at :%1 in this time zone)")
        .arg(std::abs(minutes), 2, 10, QChar(u'0'));
}

QString eventText(const RunEvent &event)
{
    QString text = runEventName(event.kind);
    if (!event.detail.isEmpty())
        text += QStringLiteral(": ") + printableLine(event.detail);
    return text;
}

QString mean(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

bool parseHistorySpan(const QString &text, qint64 &spanMs)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,4})([mhdw])$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const qint64 count = match.captured(1).toLongLong();
    const QChar unit = match.captured(2).at(0);
    const qint64 unitMs = unit == u'm'   ? 60'000LL
                          : unit == u'h' ? HistoryStore::kHourMs
                          : unit == u'd' ? HistoryStore::kDayMs
                                         : 7 * HistoryStore::kDayMs;
    spanMs = count * unitMs;
    return spanMs > 0 && spanMs <= HistoryStore::kHourlyKeepMs + HistoryStore::kDayMs;
}

QString csvField(const QString &text)
{
    QString field = text;
    if (!field.isEmpty() && QStringLiteral("=+-@\t\r").contains(field.at(0)))
        field.prepend(u'\'');
    if (field.contains(u',') || field.contains(u'"') || field.contains(u'\n') || field.contains(u'\r')) {
        field.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        field = u'"' + field + u'"';
    }
    return field;
}

QString historyReport(const HistoryStore &store, const QString &server, qint64 fromMs, qint64 toMs, bool csv)
{
    QString out;
    // Within the sample window every sample is there; further back only hours are.
    const bool hourlyMode = toMs - fromMs > HistoryStore::kSampleKeepMs;
    // Polls are listed as they were written: where the clock was set back, the polls stamped by it come
    // after the ones before the change, not in among them.
    const QList<PollSample> samples = store.samples(server, fromMs, toMs, !hourlyMode);

    if (hourlyMode) {
        QList<HourlyFigure> hours = store.hourly(server, fromMs / HistoryStore::kHourMs * HistoryStore::kHourMs, toMs);
        QList<HourlyFigure> recent = foldHourly(samples);
        // An hour the retention has already folded in part gets the rest of its samples added.
        for (const HourlyFigure &r : std::as_const(recent)) {
            if (!hours.isEmpty() && hours.last().hourMs == r.hourMs) {
                HourlyFigure &h = hours.last();
                const int n = h.samples + r.samples;
                h.humansMean = (h.humansMean * h.samples + r.humansMean * r.samples) / n;
                h.botsMean = (h.botsMean * h.samples + r.botsMean * r.samples) / n;
                h.humansMin = std::min(h.humansMin, r.humansMin);
                h.humansMax = std::max(h.humansMax, r.humansMax);
                h.botsMin = std::min(h.botsMin, r.botsMin);
                h.botsMax = std::max(h.botsMax, r.botsMax);
                h.samples = n;
            } else {
                hours.append(r);
            }
        }
        QList<RunEvent> events = store.events(server, fromMs, toMs);
        qsizetype e = 0;
        if (csv) {
            out += QStringLiteral(
                "hour,utc_offset,samples,humans_min,humans_mean,humans_max,bots_min,bots_mean,bots_max,event\n");
            const auto eventRows = [&](qint64 beforeMs) {
                for (; e < events.size() && events.at(e).timeMs < beforeMs; ++e)
                    out += QStringLiteral("%1,,,,,,,,%2\n")
                               .arg(csvTime(events.at(e).timeMs), csvField(eventText(events.at(e))));
            };
            for (const HourlyFigure &h : std::as_const(hours)) {
                eventRows(h.hourMs);
                out += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,\n")
                           .arg(csvTime(h.hourMs))
                           .arg(h.samples)
                           .arg(h.humansMin)
                           .arg(mean(h.humansMean))
                           .arg(h.humansMax)
                           .arg(h.botsMin)
                           .arg(mean(h.botsMean))
                           .arg(h.botsMax);
            }
            eventRows(std::numeric_limits<qint64>::max());
            return out;
        }
        // A rotation changes the map every few minutes: by the hour those lines would bury the rest.
        // The administrator's own map changes stay.
        const qsizetype rotation =
            events.removeIf([](const RunEvent &event) { return event.kind == RunEventKind::MapChange; });
        out += QStringLiteral("Player history of %1 from %2 to %3, by the hour%4\n")
                   .arg(printableLine(server), textTime(fromMs), textTime(toMs), utcHoursNote(fromMs));
        out += QStringLiteral("%1  %2  %3  %4\n")
                   .arg(QStringLiteral("hour"), -19)
                   .arg(QStringLiteral("samples"), 7)
                   .arg(QStringLiteral("humans min/mean/max"), 19)
                   .arg(QStringLiteral("bots min/mean/max"), 17);
        const auto eventLines = [&](qint64 beforeMs) {
            for (; e < events.size() && events.at(e).timeMs < beforeMs; ++e)
                out +=
                    QStringLiteral("%1  * %2\n").arg(textTime(events.at(e).timeMs), -19).arg(eventText(events.at(e)));
        };
        for (const HourlyFigure &h : std::as_const(hours)) {
            eventLines(h.hourMs);
            out += QStringLiteral("%1  %2  %3  %4\n")
                       .arg(textTime(h.hourMs), -19)
                       .arg(h.samples, 7)
                       .arg(QStringLiteral("%1/%2/%3").arg(h.humansMin).arg(mean(h.humansMean)).arg(h.humansMax), 19)
                       .arg(QStringLiteral("%1/%2/%3").arg(h.botsMin).arg(mean(h.botsMean)).arg(h.botsMax), 17);
        }
        eventLines(std::numeric_limits<qint64>::max());
        if (hours.isEmpty() && events.isEmpty())
            out += QStringLiteral("(no samples in this span)\n");
        if (rotation > 0)
            out += QStringLiteral(
                       "(%1 map changes of the rotation are left out by the hour; --since 14d or less lists them)\n")
                       .arg(rotation);
        return out;
    }

    // Events go among the polls written around them: each list is in the order it was written, and a
    // step back of its clock begins a new stretch. An event is due before the first poll after it within
    // the same stretch, and before any poll of a later one.
    const QList<RunEvent> events = store.events(server, fromMs, toMs, true);
    // Events of one moment may be written a few milliseconds out of the order of their stamps (they come
    // from two threads); only a step back longer than a poll's interval is the clock's.
    constexpr qint64 kClockStepMs = 150'000;
    QList<int> eventStretch;
    for (qsizetype i = 0; i < events.size(); ++i)
        eventStretch.append(
            i == 0 ? 0 : eventStretch.last() + (events.at(i).timeMs < events.at(i - 1).timeMs - kClockStepMs ? 1 : 0));
    qsizetype e = 0;
    int stretch = 0;
    const auto eventsBefore = [&](const PollSample &s, const std::function<void(const RunEvent &)> &put) {
        for (; e < events.size()
               && (eventStretch.at(e) < stretch || (eventStretch.at(e) == stretch && events.at(e).timeMs <= s.timeMs));
             ++e)
            put(events.at(e));
    };
    const auto eventsLeft = [&](const std::function<void(const RunEvent &)> &put) {
        for (; e < events.size(); ++e)
            put(events.at(e));
    };
    if (csv) {
        out += QStringLiteral("time,utc_offset,humans,bots,map,complete,event\n");
        const auto eventRow = [&](const RunEvent &event) {
            out += QStringLiteral("%1,,,,,%2\n").arg(csvTime(event.timeMs), csvField(eventText(event)));
        };
        for (qsizetype i = 0; i < samples.size(); ++i) {
            const PollSample &s = samples.at(i);
            if (i > 0 && s.timeMs < samples.at(i - 1).timeMs)
                ++stretch;
            eventsBefore(s, eventRow);
            out += QStringLiteral("%1,%2,%3,%4,%5,\n")
                       .arg(csvTime(s.timeMs))
                       .arg(s.humans)
                       .arg(s.bots)
                       .arg(csvField(printableLine(s.map)))
                       .arg(s.complete ? 1 : 0);
        }
        eventsLeft(eventRow);
        return out;
    }
    out += QStringLiteral("Player history of %1 from %2 to %3\n")
               .arg(printableLine(server), textTime(fromMs), textTime(toMs));
    out += QStringLiteral("%1  %2  %3  %4\n")
               .arg(QStringLiteral("time"), -19)
               .arg(QStringLiteral("humans"), 6)
               .arg(QStringLiteral("bots"), 4)
               .arg(QStringLiteral("map"));
    const auto eventLine = [&](const RunEvent &event) {
        out += QStringLiteral("%1  * %2\n").arg(textTime(event.timeMs), -19).arg(eventText(event));
    };
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const PollSample &s = samples.at(i);
        if (i > 0 && s.timeMs < samples.at(i - 1).timeMs) {
            ++stretch;
            out += QStringLiteral("(the clock was set back %1 here; the polls below are stamped by it)\n")
                       .arg(durationText(samples.at(i - 1).timeMs - s.timeMs));
        }
        eventsBefore(s, eventLine);
        if (s.complete)
            out += QStringLiteral("%1  %2  %3  %4\n")
                       .arg(textTime(s.timeMs), -19)
                       .arg(s.humans, 6)
                       .arg(s.bots, 4)
                       .arg(printableLine(s.map));
        else
            out += QStringLiteral("%1  (no answer)\n").arg(textTime(s.timeMs), -19);
    }
    eventsLeft(eventLine);
    if (samples.isEmpty() && events.isEmpty())
        out += QStringLiteral("(no samples in this span)\n");
    return out;
}

} // namespace yrl
