#include "historychartview.h"

#include "history/historystore.h"
#include "i18n/translations.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QPen>

#include <algorithm>
#include <cmath>

using yrl::HistoryRange;

namespace {
// Points across the chart's width.
constexpr int kChartPoints = 1500;
} // namespace

HistoryChartView::HistoryChartView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    m_range = new QComboBox(this);
    m_range->setObjectName(QStringLiteral("historyRange"));
    //: The span of the player history shown: the server's run under way.
    m_range->addItem(tr("Current run"), int(HistoryRange::CurrentRun));
    m_range->addItem(tr("24 hours"), int(HistoryRange::Day));
    m_range->addItem(tr("7 days"), int(HistoryRange::Week));
    m_range->addItem(tr("90 days"), int(HistoryRange::Quarter));
    m_range->setCurrentIndex(1);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    //: Label of the span selector of the player history (current run, 24 hours, ...).
    top->addWidget(new QLabel(tr("Show:"), this));
    top->addWidget(m_range);
    top->addWidget(m_note, 1);
    layout->addLayout(top);

    m_chart = new QChart;
    // The time axis names days and months in the window's language.
    m_chart->setLocale(yrl::interfaceLocale());
    m_chart->legend()->setAlignment(Qt::AlignBottom);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_humans = new QLineSeries(m_chart);
    m_humans->setName(tr("Players"));
    m_humans->setPen(QPen(QColor(0x1f, 0x77, 0xb4), 1.5));
    m_bots = new QLineSeries(m_chart);
    m_bots->setName(tr("Bots"));
    m_bots->setPen(QPen(QColor(0x2c, 0xa0, 0x2c), 1.5));
    // Crashes and restarts are what an administrator looks for: red and larger than the rest of the
    // events (starts, stops, kicks and bans), which a busy server has many of.
    m_events = new QScatterSeries(m_chart);
    m_events->setName(tr("Crashes and restarts"));
    m_events->setMarkerSize(10);
    m_events->setColor(QColor(0xd6, 0x27, 0x28));
    m_events->setBorderColor(Qt::white);
    m_otherEvents = new QScatterSeries(m_chart);
    m_otherEvents->setName(tr("Other events"));
    m_otherEvents->setMarkerSize(7);
    m_otherEvents->setColor(QColor(0x94, 0x67, 0xbd));
    m_otherEvents->setBorderColor(Qt::white);
    // Map changes come every few minutes on a busy server: a lane of their own along the top, shown in
    // spans of a day at most, so that crashes, restarts and kicks stay easy to find.
    m_mapEvents = new QScatterSeries(m_chart);
    m_mapEvents->setName(tr("Map changes"));
    m_mapEvents->setMarkerSize(6);
    m_mapEvents->setColor(QColor(0x90, 0x90, 0x90));
    m_mapEvents->setBorderColor(Qt::white);
    m_chart->addSeries(m_humans);
    m_chart->addSeries(m_bots);
    m_chart->addSeries(m_mapEvents);
    m_chart->addSeries(m_otherEvents);
    m_chart->addSeries(m_events);
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_countAxis = new QValueAxis(m_chart);
    m_countAxis->setLabelFormat(QStringLiteral("%.0f"));
    //: Title of the chart's time axis.
    m_timeAxis->setTitleText(tr("Time"));
    m_countAxis->setTitleText(tr("Players and bots"));
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    m_chart->addAxis(m_countAxis, Qt::AlignLeft);
    for (QXYSeries *series :
         {static_cast<QXYSeries *>(m_humans), static_cast<QXYSeries *>(m_bots), static_cast<QXYSeries *>(m_mapEvents),
          static_cast<QXYSeries *>(m_otherEvents), static_cast<QXYSeries *>(m_events)}) {
        series->attachAxis(m_timeAxis);
        series->attachAxis(m_countAxis);
    }
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("historyChart"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumHeight(220);
    layout->addWidget(m_view, 1);

    connect(m_range, &QComboBox::currentIndexChanged, this, &HistoryChartView::refresh);
    connect(m_humans, &QLineSeries::hovered, this, [this](const QPointF &point, bool state) {
        if (state)
            showTip(pointText(tr("Players"), qint64(point.x()), point.y()));
    });
    connect(m_bots, &QLineSeries::hovered, this, [this](const QPointF &point, bool state) {
        if (state)
            showTip(pointText(tr("Bots"), qint64(point.x()), point.y()));
    });
    // The event of the hovered lane nearest the pointer in time.
    const auto hoverEvent = [this](EventLane lane) {
        return [this, lane](const QPointF &point, bool state) {
            if (!state)
                return;
            const yrl::RunEvent *nearest = nullptr;
            for (const yrl::RunEvent &event : std::as_const(m_data.events)) {
                if (laneOf(event) == lane
                    && (!nearest
                        || std::abs(double(event.timeMs) - point.x()) < std::abs(double(nearest->timeMs) - point.x())))
                    nearest = &event;
            }
            if (nearest)
                showTip(eventText(*nearest));
        };
    };
    connect(m_events, &QScatterSeries::hovered, this, hoverEvent(EventLane::Crashes));
    connect(m_otherEvents, &QScatterSeries::hovered, this, hoverEvent(EventLane::Other));
    connect(m_mapEvents, &QScatterSeries::hovered, this, hoverEvent(EventLane::Maps));
    draw();
}

