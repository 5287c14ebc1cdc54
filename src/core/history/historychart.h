#pragma once

#include "history/historystore.h"
#include "history/runrecord.h"

#include <QList>
#include <QPointF>
#include <QString>

namespace yrl {

class HistoryStore;

// The spans the management window offers.
enum class HistoryRange {
    CurrentRun,
    Day,
    Week,
    Quarter
};

// What the chart draws for a span: x is milliseconds since the epoch. Where a span holds more than the
// chart has room for, each point stands for the busiest moment of its stretch; hours older than the
// sample window count by their maximum, so every span draws the same measure.
struct HistoryChartData {
    qint64 fromMs = 0;
    qint64 toMs = 0;
    QList<QPointF> humans;
    QList<QPointF> bots;
    QList<RunEvent> events;
    double highest = 0;            // the largest value drawn
    bool hasHourlyFigures = false; // part of the span comes from hours folded by the retention

    // Where the reading stopped, so the chart can follow new polls without reading the span again.
    struct Follow {
        qint64 anchorMs = 0;     // the points' stretches are counted from here
        qint64 stretchMs = 1;    // each point stands for this much time
        qint64 lastStretch = -1; // the stretch of the last point drawn; -1 after a gap
        qint64 lastEndMs = -1;   // the end of the last reading; -1 before the first
        qint64 gapAfterMs = 0;   // a reading further than this after it begins a gap
        HistoryStore::RowMark rows;
        bool valid = false;
    } follow;
};

// Where a span begins. The current run begins at `runStartMs`; before any run, it is empty.
qint64 historyRangeStart(HistoryRange range, qint64 nowMs, std::optional<qint64> runStartMs);

// The span [fromMs, toMs) as points; rows stamped after toMs (a clock set back) are taken too, and
// the span's end moves to them.
HistoryChartData loadHistoryChart(const HistoryStore &store, const QString &server, qint64 fromMs, qint64 toMs,
                                  int maxPoints = 1500);

// Adds to `data` what was written since it was read, for the span [fromMs, toMs), whose end has moved on:
// the points that begin meanwhile, and the events. Points and events before `fromMs` are dropped. False
// when the chart must be read again instead: a new poll is stamped before one already read (the clock
// was set back), the span has grown to twice the points it was read with, or the first reading found
// nothing (a history may yet be moved under this name).
bool followHistoryChart(const HistoryStore &store, const QString &server, HistoryChartData &data, qint64 fromMs,
                        qint64 toMs, int maxPoints = 1500);

// Where the chart's time axis starts and ends, and its ticks: on whole quarter hours, hours or local
// midnights, evenly spaced, with a label format that tells them apart (translated: a window shows it).
struct TimeAxisLayout {
    qint64 fromMs = 0;
    qint64 toMs = 0;
    int tickCount = 2;
    QString format;
    bool operator==(const TimeAxisLayout &) const = default;
};
TimeAxisLayout timeAxisLayout(qint64 fromMs, qint64 toMs);

// Complete samples folded into hourly figures, oldest hour first; incomplete ones are left out.
QList<HourlyFigure> foldHourly(const QList<PollSample> &samples);

} // namespace yrl
