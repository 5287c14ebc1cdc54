#include "historychart.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <limits>

namespace yrl {

namespace {

// Samples further apart than this are from different runs, or the server did not answer: the line
// drops to zero between them rather than pretending players stayed.
constexpr qint64 kSampleGapMs = 150 * 1000;

// A reading as the chart's points take it: a stretch of samples, or an hour folded by the retention.
struct Reading {
    qint64 timeMs; // the first sample's time, or the start of an hour
    qint64 endMs;  // when it stops counting: the last sample, or the end of the hour
    int humans;    // the busiest moment
    int bots;
    qint64 gapAfterMs; // a following reading further than this marks a gap
};

void addPoint(HistoryChartData &data, qint64 timeMs, double humans, double bots)
{
    data.humans.append(QPointF(double(timeMs), humans));
    data.bots.append(QPointF(double(timeMs), bots));
    data.highest = std::max({data.highest, humans, bots});
}

// One measure for the whole span: each point is the busiest moment of its stretch, whether the stretch
// holds samples or hours folded from them (whose maximum is kept). A gap drops the line to zero and
// begins a new point.
void addReading(HistoryChartData &data, const Reading &r)
{
    HistoryChartData::Follow &f = data.follow;
    if (f.lastEndMs >= 0 && r.timeMs - f.lastEndMs > f.gapAfterMs) {
        addPoint(data, f.lastEndMs + 1, 0, 0);
        addPoint(data, r.timeMs - 1, 0, 0);
        f.lastStretch = -1;
    }
    const qint64 stretch = (r.timeMs - f.anchorMs) / f.stretchMs;
    if (stretch == f.lastStretch && !data.humans.isEmpty()) {
        QPointF &humans = data.humans.last();
        QPointF &bots = data.bots.last();
        humans.setY(std::max(humans.y(), double(r.humans)));
        bots.setY(std::max(bots.y(), double(r.bots)));
        data.highest = std::max({data.highest, humans.y(), bots.y()});
    } else {
        addPoint(data, r.timeMs, r.humans, r.bots);
        f.lastStretch = stretch;
    }
    f.lastEndMs = r.endMs;
    f.gapAfterMs = r.gapAfterMs;
}

} // namespace

qint64 historyRangeStart(HistoryRange range, qint64 nowMs, std::optional<qint64> runStartMs)
{
    switch (range) {
    case HistoryRange::CurrentRun:
        return runStartMs.value_or(nowMs);
    case HistoryRange::Day:
        return nowMs - HistoryStore::kDayMs;
    case HistoryRange::Week:
        return nowMs - 7 * HistoryStore::kDayMs;
    case HistoryRange::Quarter:
        return nowMs - 90 * HistoryStore::kDayMs;
    }
    return nowMs;
}

HistoryChartData loadHistoryChart(const HistoryStore &store, const QString &server, qint64 fromMs, qint64 toMs,
                                  int maxPoints)
{
    HistoryChartData data;
    data.fromMs = fromMs;
    data.toMs = toMs;
    if (toMs <= fromMs)
        return data;
    HistoryChartData::Follow &f = data.follow;
    f.anchorMs = fromMs;
    f.stretchMs = std::max<qint64>(1, (toMs - fromMs) / std::max(1, maxPoints));

    // One snapshot of the file, so following it later neither misses nor repeats a row.
    const bool snapshot = store.beginReading();
    f.rows = store.rowMark();
    const QList<HourlyFigure> hours = store.hourly(server, fromMs - HistoryStore::kHourMs + 1, toMs);
    for (const HourlyFigure &h : hours)
        addReading(data, {std::max(fromMs, h.hourMs), h.hourMs + HistoryStore::kHourMs, h.humansMax, h.botsMax,
                          HistoryStore::kHourMs});
    data.hasHourlyFigures = !hours.isEmpty();
    // The samples come already gathered into the points' stretches, split at gaps, so 14 days of polls
    // are a few thousand rows here. Whatever the snapshot holds after the span's end (stamped ahead of
    // the clock, or written since the caller looked at it) is taken too: the row mark is past it, so
    // following would never see it again.
    constexpr qint64 kEnd = std::numeric_limits<qint64>::max();
    const QList<SampleStretch> stretches = store.sampleStretches(server, fromMs, kEnd, f.stretchMs, kSampleGapMs);
    for (const SampleStretch &s : stretches)
        addReading(data, {s.firstMs, s.lastMs, s.humansMax, s.botsMax, kSampleGapMs});
    data.events = store.events(server, fromMs, kEnd);
    if (snapshot)
        store.endReading();
    if (!stretches.isEmpty())
        data.toMs = std::max(data.toMs, stretches.constLast().lastMs + 1);
    if (!data.events.isEmpty())
        data.toMs = std::max(data.toMs, data.events.constLast().timeMs + 1);
    // Nothing read: the history may yet come under this name (a history being moved to it), with rows
    // below the mark. Read it whole again next time instead.
    f.valid = !hours.isEmpty() || !stretches.isEmpty() || !data.events.isEmpty();
    return data;
}

bool followHistoryChart(const HistoryStore &store, const QString &server, HistoryChartData &data, qint64 fromMs,
                        qint64 toMs, int maxPoints)
{
    HistoryChartData::Follow &f = data.follow;
    if (!f.valid || (toMs - f.anchorMs) / f.stretchMs > 2 * qint64(std::max(1, maxPoints)))
        return false;
    toMs = std::max(toMs, data.toMs);
    QList<PollSample> samples;
    QList<RunEvent> events;
    HistoryStore::RowMark rows = f.rows;
    if (!store.writtenAfter(server, rows, samples, events))
        return false;
    // A poll stamped before one already drawn or read (the clock was set back): read the span again.
    qint64 newest = f.lastEndMs;
    for (const PollSample &s : std::as_const(samples)) {
        if (!s.complete)
            continue;
        if (s.timeMs < newest)
            return false;
        newest = s.timeMs;
    }
    f.rows = rows;
    for (const PollSample &s : std::as_const(samples)) {
        if (s.complete)
            addReading(data, {s.timeMs, s.timeMs, s.humans, s.bots, kSampleGapMs});
    }
    toMs = std::max(toMs, newest + 1);
    for (const RunEvent &e : std::as_const(events)) {
        toMs = std::max(toMs, e.timeMs + 1);
        const auto at = std::upper_bound(data.events.begin(), data.events.end(), e.timeMs,
                                         [](qint64 t, const RunEvent &o) { return t < o.timeMs; });
        data.events.insert(at, e);
    }
    // The span's start moves on with its end.
    if (fromMs > data.fromMs) {
        qsizetype drop = 0;
        while (drop < data.humans.size() && data.humans.at(drop).x() < double(fromMs))
            ++drop;
        if (drop > 0) {
            data.humans.remove(0, drop);
            data.bots.remove(0, drop);
            data.highest = 0;
            for (qsizetype i = 0; i < data.humans.size(); ++i)
                data.highest = std::max({data.highest, data.humans.at(i).y(), data.bots.at(i).y()});
        }
        const auto firstKept =
            std::find_if(data.events.begin(), data.events.end(), [&](const RunEvent &e) { return e.timeMs >= fromMs; });
        data.events.erase(data.events.begin(), firstKept);
        data.fromMs = fromMs;
    }
    data.toMs = toMs;
    return true;
}

TimeAxisLayout timeAxisLayout(qint64 fromMs, qint64 toMs)
{
    constexpr qint64 kMinute = 60'000;
    const qint64 span = std::max<qint64>(toMs - fromMs, kMinute);
    struct Step {
        qint64 upToSpan;
        qint64 stepMs;
        const char *format;
    };
    // The labels' formats; a translation may write them as its readers do.
    //: A date format of the player chart's time axis (QDateTime codes): the time of day.
    static constexpr const char *kTime = QT_TRANSLATE_NOOP("HistoryChart", "HH:mm");
    //: A date format of the player chart's time axis (QDateTime codes): the short day name and the time of day.
    static constexpr const char *kDayAndTime = QT_TRANSLATE_NOOP("HistoryChart", "ddd HH:mm");
    //: A date format of the player chart's time axis (QDateTime codes): the short day name and the day of the month.
    static constexpr const char *kDay = QT_TRANSLATE_NOOP("HistoryChart", "ddd d");
    //: A date format of the player chart's time axis (QDateTime codes): the day and the short month name.
    static constexpr const char *kDate = QT_TRANSLATE_NOOP("HistoryChart", "d MMM");
    // About four to eight ticks for each span.
    static const Step steps[] = {
        {30 * kMinute, 5 * kMinute, kTime},
        {2 * HistoryStore::kHourMs, 15 * kMinute, kTime},
        {8 * HistoryStore::kHourMs, HistoryStore::kHourMs, kTime},
        {HistoryStore::kDayMs + HistoryStore::kHourMs, 4 * HistoryStore::kHourMs, kTime},
        {3 * HistoryStore::kDayMs, 12 * HistoryStore::kHourMs, kDayAndTime},
        {15 * HistoryStore::kDayMs, HistoryStore::kDayMs, kDay},
        {120 * HistoryStore::kDayMs, 15 * HistoryStore::kDayMs, kDate}, // 90 days and the rest of its first step
        {std::numeric_limits<qint64>::max(), 30 * HistoryStore::kDayMs, kDate},
    };
    const auto shown = [](const char *format) { return QCoreApplication::translate("HistoryChart", format); };
    const Step *step = steps;
    while (span > step->upToSpan)
        ++step;
    TimeAxisLayout layout;
    if (step->stepMs >= HistoryStore::kDayMs) {
        layout.format = shown(step->format);
        // Steps of days end at the midnight after the span, so its newest day stands at the right edge
        // rather than up to a step before it; the first tick is as many steps back as reach the start.
        const QDate lastDay = QDateTime::fromMSecsSinceEpoch(toMs - 1).date();
        const qint64 end = lastDay.addDays(1).startOfDay().toMSecsSinceEpoch();
        const qint64 ticks = std::max<qint64>(1, (end - fromMs + step->stepMs - 1) / step->stepMs);
        layout.fromMs = end - ticks * step->stepMs;
        layout.toMs = end;
        layout.tickCount = int(ticks) + 1;
        return layout;
    }
    // The first tick: the local midnight before the span, then whole steps of local time from there.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(fromMs);
    const qint64 midnight = local.date().startOfDay().toMSecsSinceEpoch();
    const qint64 start = midnight + (fromMs - midnight) / step->stepMs * step->stepMs;
    const qint64 ticks = (toMs - start + step->stepMs - 1) / step->stepMs;
    layout.fromMs = start;
    layout.toMs = start + std::max<qint64>(1, ticks) * step->stepMs;
    layout.tickCount = int(std::max<qint64>(1, ticks)) + 1;
    // Times of day that come twice on the axis carry their day.
    const bool dayTwice = step->format == kTime && layout.toMs - layout.fromMs >= HistoryStore::kDayMs;
    layout.format = shown(dayTwice ? kDayAndTime : step->format);
    return layout;
}

QList<HourlyFigure> foldHourly(const QList<PollSample> &samples)
{
    QList<HourlyFigure> hours;
    double humansSum = 0;
    double botsSum = 0;
    const auto finish = [&] {
        if (!hours.isEmpty()) {
            HourlyFigure &h = hours.last();
            h.humansMean = humansSum / h.samples;
            h.botsMean = botsSum / h.samples;
        }
    };
    for (const PollSample &s : samples) {
        if (!s.complete)
            continue;
        const qint64 hour = s.timeMs / HistoryStore::kHourMs * HistoryStore::kHourMs;
        if (hours.isEmpty() || hours.last().hourMs != hour) {
            finish();
            hours.append(HourlyFigure{hour, 0, s.humans, 0, s.humans, s.bots, 0, s.bots});
            humansSum = botsSum = 0;
        }
        HourlyFigure &h = hours.last();
        ++h.samples;
        humansSum += s.humans;
        botsSum += s.bots;
        h.humansMin = std::min(h.humansMin, s.humans);
        h.humansMax = std::max(h.humansMax, s.humans);
        h.botsMin = std::min(h.botsMin, s.bots);
        h.botsMax = std::max(h.botsMax, s.bots);
    }
    finish();
    return hours;
}

} // namespace yrl
