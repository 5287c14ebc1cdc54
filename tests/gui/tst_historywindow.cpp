#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/prefspanel.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "history/historystore.h"
#include "program/programpreferences.h"
#include "scripteddialogs.h"
#include "server/historychartview.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"
#include "freeudpport.h"

#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include <cmath>

namespace {

constexpr qint64 kPollMs = 30'000;

// A day of polls as a busy evening server has them: quiet in the morning, full at night, with a crash
// and a restart in the afternoon. Generated, so the test need not wait a day.
void seedDay(yrl::HistoryStore &store, const QString &key, qint64 now)
{
    QList<yrl::PollSample> samples;
    const qint64 from = now - yrl::HistoryStore::kDayMs;
    const qint64 crash = now - 9 * yrl::HistoryStore::kHourMs;
    for (qint64 t = from; t < now - kPollMs; t += kPollMs) {
        if (t >= crash && t < crash + 20 * 60'000)
            continue; // the server was down
        const double hour = double((t - from) % yrl::HistoryStore::kDayMs) / yrl::HistoryStore::kHourMs;
        const double busy = 0.5 - 0.5 * std::cos((hour - 2) / 24.0 * 2 * M_PI);
        const int humans = int(std::lround(busy * busy * 22 + (t / kPollMs) % 3));
        samples.append({t, humans, humans < 6 ? 6 - humans : 0, QStringLiteral("obj/obj_team2"), true, {}});
    }
    const QList<yrl::RunEvent> events{{crash, yrl::RunEventKind::Crash, QStringLiteral("ended by itself")},
                                      {crash + 20 * 60'000, yrl::RunEventKind::Start, QStringLiteral("launched")},
                                      {now - 4 * yrl::HistoryStore::kHourMs, yrl::RunEventKind::AutoKick,
                                       QStringLiteral("<b>Cheater</b> (192.0.2.50:12203)")}};
    QVERIFY(store.add(key, samples, events));
}

} // namespace

// The history in the management window: fed from the database, following the run's polls.
class TestHistoryWindow : public QObject
{
    Q_OBJECT

    static constexpr int kWaitMs = 30000;
    static constexpr int kPollWaitMs = 75000;

    QTemporaryDir m_config;
    QTemporaryDir m_state;
    QTemporaryDir m_game;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("XDG_STATE_HOME", m_state.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        QVERIFY(QDir(m_game.path()).mkdir("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", m_game.path() + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(m_game.path() + "/vozar_lnxded",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QSettings().setValue("gameAppPath", m_game.path());
        QSettings().setValue("autoUpdateCheck", "0");
    }

    // A day of history is drawn at once; the run's first poll is added to it, the start is marked, and
    // the spans switch. With YRL_SCREENSHOT_DIR set, the window is saved as a picture there.
    void chartFollowsTheRun()
    {
        ServerSettings s = ServerSettings::defaults();
        s.serverName = QStringLiteral("Evening Objective");
        s.isOnlineServer = false;
        s.netPortLabel = QString::number(freeUdpPort());
        QTemporaryDir docs;
        const QString document = docs.path() + "/evening.yrlmoh";
        QVERIFY(yrl::writeSettingsDocument(document, s));
        const QString key = yrl::HistoryStore::documentKey(document);
        const qint64 seededUntil = QDateTime::currentMSecsSinceEpoch();
        {
            yrl::HistoryStore store(yrl::HistoryStore::defaultPath());
            QVERIFY(store.open());
            seedDay(store, key, seededUntil);
            QVERIFY(store.add(QStringLiteral("another:1"), {{seededUntil - 1000, 60, 0, {}, true, {}}}, {}));
        }
        QFile roster(m_game.path() + "/roster.txt");
        QVERIFY(roster.open(QIODevice::WriteOnly));
        roster.write("Sniper\t192.0.2.10:12203\t10\t45\nKessler\t192.0.2.11:12203\t3\t80\nBot_Sarge\tbot\t5\t0\n");
        roster.close();
        qputenv("STANDIN_ROSTER", QFile::encodeName(roster.fileName()));

        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.docController->loadServerConfig(document);
        HistoryChartView *chart = o.managementWindow->ui.historyView;
        QCOMPARE(chart->range(), yrl::HistoryRange::Day);
        o.launchController->launchGameInit();

        // The seeded day is there before any poll, and another server's history is not.
        QTRY_VERIFY_WITH_TIMEOUT(chart->shown().humans.size() > 100, kWaitMs);
        QVERIFY(chart->shown().highest < 60);
        // The first poll: two players and a bot, drawn as the newest point.
        QTRY_VERIFY_WITH_TIMEOUT(
            !chart->shown().humans.isEmpty() && chart->shown().humans.last().x() > double(seededUntil), kPollWaitMs);
        QCOMPARE(chart->shown().humans.last().y(), 2.0);
        QCOMPARE(chart->shown().bots.last().y(), 1.0);
        const auto *humans = qobject_cast<QLineSeries *>(chart->chartView()->chart()->series().at(0));
        QVERIFY(humans);
        QCOMPARE(humans->points(), chart->shown().humans);
        const QList<yrl::RunEvent> &events = chart->shown().events;
        QVERIFY(std::any_of(events.cbegin(), events.cend(), [&](const yrl::RunEvent &e) {
            return e.kind == yrl::RunEventKind::Start && e.timeMs > seededUntil;
        }));

        // The current run holds only its own poll; 90 days hold the seeded day too, squeezed into fewer
        // points that keep its busiest moment.
        const double busiest = chart->shown().highest;
        chart->setRange(yrl::HistoryRange::CurrentRun);
        QCOMPARE(chart->shown().humans.size(), 1);
        // One poll is one point, which a line alone would not draw.
        QVERIFY(qobject_cast<QLineSeries *>(chart->chartView()->chart()->series().at(0))->pointsVisible());
        chart->setRange(yrl::HistoryRange::Quarter);
        QVERIFY(chart->shown().humans.size() > 10);
        QCOMPARE(chart->shown().highest, busiest);
        chart->setRange(yrl::HistoryRange::Day);

        if (const QByteArray dir = qgetenv("YRL_SCREENSHOT_DIR"); !dir.isEmpty()) {
            o.managementWindow->ui.manTabs->setCurrentWidget(o.managementWindow->ui.historyTab);
            o.managementWindow->resize(900, 680);
            QTest::qWait(200); // lets the chart lay itself out before the picture
            QVERIFY(o.managementWindow->grab().save(QString::fromLocal8Bit(dir) + "/management-history.png"));
        }

        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        o.launchController->quitServerThenDo([] {});
        QVERIFY(ended.wait(kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(chart->shown().events.cbegin(), chart->shown().events.cend(),
                                             [](const yrl::RunEvent &e) { return e.kind == yrl::RunEventKind::End; }),
                                 kWaitMs);
        qunsetenv("STANDIN_ROSTER");
    }

    // A busy rotation's map changes stay in a lane of their own, and only in spans of a day; in 90 days
    // the crash stands apart from the kicks.
    void mapChangesKeepTheirLane()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        const QString key = "/srv/busy.yrlmoh";
        const qint64 now = QDateTime(QDate(2026, 12, 16), QTime(21, 0)).toMSecsSinceEpoch();
        {
            yrl::HistoryStore store(path);
            QVERIFY(store.open());
            QList<yrl::PollSample> samples;
            QList<yrl::RunEvent> events;
            for (qint64 t = now - 3 * yrl::HistoryStore::kDayMs; t < now; t += 30'000) {
                samples.append({t, 10, 2, "dm/mohdm1", true, {}});
                if ((t / 30'000) % 40 == 0)
                    events.append({t, yrl::RunEventKind::MapChange, "dm/mohdm2"});
            }
            events.append({now - 2 * yrl::HistoryStore::kDayMs, yrl::RunEventKind::Crash, "gone"});
            for (int hour = 1; hour < 72; hour += 5)
                events.append({now - hour * yrl::HistoryStore::kHourMs, yrl::RunEventKind::AutoKick, "Banned"});
            std::sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.timeMs < b.timeMs; });
            QVERIFY(store.add(key, samples, events));
        }
        HistoryChartView chart;
        chart.setNow(now);
        chart.setRange(yrl::HistoryRange::Day);
        chart.showServer(path, key, QString());
        const auto seriesNamed = [&](const QString &name) {
            for (QAbstractSeries *series : chart.chartView()->chart()->series())
                if (series->name() == name)
                    return qobject_cast<QScatterSeries *>(series);
            return static_cast<QScatterSeries *>(nullptr);
        };
        QScatterSeries *events = seriesNamed("Crashes and restarts");
        QScatterSeries *others = seriesNamed("Other events");
        QScatterSeries *maps = seriesNamed("Map changes");
        QVERIFY(events && others && maps);
        QCOMPARE(events->count(), 0);
        QCOMPARE(others->count(), 5);
        QVERIFY(maps->isVisible());
        QCOMPARE(maps->count(), 72);
        chart.setRange(yrl::HistoryRange::Quarter);
        // Among the kicks, the crash has a mark of its own.
        QCOMPARE(events->count(), 1);
        QCOMPARE(others->count(), 15);
        QVERIFY(!maps->isVisible());
        QCOMPARE(maps->count(), 0);
    }

    // Following polls in a long span: the drawn line always matches the data, whether a poll raised
    // the last point, left it as it was, or began a new one.
    void followingPollsKeepsTheLineTrue()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        const QString key = "/srv/follow.yrlmoh";
        const qint64 now = QDateTime(QDate(2026, 12, 16), QTime(21, 0)).toMSecsSinceEpoch();
        auto store = std::make_unique<yrl::HistoryStore>(path);
        QVERIFY(store->open());
        QList<yrl::PollSample> samples;
        for (qint64 t = now - 2 * yrl::HistoryStore::kDayMs; t < now; t += 30'000)
            samples.append({t, 5, 1, "dm/mohdm1", true, {}});
        QVERIFY(store->add(key, samples, {}));
        HistoryChartView chart;
        chart.setNow(now);
        chart.setRange(yrl::HistoryRange::Quarter);
        chart.showServer(path, key, QString());
        const auto *humans = qobject_cast<QLineSeries *>(chart.chartView()->chart()->series().at(0));
        QVERIFY(humans);
        // A point of 90 days is 1.44 hours: 200 polls raise it, leave it, and begin new ones.
        for (int i = 1; i <= 200; ++i) {
            const qint64 t = now + i * 30'000;
            const int count = i == 3 ? 40 : (i % 50 == 0 ? 12 : 5);
            QVERIFY(store->add(key, {{t, count, 1, "dm/mohdm1", true, {}}},
                               i == 100 ? QList<yrl::RunEvent>{{t, yrl::RunEventKind::Crash, {}}}
                                        : QList<yrl::RunEvent>{}));
            chart.setNow(t);
            chart.pollStored();
            QCOMPARE(humans->points(), chart.shown().humans);
        }
        QCOMPARE(chart.shown().highest, 40.0);
        QCOMPARE(chart.shown().events.size(), 1);

        // Another program moves the file aside and the run's writer goes on in a new one: the chart
        // follows it there.
        store.reset();
        QVERIFY(QFile::rename(path, path + ".damaged-test"));
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        store = std::make_unique<yrl::HistoryStore>(path);
        QVERIFY(store->open());
        const qint64 later = now + 300 * 30'000;
        QVERIFY(store->add(key, {{later, 33, 0, "dm/mohdm1", true, {}}}, {}));
        chart.setNow(later);
        chart.pollStored();
        QCOMPARE(chart.shown().humans.size(), 1);
        QCOMPARE(chart.shown().highest, 33.0);
    }

    // The clock set back an hour during a run: the chart still reaches the newest poll.
    void aClockSetBackKeepsTheNewestPolls()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("history.sqlite");
        const QString key = "/srv/clock.yrlmoh";
        const qint64 now = QDateTime(QDate(2026, 12, 16), QTime(21, 0)).toMSecsSinceEpoch();
        {
            yrl::HistoryStore store(path);
            QVERIFY(store.open());
            QList<yrl::PollSample> samples;
            for (qint64 t = now - 2 * yrl::HistoryStore::kHourMs; t <= now; t += 30'000)
                samples.append({t, 7, 1, "dm/mohdm1", true, {}});
            QVERIFY(store.add(key, samples, {}));
        }
        HistoryChartView chart;
        chart.setNow(now - yrl::HistoryStore::kHourMs);
        chart.setRange(yrl::HistoryRange::Day);
        chart.showServer(path, key, QString());
        QVERIFY(chart.shown().toMs >= now);
        QVERIFY(!chart.shown().humans.isEmpty());
        QCOMPARE(qint64(chart.shown().humans.constLast().x()), now);
    }

    // Hover texts come from the data and show a player's name as text, never as markup.
    void hoverTexts()
    {
        const qint64 t = QDateTime(QDate(2026, 12, 15), QTime(21, 30)).toMSecsSinceEpoch();
        QCOMPARE(HistoryChartView::pointText("Players", t, 12), QString("2026-12-15 21:30\nPlayers: 12"));
        const QString text = HistoryChartView::eventText(
            {t, yrl::RunEventKind::AutoKick, QStringLiteral("<b>X</b>\x1b[2J (10.0.0.1:1)")});
        QCOMPARE(text, QString("2026-12-15 21:30:00\nBanned player kicked: <b>X</b>?[2J (10.0.0.1:1)"));
    }

    // The notification switches live in the preferences, and both front ends read them from there.
    void notificationPreferences()
    {
        ScriptedDialogs dialogs;
        QSettings().remove("notifyAutoKick");
        MainInterface iface;
        iface.start();
        Ui::PrefsPanel &prefs = iface.outlets().prefsPanel->ui;
        QVERIFY(prefs.notifyAutoKick->isChecked());
        prefs.notifyAutoKick->click();
        QVERIFY(!yrl::ProgramPreferences::notificationSwitches().autoKick);
        QVERIFY(yrl::ProgramPreferences::notificationSwitches().serverEnded);
        prefs.notifyAutoKick->click();
        QVERIFY(yrl::ProgramPreferences::notificationSwitches().autoKick);
    }

    // Save As of a document with a history asks whether the history goes with the new name.
    void saveAsOffersTheHistory_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("moved");
        QTest::newRow("take it along") << 0 << true;
        QTest::newRow("leave it") << 1 << false;
    }

    void saveAsOffersTheHistory()
    {
        QFETCH(int, answer);
        QFETCH(bool, moved);
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.isOnlineServer->setCheckState(Qt::Unchecked);
        QTemporaryDir docs;
        const QString first = docs.path() + "/evening.yrlmoh";
        const QString second = docs.path() + "/evening-2027.yrlmoh";
        dialogs.fileAnswers.enqueue(first);
        o.docController->saveAsFile();
        const QString from = yrl::HistoryStore::documentKey(first);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        {
            yrl::HistoryStore store(yrl::HistoryStore::defaultPath());
            QVERIFY(store.open());
            QVERIFY(store.add(from, {{now - 60'000, 5, 1, "dm/mohdm1", true, {}}}, {}));
        }
        const qsizetype alertsBefore = dialogs.alerts.size();
        dialogs.fileAnswers.enqueue(second);
        dialogs.alertAnswers.enqueue(answer);
        o.docController->saveAsFile();
        QCOMPARE(dialogs.alerts.size(), alertsBefore + 1);
        QCOMPARE(dialogs.alerts.last().title, QString("Take the player history along?"));
        yrl::HistoryStore reader(yrl::HistoryStore::defaultPath());
        QVERIFY(reader.open(false));
        const QString to = yrl::HistoryStore::documentKey(second);
        QCOMPARE(reader.samples(to, 0, now + 1).size(), moved ? 1 : 0);
        QCOMPARE(reader.samples(from, 0, now + 1).size(), moved ? 0 : 1);
        // Saved again under the same name, nothing is asked.
        o.docController->saveFile();
        QCOMPARE(dialogs.alerts.size(), alertsBefore + 1);
    }

    // A run of an unsaved document is charted too, and its first save takes the run's history along:
    // the document then has it, under its own key.
    void unsavedDocumentsRunGoesWithItsSave()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.mainWindow->ui.isOnlineServer->setCheckState(Qt::Unchecked);
        o.mainWindow->ui.netPortLabel->setText(QString::number(freeUdpPort()));
        HistoryChartView *chart = o.managementWindow->ui.historyView;
        o.launchController->launchGameInit();
        QTRY_VERIFY_WITH_TIMEOUT(chart->serverKey().startsWith("unsaved:"), kWaitMs);
        QCOMPARE(chart->findChild<QLabel *>("historyNote")->text(),
                 QString("Save the settings document to keep this run's player history with it."));
        chart->setRange(yrl::HistoryRange::CurrentRun);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(chart->shown().events.cbegin(), chart->shown().events.cend(),
                                             [](const yrl::RunEvent &e) { return e.kind == yrl::RunEventKind::Start; }),
                                 kWaitMs);
        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        o.launchController->quitServerThenDo([] {});
        QVERIFY(ended.wait(kWaitMs));

        QTemporaryDir docs;
        const QString document = docs.path() + "/saved-after.yrlmoh";
        dialogs.fileAnswers.enqueue(document);
        o.docController->saveAsFile();
        const QString key = yrl::HistoryStore::documentKey(document);
        QCOMPARE(chart->serverKey(), key);
        yrl::HistoryStore reader(yrl::HistoryStore::defaultPath());
        QVERIFY(reader.open(false));
        const QList<yrl::RunEvent> events = reader.events(key, 0, QDateTime::currentMSecsSinceEpoch() + 1);
        QVERIFY(std::any_of(events.cbegin(), events.cend(),
                            [](const yrl::RunEvent &e) { return e.kind == yrl::RunEventKind::Start; }));
        const QStringList servers = reader.servers();
        QVERIFY(
            std::none_of(servers.cbegin(), servers.cend(), [](const QString &k) { return k.startsWith("unsaved:"); }));
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