HistoryChartView::~HistoryChartView() = default;

void HistoryChartView::showServer(const QString &databasePath, const QString &serverKey, const QString &note)
{
    if (databasePath != m_databasePath || serverKey != m_serverKey)
        m_store.reset();
    m_databasePath = databasePath;
    m_serverKey = serverKey;
    setNote(note);
    refresh();
}

void HistoryChartView::setRunStart(std::optional<qint64> runStartMs)
{
    m_runStart = runStartMs;
    m_sinceRunStart.start();
}

void HistoryChartView::setNote(const QString &note)
{
    m_note->setText(note);
}

HistoryRange HistoryChartView::range() const
{
    return HistoryRange(m_range->currentData().toInt());
}

void HistoryChartView::setRange(HistoryRange range)
{
    m_range->setCurrentIndex(m_range->findData(int(range)));
}

namespace {
// A day at most (and the minute a poll may add): map changes get their lane, lines their smoothing.
bool isShortSpan(const yrl::HistoryChartData &data)
{
    return data.toMs - data.fromMs <= yrl::HistoryStore::kDayMs + 60'000;
}

// What a poll can change of a drawn chart. In a long span most polls change none of it (the last point
// already stands for a busier moment, the axis keeps its ticks), and then nothing is drawn again.
struct ChartLook {
    qsizetype points = 0;
    QPointF first, lastHumans, lastBots;
    qsizetype events = 0;
    qint64 firstEvent = 0, lastEvent = 0;
    double highest = 0;
    yrl::TimeAxisLayout axis;
    bool shortSpan = false; // the map lane and smoothing are on
    bool operator==(const ChartLook &) const = default;

    explicit ChartLook(const yrl::HistoryChartData &data)
        : points(data.humans.size())
        , events(data.events.size())
        , highest(data.highest)
        , axis(yrl::timeAxisLayout(data.fromMs, data.toMs))
        , shortSpan(isShortSpan(data))
    {
        if (events > 0) {
            firstEvent = data.events.constFirst().timeMs;
            lastEvent = data.events.constLast().timeMs;
        }
        if (points > 0) {
            first = data.humans.constFirst();
            lastHumans = data.humans.constLast();
            lastBots = data.bots.constLast();
        }
    }
};
} // namespace

void HistoryChartView::pollStored()
{
    // A history another program moved aside (it found the file damaged): the writer goes on in the new
    // file, and so does the chart.
    if (m_store && m_store->fileReplaced()) {
        m_store.reset();
        refresh();
        return;
    }
    // What the poll added is read and drawn on top of what is there: a handful of rows, whatever the
    // span. Only a clock set back, or a span that grew far past its points, reads the span again.
    if (m_store && !m_serverKey.isEmpty()) {
        const auto [from, now] = span();
        const ChartLook before(m_data);
        if (yrl::followHistoryChart(*m_store, m_serverKey, m_data, from, now + 1, kChartPoints)) {
            if (!(ChartLook(m_data) == before))
                draw();
            return;
        }
    }
    refresh();
}

std::pair<qint64, qint64> HistoryChartView::span()
{
    qint64 now = m_fixedNow.value_or(QDateTime::currentMSecsSinceEpoch());
    if (!m_serverKey.isEmpty() && !m_databasePath.isEmpty() && !m_store) {
        // Opened once it exists: a new server's history appears with its first poll.
        auto store = std::make_unique<yrl::HistoryStore>(m_databasePath);
        if (store->open(false))
            m_store = std::move(store);
    }
    // A clock set back during a run: the span still reaches the newest poll, stamped before the change.
    if (m_store && !m_serverKey.isEmpty()) {
        if (const std::optional<qint64> newest = m_store->newestSampleTime(m_serverKey))
            now = std::max(now, *newest);
    }
    qint64 from = yrl::historyRangeStart(range(), now, m_runStart);
    // The days before the span that its axis shows anyway are drawn too, rather than left blank.
    if (range() == HistoryRange::Week || range() == HistoryRange::Quarter)
        from = std::min(from, yrl::timeAxisLayout(from, now + 1).fromMs);
    // The current run is the run, whatever the clock did: it reaches back as far as real time since its
    // start does, so polls stamped after a clock was set back are part of it.
    if (range() == HistoryRange::CurrentRun && m_runStart && !m_fixedNow && m_sinceRunStart.isValid())
        from = std::min(from, QDateTime::currentMSecsSinceEpoch() - m_sinceRunStart.elapsed());
    return {from, now};
}

void HistoryChartView::refresh()
{
    const auto [from, now] = span();
    m_data = yrl::HistoryChartData{};
    m_data.fromMs = from;
    m_data.toMs = now;
    if (m_store && !m_serverKey.isEmpty())
        m_data = yrl::loadHistoryChart(*m_store, m_serverKey, from, now + 1, kChartPoints);
    draw();
}

