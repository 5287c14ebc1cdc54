#pragma once

#include "history/historychart.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

namespace yrl {
class HistoryStore;
}

// The player history of the server in the management window: humans and bots over the current run,
// 24 hours, 7 days or 90 days, with the run's events marked. Reads the history file on the main thread
// through a connection of its own; the run's writer tells it when there is more to draw.
class HistoryChartView : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryChartView(QWidget *parent = nullptr);
    ~HistoryChartView() override;

    // Which server's history to draw. An empty key: this server keeps none (`note` says why).
    void showServer(const QString &databasePath, const QString &serverKey, const QString &note = QString());
    QString serverKey() const { return m_serverKey; }
    void setRunStart(std::optional<qint64> runStartMs);
    // A line about the history itself (it cannot be kept), shown above the chart.
    void setNote(const QString &note);
    // Reads the span again and redraws; after each poll.
    void refresh();
    // A poll was stored: the chart follows it, reading only what was written since.
    void pollStored();
    // The time "now" of the spans; the system clock unless set (the screenshot and tests).
    void setNow(std::optional<qint64> nowMs) { m_fixedNow = nowMs; }

    yrl::HistoryRange range() const;
    void setRange(yrl::HistoryRange range);
    const yrl::HistoryChartData &shown() const { return m_data; }

    QComboBox *rangeSelector() const { return m_range; }
    QChartView *chartView() const { return m_view; }

    // The hover texts, as plain text for the tooltip.
    static QString pointText(const QString &what, qint64 timeMs, double value);
    // Map changes go in a lane of their own along the top; crashes and restarts are marked apart from
    // the other events along the bottom.
    enum class EventLane {
        Maps,
        Crashes,
        Other
    };
    static bool isMapEvent(const yrl::RunEvent &event);
    static EventLane laneOf(const yrl::RunEvent &event);
    static QString eventText(const yrl::RunEvent &event);

private:
    // Where the chosen span begins and ends now.
    std::pair<qint64, qint64> span();
    void draw();
    void showTip(const QString &text);

    QComboBox *m_range = nullptr;
    QLabel *m_note = nullptr;
    QChartView *m_view = nullptr;
    QChart *m_chart = nullptr;
    QLineSeries *m_humans = nullptr;
    QLineSeries *m_bots = nullptr;
    QScatterSeries *m_events = nullptr; // crashes and restarts
    QScatterSeries *m_otherEvents = nullptr;
    QScatterSeries *m_mapEvents = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    QValueAxis *m_countAxis = nullptr;

    QString m_databasePath;
    QString m_serverKey;
    std::unique_ptr<yrl::HistoryStore> m_store;
    std::optional<qint64> m_runStart;
    std::optional<qint64> m_fixedNow;
    QElapsedTimer m_sinceRunStart; // real time since the run's start, which no clock change moves
    yrl::HistoryChartData m_data;
};
