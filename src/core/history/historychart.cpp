#include "historychart.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace yrl {

namespace {

// Samples further apart than this are from different runs, or the server did not answer: the line
// drops to zero between them rather than pretending players stayed.
constexpr qint64 kSampleGapMs = 150 * 1000;

void addPoint(HistoryChartData &data, qint64 timeMs, double humans, double bots)
{
    data.humans.append(QPointF(double(timeMs), humans));
    data.bots.append(QPointF(double(timeMs), bots));
    data.highest = std::max({data.highest, humans, bots});
}

void addGap(HistoryChartData &data, qint64 afterMs, qint64 beforeMs)
{
    addPoint(data, afterMs + 1, 0, 0);
    addPoint(data, beforeMs - 1, 0, 0);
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

    // One measure for the whole span: each point is the busiest moment of its stretch, whether the
    // stretch holds samples or hours folded from them (whose maximum is kept). A server that behaves
    // the same every day looks the same every day, on both sides of the sample window.
    struct Reading {
        qint64 timeMs;  // a sample's time, or the start of an hour
        qint64 endMs;   // when it stops counting: the sample itself, or the end of the hour
        int humans;
        int bots;
        qint64 gapAfterMs; // a following reading further than this marks a gap
    };
    QList<Reading> readings;
    const QList<HourlyFigure> hours = store.hourly(server, fromMs - HistoryStore::kHourMs + 1, toMs);
    readings.reserve(hours.size());
    for (const HourlyFigure &h : hours)
        readings.append({std::max(fromMs, h.hourMs), h.hourMs + HistoryStore::kHourMs, h.humansMax, h.botsMax,
                         HistoryStore::kHourMs});
    data.hasHourlyFigures = !hours.isEmpty();
    for (const PollSample &s : store.samples(server, fromMs, toMs)) {
        if (s.complete)
            readings.append({s.timeMs, s.timeMs, s.humans, s.bots, kSampleGapMs});
    }

    const qint64 bucketMs = std::max<qint64>(1, (toMs - fromMs) / std::max(1, maxPoints));
    qint64 bucket = -1;
    qint64 bucketTime = 0;
    int bucketHumans = 0;
    int bucketBots = 0;
    qint64 last = -1;
    qint64 gapAfter = 0;
    const auto closeBucket = [&] {
        if (bucket >= 0)
            addPoint(data, bucketTime, bucketHumans, bucketBots);
        bucket = -1;
    };
    for (const Reading &r : std::as_const(readings)) {
        if (last >= 0 && r.timeMs - last > gapAfter) {
            closeBucket();
            addGap(data, last, r.timeMs);
        }
        const qint64 index = (r.timeMs - fromMs) / bucketMs;
        if (index != bucket) {
            closeBucket();
            bucket = index;
            bucketTime = r.timeMs;
            bucketHumans = r.humans;
            bucketBots = r.bots;
        } else {
            bucketHumans = std::max(bucketHumans, r.humans);
            bucketBots = std::max(bucketBots, r.bots);
        }
        last = r.endMs;
        gapAfter = r.gapAfterMs;
    }
    closeBucket();
    data.events = store.events(server, fromMs, toMs);
    return data;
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
    // About four to eight ticks for each span.
    static const Step steps[] = {
        {30 * kMinute, 5 * kMinute, "HH:mm"},
        {2 * HistoryStore::kHourMs, 15 * kMinute, "HH:mm"},
        {8 * HistoryStore::kHourMs, HistoryStore::kHourMs, "HH:mm"},
        {HistoryStore::kDayMs + HistoryStore::kHourMs, 4 * HistoryStore::kHourMs, "HH:mm"},
        {3 * HistoryStore::kDayMs, 12 * HistoryStore::kHourMs, "ddd HH:mm"},
        {15 * HistoryStore::kDayMs, HistoryStore::kDayMs, "ddd d"},
        {100 * HistoryStore::kDayMs, 15 * HistoryStore::kDayMs, "d MMM"},
        {std::numeric_limits<qint64>::max(), 30 * HistoryStore::kDayMs, "d MMM"},
    };
    const Step *step = steps;
    while (span > step->upToSpan)
        ++step;
    // The first tick: the local midnight before the span, then whole steps of local time from there.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(fromMs);
    const qint64 midnight = local.date().startOfDay().toMSecsSinceEpoch();
    qint64 start = step->stepMs >= HistoryStore::kDayMs ? midnight
                                                        : midnight + (fromMs - midnight) / step->stepMs * step->stepMs;
    const qint64 ticks = (toMs - start + step->stepMs - 1) / step->stepMs;
    TimeAxisLayout layout;
    layout.fromMs = start;
    layout.toMs = start + std::max<qint64>(1, ticks) * step->stepMs;
    layout.tickCount = int(std::max<qint64>(1, ticks)) + 1;
    layout.format = QString::fromLatin1(step->format);
    // Times of day that come twice on the axis carry their day.
    if (layout.format == QLatin1String("HH:mm") && layout.toMs - layout.fromMs >= HistoryStore::kDayMs)
        layout.format = QStringLiteral("ddd HH:mm");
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
