#pragma once

#include <QString>
#include <QtGlobal>

namespace yrl {

class HistoryStore;

// "30m", "12h", "7d", "2w": a span in milliseconds. False for anything else, or a span over a year.
bool parseHistorySpan(const QString &text, qint64 &spanMs);

// The history of `server` from `fromMs` to `toMs` for people or for spreadsheets. Within the sample
// window it lists every sample with the run's events between them; a span reaching further back lists
// hourly figures (minimum, mean and maximum) instead. Times are local, with their offset in CSV.
QString historyReport(const HistoryStore &store, const QString &server, qint64 fromMs, qint64 toMs, bool csv);

// A CSV field: quoted where needed, and one a spreadsheet would take for a formula is made text.
QString csvField(const QString &text);

} // namespace yrl