void HistoryChartView::draw()
{
    m_humans->replace(m_data.humans);
    m_bots->replace(m_data.bots);
    // Whole numbers on the ticks: the top is a multiple of the four steps between five ticks.
    const double top = std::max(4.0, std::ceil(m_data.highest * 1.1 / 4) * 4);
    QList<QPointF> marks;
    QList<QPointF> otherMarks;
    QList<QPointF> mapMarks;
    for (const yrl::RunEvent &event : std::as_const(m_data.events)) {
        switch (laneOf(event)) {
        case EventLane::Crashes:
            marks.append(QPointF(double(event.timeMs), 0));
            break;
        case EventLane::Other:
            otherMarks.append(QPointF(double(event.timeMs), 0));
            break;
        case EventLane::Maps:
            mapMarks.append(QPointF(double(event.timeMs), top));
            break;
        }
    }
    m_events->replace(marks);
    m_otherEvents->replace(otherMarks);
    const bool mapLane = isShortSpan(m_data);
    // Smooth lines where they are lines; the 7 and 90 days are a dense comb of a point per pixel or
    // two, which smoothing only blurs while it doubles the cost of each paint.
    m_view->setRenderHint(QPainter::Antialiasing, mapLane);
    m_mapEvents->replace(mapLane ? mapMarks : QList<QPointF>());
    m_mapEvents->setVisible(mapLane);

    // Ticks on whole quarter hours, hours and midnights: the axis reaches to the ticks around the span.
    const yrl::TimeAxisLayout axis = yrl::timeAxisLayout(m_data.fromMs, m_data.toMs);
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(axis.fromMs), QDateTime::fromMSecsSinceEpoch(axis.toMs));
    m_timeAxis->setFormat(axis.format);
    m_timeAxis->setTickCount(axis.tickCount);
    // A run with a single poll so far is a point, which a line alone would not show.
    m_humans->setPointsVisible(m_data.humans.size() < 3);
    m_bots->setPointsVisible(m_data.bots.size() < 3);
    m_countAxis->setRange(0, top);
    m_countAxis->setTickCount(5);
}

bool HistoryChartView::isMapEvent(const yrl::RunEvent &event)
{
    return event.kind == yrl::RunEventKind::MapChange || event.kind == yrl::RunEventKind::AdminMap;
}

HistoryChartView::EventLane HistoryChartView::laneOf(const yrl::RunEvent &event)
{
    if (isMapEvent(event))
        return EventLane::Maps;
    switch (event.kind) {
    case yrl::RunEventKind::Crash:
    case yrl::RunEventKind::Restart:
    case yrl::RunEventKind::RestartGaveUp:
        return EventLane::Crashes;
    default:
        return EventLane::Other;
    }
}

QString HistoryChartView::pointText(const QString &what, qint64 timeMs, double value)
{
    const QString time = QDateTime::fromMSecsSinceEpoch(timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return QStringLiteral("%1\n%2: %3").arg(time, what, QString::number(qint64(std::round(value))));
}

QString HistoryChartView::eventText(const yrl::RunEvent &event)
{
    // What happened to the server; a player's name or a map may follow in the detail.
    QString name;
    switch (event.kind) {
    case yrl::RunEventKind::Start:
        //: An event of the server in the player history: it was started.
        name = tr("Started");
        break;
    case yrl::RunEventKind::AdminQuit:
        name = tr("Quit by the administrator");
        break;
    case yrl::RunEventKind::Crash:
        //: An event of the server in the player history: it stopped without being asked to (a crash).
        name = tr("Ended by itself");
        break;
    case yrl::RunEventKind::Restart:
        name = tr("Restarted");
        break;
    case yrl::RunEventKind::RestartGaveUp:
        name = tr("Restart given up");
        break;
    case yrl::RunEventKind::AutoKick:
        name = tr("Banned player kicked");
        break;
    case yrl::RunEventKind::MapChange:
        name = tr("Map changed");
        break;
    case yrl::RunEventKind::End:
        //: An event of the server in the player history: its run or session ended as asked.
        name = tr("Ended");
        break;
    case yrl::RunEventKind::Kick:
        name = tr("Kicked by the administrator");
        break;
    case yrl::RunEventKind::Ban:
        name = tr("Banned by the administrator");
        break;
    case yrl::RunEventKind::AdminMap:
        name = tr("Map changed by the administrator");
        break;
    case yrl::RunEventKind::ScheduledRestart:
        name = tr("Restarted as scheduled");
        break;
    case yrl::RunEventKind::ScheduledQuit:
        name = tr("Quit as scheduled");
        break;
    }
    QString text =
        QDateTime::fromMSecsSinceEpoch(event.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\n' + name;
    if (!event.detail.isEmpty())
        text += QStringLiteral(": ") + yrl::printableLine(event.detail);
    return text;
}

void HistoryChartView::showTip(const QString &text)
{
    // A tooltip reads markup; a player's name must show as the text it is.
    QString html = text.toHtmlEscaped();
    html.replace(u'\n', QStringLiteral("<br>"));
    QToolTip::showText(QCursor::pos(), QStringLiteral("<qt>%1</qt>").arg(html), m_view);
}
