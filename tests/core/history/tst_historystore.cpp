#include "history/historychart.h"
#include "history/historyreport.h"
#include "history/historystore.h"
#include "history/historywriter.h"

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace yrl;

namespace {

constexpr qint64 kPollMs = 30'000;
// A fixed "now" on an hour boundary keeps the hour arithmetic of the expectations readable.
const qint64 kNow = QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();

PollSample sample(qint64 t, int humans, int bots, const QString &map = QStringLiteral("obj/obj_team2"),
                  bool complete = true)
{
    return PollSample{t, humans, bots, map, complete, {}};
}

unsigned modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

QByteArray contentsOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT
private slots:
    void samplesAndEventsReadBackPerServer();
    void retentionFoldsOldSamplesIntoHours();
    void unsavedRunGoesWithTheSavedDocument();
    void damagedOrForeignFileIsMovedAside_data();
    void damagedOrForeignFileIsMovedAside();
    void damagedIndexLosesNoSample();
    void clockJumpsDeleteNothing_data();
    void clockJumpsDeleteNothing();
    void writerFollowsAFileMovedAside();
    void writerMovesTheHistoryInOrder();
    void busyOrConcurrentOpenLosesNothing();
    void unwritableStateFolder_data();
    void unwritableStateFolder();
    void writerQueuesAndWritesInOrder();
    void chartDataFromTheDatabase();
    void chartFollowsNewPolls();
    void sameDaysLookTheSame();
    void timeTicksOnWholeUnits_data();
    void timeTicksOnWholeUnits();
    void reportsForPeopleAndSpreadsheets();
    void reportThroughAClockSetBack();
    void historySpans_data();
    void historySpans();
};

void TestHistoryStore::samplesAndEventsReadBackPerServer()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("state/yrlmoh/history.sqlite"));
    const QString doc = QStringLiteral("/srv/mohaa/main.yrlmoh");
    const QString remote = QStringLiteral("198.51.100.7:12203");
    {
        HistoryStore store(path);
        QVERIFY2(store.open(), qPrintable(store.problem()));
        QVERIFY(store.movedAsideTo().isEmpty());
        const QList<PollSample> samples{sample(kNow, 3, 2), sample(kNow + kPollMs, 0, 0, QString(), false),
                                        sample(kNow + 2 * kPollMs, 4, 1, QStringLiteral("dm/mohdm6"))};
        const QList<RunEvent> events{{kNow - 1000, RunEventKind::Start, QStringLiteral("launched")},
                                     {kNow + 5, RunEventKind::AutoKick, QStringLiteral("<Bad> (10.0.0.9:12203)")}};
        QVERIFY(store.add(doc, samples, events));
        QVERIFY(store.add(remote, {sample(kNow, 9, 0)}, {{kNow, RunEventKind::Crash, QStringLiteral("gone")}}));
    }
    // The history is for the user alone, and so is its folder when we made it.
    QCOMPARE(modeOf(path), 0600u);
    QCOMPARE(modeOf(QFileInfo(path).absolutePath()), 0700u);

    // A second connection, as the window's chart or the history command has.
    HistoryStore reader(path);
    QVERIFY(reader.open(false));
    QCOMPARE(reader.servers(), (QStringList{doc, remote}));
    const QList<PollSample> back = reader.samples(doc, kNow, kNow + 3 * kPollMs);
    QCOMPARE(back.size(), 3);
    QCOMPARE(back.at(0).humans, 3);
    QCOMPARE(back.at(0).bots, 2);
    QCOMPARE(back.at(0).map, QStringLiteral("obj/obj_team2"));
    QVERIFY(back.at(0).complete);
    QVERIFY(!back.at(1).complete);
    QCOMPARE(back.at(2).map, QStringLiteral("dm/mohdm6"));
    QCOMPARE(back.at(2).timeMs, kNow + 2 * kPollMs);
    // The window's ends: from inclusive, to exclusive.
    QCOMPARE(reader.samples(doc, kNow + 1, kNow + 2 * kPollMs).size(), 1);

    const QList<RunEvent> events = reader.events(doc, 0, kNow + kPollMs);
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).kind, RunEventKind::Start);
    QCOMPARE(events.at(1).kind, RunEventKind::AutoKick);
    QCOMPARE(events.at(1).detail, QStringLiteral("<Bad> (10.0.0.9:12203)"));
    QCOMPARE(reader.lastEventTime(doc, RunEventKind::Start), std::optional<qint64>(kNow - 1000));
    QCOMPARE(reader.samples(remote, 0, kNow + 1).size(), 1);
    QVERIFY(reader.samples(QStringLiteral("nobody:1"), 0, kNow * 2).isEmpty());

    // Nothing is created for a reader when there is no history at all.
    HistoryStore missing(dir.filePath(QStringLiteral("none/history.sqlite")));
    QVERIFY(!missing.open(false));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
}

// The run of an unsaved document is kept under a key of its own; saving gives it the document's key.
// A document that already has a history keeps it as it is, and so does the run.
void TestHistoryStore::unsavedRunGoesWithTheSavedDocument()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString unsaved = QStringLiteral("unsaved:1");
    const QString doc = QStringLiteral("/srv/mohaa/new.yrlmoh");
    const QString other = QStringLiteral("/srv/mohaa/old.yrlmoh");
    QVERIFY(store.add(unsaved, {sample(kNow, 3, 1)}, {{kNow - 5, RunEventKind::Start, QStringLiteral("launched")}}));
    QVERIFY(store.add(other, {sample(kNow, 7, 0)}, {}));
    // Written again after the rename, as a run still under way does.
    QVERIFY(!store.renameServer(unsaved, other));
    QVERIFY(store.problem().contains(QStringLiteral("already has a history")));
    QVERIFY(store.renameServer(unsaved, doc));
    QVERIFY(!store.renameServer(unsaved, doc));
    QVERIFY(store.add(doc, {sample(kNow + kPollMs, 4, 1)}, {}));

    HistoryStore reader(store.path());
    QVERIFY(reader.open(false));
    QCOMPARE(reader.servers(), (QStringList{doc, other}));
    QCOMPARE(reader.samples(doc, 0, kNow + 2 * kPollMs).size(), 2);
    QCOMPARE(reader.events(doc, 0, kNow).size(), 1);
    QCOMPARE(reader.samples(other, 0, kNow + 2 * kPollMs).size(), 1);
}

void TestHistoryStore::retentionFoldsOldSamplesIntoHours()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc.yrlmoh");

    // Sixteen days of polls; the hour 15 days back holds a known pattern, and a non-answer.
    const qint64 start = kNow - 16 * HistoryStore::kDayMs;
    const qint64 knownHour = kNow - 15 * HistoryStore::kDayMs;
    QList<PollSample> samples;
    for (qint64 t = start; t < kNow; t += kPollMs) {
        if (t >= knownHour && t < knownHour + HistoryStore::kHourMs) {
            const int i = int((t - knownHour) / kPollMs); // 0..119
            samples.append(i == 7 ? sample(t, 0, 0, QString(), false) : sample(t, 2 + i % 5, 3 - i % 2));
        } else {
            samples.append(sample(t, 1, 1));
        }
    }
    const QList<RunEvent> events{{kNow - 400 * HistoryStore::kDayMs, RunEventKind::Start, {}},
                                 {kNow - HistoryStore::kDayMs, RunEventKind::Start, {}}};
    QVERIFY(store.add(key, samples, events));
    QVERIFY(store.add(QStringLiteral("old:1"), {}, {}));

    QVERIFY(store.applyRetention(kNow));
    const qint64 cut = kNow - HistoryStore::kSampleKeepMs;
    QVERIFY(store.samples(key, 0, cut).isEmpty());
    QCOMPARE(store.samples(key, cut, kNow).size(), int(HistoryStore::kSampleKeepMs / kPollMs));

    const QList<HourlyFigure> hours = store.hourly(key, 0, kNow);
    QCOMPARE(hours.size(), 48); // days 16 and 15 back, whole hours
    const auto known =
        std::find_if(hours.cbegin(), hours.cend(), [&](const HourlyFigure &h) { return h.hourMs == knownHour; });
    QVERIFY(known != hours.cend());
    // 119 complete samples: humans 2..6 in turn, bots 3 and 2 in turn; the non-answer counts for nothing.
    QCOMPARE(known->samples, 119);
    QCOMPARE(known->humansMin, 2);
    QCOMPARE(known->humansMax, 6);
    QCOMPARE(known->botsMin, 2);
    QCOMPARE(known->botsMax, 3);
    double humans = 0, bots = 0;
    for (int i = 0; i < 120; ++i)
        if (i != 7) {
            humans += 2 + i % 5;
            bots += 3 - i % 2;
        }
    QCOMPARE(known->humansMean, humans / 119);
    QCOMPARE(known->botsMean, bots / 119);
    QCOMPARE(hours.constFirst().humansMean, 1.0);

    // Again a little later: nothing is folded twice, and a sample that arrives late for a folded hour
    // is added to it.
    QVERIFY(store.applyRetention(kNow + 10 * 60'000));
    QVERIFY(store.add(key, {sample(knownHour + 10, 20, 0)}, {}));
    QVERIFY(store.applyRetention(kNow + 20 * 60'000));
    const QList<HourlyFigure> again = store.hourly(key, knownHour, knownHour + 1);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.constFirst().samples, 120);
    QCOMPARE(again.constFirst().humansMax, 20);
    QCOMPARE(store.hourly(key, 0, kNow).size(), 48);

    // Later, the hours and events older than a year are gone as well.
    const qint64 later = kNow + 360 * HistoryStore::kDayMs;
    QVERIFY(store.applyRetention(later));
    QVERIFY(store.hourly(key, 0, later - HistoryStore::kHourlyKeepMs).isEmpty());
    QVERIFY(!store.hourly(key, later - HistoryStore::kHourlyKeepMs, kNow).isEmpty());
    QCOMPARE(store.events(key, 0, kNow * 2).size(), 1);
}

// The system clock jumps, ahead or back, within one boot or across a reboot: retention keeps everything
// a correct clock would keep. Real time that has passed still lets it work.
void TestHistoryStore::clockJumpsDeleteNothing_data()
{
    QTest::addColumn<qint64>("wall");
    QTest::addColumn<QByteArray>("boot");
    QTest::addColumn<qint64>("realElapsed"); // since the first retention, by the machine's own count
    QTest::addColumn<bool>("yearOldKept");
    const qint64 day = HistoryStore::kDayMs;
    QTest::newRow("400 days ahead in the same boot")
        << kNow + 400 * day << QByteArray("boot-1") << qint64(30'000) << true;
    QTest::newRow("400 days ahead after a reboot") << kNow + 400 * day << QByteArray("boot-2") << qint64(0) << true;
    QTest::newRow("ten years ahead") << kNow + 3650 * day << QByteArray("boot-1") << qint64(30'000) << true;
    QTest::newRow("an hour back") << kNow - HistoryStore::kHourMs << QByteArray("boot-1") << qint64(30'000) << true;
    // A clock that was right, after 100 days that really passed.
    QTest::newRow("100 days that passed") << kNow + 100 * day << QByteArray("boot-1") << 100 * day << false;
}

void TestHistoryStore::clockJumpsDeleteNothing()
{
    QFETCH(qint64, wall);
    QFETCH(QByteArray, boot);
    QFETCH(qint64, realElapsed);
    QFETCH(bool, yearOldKept);
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc");
    const qint64 day = HistoryStore::kDayMs;
    // 300 days old (kept a year), and the last hour.
    QVERIFY(store.add(
        key, {sample(kNow - 300 * day, 5, 1), sample(kNow - 300 * day + kPollMs, 6, 1), sample(kNow - 60'000, 3, 0)},
        {{kNow - 300 * day, RunEventKind::Start, {}}, {kNow - 60'000, RunEventKind::Start, {}}}));
    constexpr qint64 kSinceBoot = 5'000'000;
    QVERIFY(store.applyRetention(ClockReading{kNow, "boot-1", kSinceBoot}));
    // A history without a clock of its own yet trusts no time past what it holds.
    QCOMPARE(store.retentionNow(), kNow - 60'000);
    QCOMPARE(store.hourly(key, 0, kNow).size(), 1);

    QVERIFY(store.applyRetention(ClockReading{wall, boot, kSinceBoot + realElapsed}));
    // The hour and the event of 300 days ago, and the last hour's sample, which is not folded yet.
    QCOMPARE(store.hourly(key, 0, kNow - 200 * day).size(), yearOldKept ? 1 : 0);
    QCOMPARE(store.events(key, 0, kNow - 200 * day).size(), yearOldKept ? 1 : 0);
    QCOMPARE(store.events(key, kNow - day, kNow).size(), 1);
    QCOMPARE(store.samples(key, kNow - day, kNow).size(), yearOldKept ? 1 : 0);
    // The history's clock never runs ahead of the system clock, and no faster than real time proves.
    QVERIFY(store.retentionNow() <= wall);
    QVERIFY(store.retentionNow()
            <= kNow - 60'000 + 2 * realElapsed + (boot == "boot-1" ? 0 : HistoryStore::kUnprovenStepMs));
}

// One damaged page of an index: the samples are all still there, repaired in place or carried over.
void TestHistoryStore::damagedIndexLosesNoSample()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    constexpr int kCount = 5000;
    {
        HistoryStore store(path);
        QVERIFY(store.open());
        QList<PollSample> many;
        for (int i = 0; i < kCount; ++i)
            many.append(sample(kNow + i * kPollMs, i % 7, 2));
        QVERIFY(store.add(QStringLiteral("/doc"), many, {{kNow, RunEventKind::Start, QStringLiteral("launched")}}));
    }
    int page = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'samples_by_time'")));
        QVERIFY(query.next());
        page = query.value(0).toInt();
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    QVERIFY(page > 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(qint64(page - 1) * 4096 + 8));
    f.write(QByteArray(4000, '\xA5'));
    f.close();

    HistoryStore store(path);
    QVERIFY2(store.open(), qPrintable(store.problem()));
    QCOMPARE(store.samples(QStringLiteral("/doc"), 0, kNow * 2).size(), kCount);
    QCOMPARE(store.events(QStringLiteral("/doc"), 0, kNow * 2).size(), 1);
    // Said either way: rebuilt in place, or moved aside with what it still held carried over.
    QVERIFY2(store.notice().contains(QStringLiteral("rebuilt")) || store.problem().contains(QStringLiteral("carried")),
             qPrintable(store.notice() + store.problem()));
}

// A running document saved under a new name: what was written and what is still queued all go with it.
void TestHistoryStore::writerMovesTheHistoryInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        HistoryWriter writer(path, QStringLiteral("/old.yrlmoh"));
        writer.setWallClock([] { return kNow; });
        writer.sampleTaken(sample(kNow, 1, 0));
        writer.flush();
        for (int i = 1; i <= 50; ++i) {
            writer.sampleTaken(sample(kNow + i * kPollMs, 2, 0));
            if (i == 25)
                writer.moveHistoryTo(QStringLiteral("/new.yrlmoh"));
        }
        QCOMPARE(writer.serverKey(), QStringLiteral("/new.yrlmoh"));
    }
    HistoryStore reader(path);
    QVERIFY(reader.open(false));
    QCOMPARE(reader.samples(QStringLiteral("/new.yrlmoh"), 0, kNow * 2).size(), 51);
    QVERIFY(!reader.servers().contains(QStringLiteral("/old.yrlmoh")));
}

// Another program moves the damaged file aside while a run writes: the run says so and goes on in the
// new file, where everyone looks.
void TestHistoryStore::writerFollowsAFileMovedAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryWriter writer(path, QStringLiteral("/doc"));
    writer.setWallClock([] { return kNow; });
    QSignalSpy warnings(&writer, &HistoryWriter::warning);
    writer.sampleTaken(sample(kNow, 1, 0));
    writer.flush();
    QVERIFY(QFile::exists(path));
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (QFile::exists(file))
            QVERIFY(
                QFile::rename(file, dir.filePath(QStringLiteral("history.sqlite.damaged-x")) + QLatin1String(suffix)));
    }
    writer.sampleTaken(sample(kNow + kPollMs, 2, 0));
    writer.sampleTaken(sample(kNow + 2 * kPollMs, 3, 0));
    writer.flush();
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.at(0).at(0).toString().contains(QStringLiteral("moved or removed by another program")));
    HistoryStore reader(path);
    QVERIFY2(reader.open(false), qPrintable(reader.problem()));
    QCOMPARE(reader.samples(QStringLiteral("/doc"), 0, kNow * 2).size(), 2);
}

void TestHistoryStore::damagedOrForeignFileIsMovedAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("not SQLite at all") << "garbage";
    QTest::newRow("history cut short") << "truncated";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("history whose pages are overwritten") << "scribbled";
}

void TestHistoryStore::damagedOrForeignFileIsMovedAside()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    if (kind == QLatin1String("garbage")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("this is not a database\n").repeated(300));
    } else if (kind == QLatin1String("foreign")) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE contacts(name TEXT)"));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else {
        {
            HistoryStore store(path);
            QVERIFY(store.open());
            QList<PollSample> many;
            for (int i = 0; i < 5000; ++i)
                many.append(sample(kNow + i * kPollMs, i % 7, 2));
            QVERIFY(store.add(QStringLiteral("/doc"), many, {}));
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (kind == QLatin1String("truncated")) {
            QVERIFY(f.resize(f.size() / 3));
        } else {
            f.seek(4096 + 100); // past the header, into the tables' pages
            f.write(QByteArray(8192, '\xA5'));
        }
    }
    const QByteArray before = contentsOf(path);

    // The history command only reads: it reports the damage and moves nothing.
    {
        HistoryStore reader(path);
        QVERIFY(!reader.open(false));
        QVERIFY(reader.problem().contains(QStringLiteral("cannot be read")));
        QCOMPARE(contentsOf(path), before);
    }

    HistoryStore store(path);
    QVERIFY2(store.open(), qPrintable(store.problem()));
    // Kept for the administrator, byte for byte, next to the new history.
    QVERIFY(!store.movedAsideTo().isEmpty());
    QVERIFY(store.movedAsideTo().startsWith(path + QStringLiteral(".damaged-")));
    QCOMPARE(contentsOf(store.movedAsideTo()), before);
    QVERIFY(store.problem().contains(store.movedAsideTo()));
    QCOMPARE(modeOf(path), 0600u);
    QVERIFY(store.add(QStringLiteral("/doc"), {sample(kNow, 1, 1)}, {}));
    QCOMPARE(store.samples(QStringLiteral("/doc"), 0, kNow * 2).size(), 1);
}

// A file held by another program, or opened by two programs at once when it is new, is never taken for
// a damaged one: nothing is moved aside and no sample is lost.
void TestHistoryStore::busyOrConcurrentOpenLosesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    {
        HistoryStore store(path);
        QVERIFY(store.open());
        QVERIFY(store.add(QStringLiteral("/doc"), {sample(kNow, 3, 1)}, {}));
    }
    {
        // Another program holds the file's write lock longer than we wait for it.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        QVERIFY(hold.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(hold.exec(QStringLiteral("DELETE FROM samples WHERE 0")));

        HistoryStore store(path);
        QVERIFY(!store.open());
        QVERIFY(store.movedAsideTo().isEmpty());
        QVERIFY2(store.problem().contains(QStringLiteral("cannot be used")), qPrintable(store.problem()));
        hold.exec(QStringLiteral("ROLLBACK"));
        hold = QSqlQuery();
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
    HistoryStore again(path);
    QVERIFY(again.open());
    QCOMPARE(again.samples(QStringLiteral("/doc"), 0, kNow * 2).size(), 1);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 0);

    // Two writers start on a new history at the same moment, many times over.
    for (int round = 0; round < 40; ++round) {
        const QString fresh = dir.filePath(QStringLiteral("fresh-%1.sqlite").arg(round));
        std::atomic<int> opened{0};
        const auto writer = [&] {
            HistoryStore store(fresh);
            if (store.open() && store.movedAsideTo().isEmpty()
                && store.add(QStringLiteral("/doc"), {sample(kNow, 1, 0)}, {}))
                ++opened;
            else
                qWarning("%s", qPrintable(store.problem()));
        };
        std::thread first(writer);
        std::thread second(writer);
        first.join();
        second.join();
        QCOMPARE(opened.load(), 2);
    }
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}, QDir::Files).size(), 0);
}

void TestHistoryStore::unwritableStateFolder_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("state folder without write permission") << "mode";
    QTest::newRow("state folder on a file system that takes no files") << "proc";
}

void TestHistoryStore::unwritableStateFolder()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path;
    if (kind == QLatin1String("mode")) {
        if (::geteuid() == 0)
            QSKIP("permission bits do not stop root; the other row covers root");
        const QString folder = dir.filePath(QStringLiteral("state"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        path = folder + QStringLiteral("/yrlmoh/history.sqlite");
    } else {
        path = QStringLiteral("/proc/self/yrlmoh-state/yrlmoh/history.sqlite");
    }

    HistoryWriter writer(path, QStringLiteral("/doc"));
    QSignalSpy warnings(&writer, &HistoryWriter::warning);
    QSignalSpy stored(&writer, &HistoryWriter::stored);
    for (int i = 0; i < 5; ++i) {
        writer.sampleTaken(sample(kNow + i * kPollMs, 1, 0));
        writer.eventHappened({kNow + i, RunEventKind::MapChange, QStringLiteral("dm/mohdm1")});
        writer.flush();
    }
    // One line says so, however many polls follow; nothing was stored and nothing broke.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(warnings.at(0).at(0).toString().startsWith(QStringLiteral("Warning: the player history is not kept: ")));
    QCOMPARE(stored.size(), 0);
}

void TestHistoryStore::writerQueuesAndWritesInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    const QString key = QStringLiteral("/a/b.yrlmoh");
    {
        HistoryWriter writer(path, key);
        writer.setWallClock([] { return kNow; });
        QSignalSpy stored(&writer, &HistoryWriter::stored);
        for (int i = 0; i < 200; ++i) {
            writer.sampleTaken(sample(kNow + i * kPollMs, i % 10, 1));
            if (i % 50 == 0)
                writer.eventHappened({kNow + i * kPollMs, RunEventKind::MapChange, QString::number(i)});
        }
        writer.flush();
        QVERIFY(stored.size() >= 1);
        // The rest of the queue is written when the writer goes.
        writer.sampleTaken(sample(kNow + 500 * kPollMs, 7, 7));
    }
    HistoryStore store(path);
    QVERIFY(store.open(false));
    const QList<PollSample> back = store.samples(key, 0, kNow * 2);
    QCOMPARE(back.size(), 201);
    for (int i = 0; i < 200; ++i)
        QCOMPARE(back.at(i).humans, i % 10);
    QCOMPARE(back.last().bots, 7);
    QCOMPARE(store.events(key, 0, kNow * 2).size(), 4);
}

// A server that behaves the same every day looks the same every day in the 90-day chart: the days
// before the sample window (folded into hours) peak where the recent ones do.
void TestHistoryStore::sameDaysLookTheSame()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc");
    const qint64 day = HistoryStore::kDayMs;
    const qint64 firstDay = (kNow - 30 * day) / day * day;
    QList<PollSample> samples;
    for (qint64 t = firstDay; t < firstDay + 30 * day; t += kPollMs) {
        // Each evening one short rush of 64 players and 8 bots; otherwise a few.
        const qint64 inDay = t - t / day * day;
        const bool rush = inDay >= 20 * HistoryStore::kHourMs && inDay < 20 * HistoryStore::kHourMs + 2 * kPollMs;
        samples.append(sample(t, rush ? 64 : 10 + int(inDay / HistoryStore::kHourMs) % 5, rush ? 8 : 2));
    }
    QVERIFY(store.add(key, samples, {}));
    QVERIFY(store.applyRetention(firstDay + 30 * day));
    const HistoryChartData quarter =
        loadHistoryChart(store, key, firstDay + 30 * day - 90 * day, firstDay + 30 * day, 1500);
    QVERIFY(quarter.hasHourlyFigures);
    // The busiest point of each day, players and bots, the same on both sides of the 14-day mark.
    QMap<qint64, QPair<double, double>> peaks;
    for (qsizetype i = 0; i < quarter.humans.size(); ++i) {
        const qint64 d = qint64(quarter.humans.at(i).x()) / day;
        QPair<double, double> &peak = peaks[d];
        peak.first = std::max(peak.first, quarter.humans.at(i).y());
        peak.second = std::max(peak.second, quarter.bots.at(i).y());
    }
    QCOMPARE(peaks.size(), 30);
    for (auto it = peaks.cbegin(); it != peaks.cend(); ++it) {
        QCOMPARE(it.value().first, 64.0);
        QCOMPARE(it.value().second, 8.0);
    }
}

// The time axis ticks on whole units of local time, covers the span, and never repeats a label.
void TestHistoryStore::timeTicksOnWholeUnits_data()
{
    QTest::addColumn<qint64>("span");
    QTest::addColumn<int>("tickMinutes"); // every tick's local time is a whole number of these since midnight
    QTest::newRow("a run of ten minutes") << qint64(10 * 60'000) << 5;
    QTest::newRow("a run of 90 minutes") << qint64(90 * 60'000) << 15;
    QTest::newRow("24 hours") << HistoryStore::kDayMs << 240;
    QTest::newRow("7 days") << 7 * HistoryStore::kDayMs << 1440;
    QTest::newRow("90 days") << 90 * HistoryStore::kDayMs << 1440;
}

void TestHistoryStore::timeTicksOnWholeUnits()
{
    QFETCH(qint64, span);
    QFETCH(int, tickMinutes);
    // An odd moment: 05:48:13 on a Thursday.
    const qint64 to = QDateTime(QDate(2026, 12, 17), QTime(5, 48, 13)).toMSecsSinceEpoch();
    const qint64 from = to - span;
    const TimeAxisLayout axis = timeAxisLayout(from, to);
    QVERIFY(axis.fromMs <= from && axis.toMs >= to);
    // The newest moment stands near the right edge: at most a tick's step (a day) away from it.
    QVERIFY2(axis.toMs - to <= qint64(tickMinutes) * 60'000,
             qPrintable(QDateTime::fromMSecsSinceEpoch(axis.toMs).toString(Qt::ISODate)));
    QVERIFY2(axis.tickCount >= 3 && axis.tickCount <= 9, qPrintable(QString::number(axis.tickCount)));
    QStringList labels;
    for (int i = 0; i < axis.tickCount; ++i) {
        const qint64 tick = axis.fromMs + (axis.toMs - axis.fromMs) * i / (axis.tickCount - 1);
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(tick);
        QCOMPARE(local.time().second(), 0);
        QCOMPARE((local.time().hour() * 60 + local.time().minute()) % tickMinutes, 0);
        labels << local.toString(axis.format);
    }
    QCOMPARE(labels.removeDuplicates(), 0);
}

void TestHistoryStore::chartDataFromTheDatabase()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc");

    // Twenty days: the old part is folded into hours, the last 24 hours have a gap (the server was
    // down for an hour) and one short peak of 31 players.
    QList<PollSample> samples;
    const qint64 gapFrom = kNow - 6 * HistoryStore::kHourMs;
    const qint64 peak = kNow - 3 * HistoryStore::kHourMs;
    // Five days ago a crash left four minutes without polls: far less than a point of the 90 days.
    const qint64 shortGap = kNow - 5 * HistoryStore::kDayMs;
    for (qint64 t = kNow - 20 * HistoryStore::kDayMs; t < kNow; t += kPollMs) {
        if ((t >= gapFrom && t < gapFrom + HistoryStore::kHourMs) || (t >= shortGap && t < shortGap + 4 * 60'000))
            continue;
        samples.append(sample(t, t == peak ? 31 : 4, 2));
    }
    QVERIFY(store.add(key, samples, {{kNow - HistoryStore::kHourMs, RunEventKind::Crash, QStringLiteral("x")}}));
    QVERIFY(store.applyRetention(kNow));

    const HistoryChartData day = loadHistoryChart(store, key, kNow - HistoryStore::kDayMs, kNow, 500);
    QVERIFY(!day.hasHourlyFigures);
    QVERIFY(day.humans.size() <= 500 + 4);
    QCOMPARE(day.humans.size(), day.bots.size());
    // Squeezed into 500 points, the peak is still drawn, and the gap drops to zero.
    QCOMPARE(day.highest, 31.0);
    QVERIFY(std::any_of(day.humans.cbegin(), day.humans.cend(), [](const QPointF &p) { return p.y() == 31; }));
    const auto zeroInGap = [&](const QPointF &p) {
        return p.y() == 0 && p.x() > double(gapFrom - kPollMs) && p.x() < double(gapFrom + HistoryStore::kHourMs);
    };
    QCOMPARE(std::count_if(day.humans.cbegin(), day.humans.cend(), zeroInGap), 2);
    for (qsizetype i = 1; i < day.humans.size(); ++i)
        QVERIFY(day.humans.at(i).x() >= day.humans.at(i - 1).x());
    QCOMPARE(day.events.size(), 1);
    QCOMPARE(day.events.constFirst().kind, RunEventKind::Crash);

    const HistoryChartData quarter = loadHistoryChart(store, key, kNow - 90 * HistoryStore::kDayMs, kNow, 1500);
    QVERIFY(quarter.hasHourlyFigures);
    QVERIFY(quarter.humans.constFirst().x() >= double(kNow - 20 * HistoryStore::kDayMs));
    QCOMPARE(quarter.humans.constFirst().y(), 4.0);
    // Where the hours give way to the samples the line goes on: no drop to zero there.
    const double folded = double(kNow - HistoryStore::kSampleKeepMs);
    QVERIFY(std::none_of(quarter.humans.cbegin(), quarter.humans.cend(), [&](const QPointF &p) {
        return p.y() == 0 && std::abs(p.x() - folded) < 2.0 * HistoryStore::kHourMs;
    }));
    QCOMPARE(quarter.highest, 31.0);
    // The short gap still drops the line to zero, and the points keep their order around it.
    QCOMPARE(std::count_if(quarter.humans.cbegin(), quarter.humans.cend(),
                           [&](const QPointF &p) {
                               return p.y() == 0 && p.x() > double(shortGap - kPollMs)
                                      && p.x() < double(shortGap + 4 * 60'000);
                           }),
             2);
    for (qsizetype i = 1; i < quarter.humans.size(); ++i)
        QVERIFY(quarter.humans.at(i).x() >= quarter.humans.at(i - 1).x());

    // The current run before any run: nothing to draw.
    const qint64 from = historyRangeStart(HistoryRange::CurrentRun, kNow, std::nullopt);
    QVERIFY(loadHistoryChart(store, key, from, kNow).humans.isEmpty());
    QCOMPARE(historyRangeStart(HistoryRange::Week, kNow, std::nullopt), kNow - 7 * HistoryStore::kDayMs);
}

void TestHistoryStore::chartFollowsNewPolls()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    HistoryStore writer(path);
    QVERIFY(writer.open());
    HistoryStore reader(path);
    QVERIFY(reader.open(false));
    const QString key = QStringLiteral("/doc");
    const QString other = QStringLiteral("/other");

    // A stretch of 60 s per point: 1500 points read, then 100 more followed poll by poll.
    constexpr qint64 stretch = 60'000;
    const qint64 from = kNow - 1500 * stretch;
    QList<PollSample> before;
    for (qint64 t = from; t < kNow; t += kPollMs)
        before.append(sample(t, int((t / kPollMs) % 7), 1));
    QVERIFY(writer.add(key, before, {{from + 1000, RunEventKind::Start, {}}}));
    HistoryChartData followed = loadHistoryChart(reader, key, from, kNow, 1500);
    QVERIFY(followed.follow.valid);

    // Each poll as a run writes it: a peak, a four-minute gap, an incomplete answer, an event, and
    // another server's polls in between.
    const qint64 to = kNow + 100 * stretch;
    for (qint64 t = kNow; t < to; t += kPollMs) {
        const qint64 step = (t - kNow) / kPollMs;
        if (step >= 60 && step < 68)
            continue;
        const bool complete = step != 90;
        QList<RunEvent> events;
        if (step == 70)
            events.append({t, RunEventKind::Restart, {}});
        QVERIFY(writer.add(key, {sample(t, step == 30 ? 40 : 3, 2, QStringLiteral("dm/mohdm6"), complete)}, events));
        QVERIFY(writer.add(other, {sample(t, 63, 0)}, {{t, RunEventKind::Crash, {}}}));
        QVERIFY(followHistoryChart(reader, key, followed, from, t + 1, 1500));
    }
    // The same points as the whole span read at once with the same stretches.
    const HistoryChartData whole = loadHistoryChart(reader, key, from, from + 1600 * stretch, 1600);
    QCOMPARE(followed.humans, whole.humans);
    QCOMPARE(followed.bots, whole.bots);
    QCOMPARE(followed.highest, 40.0);
    QCOMPARE(followed.events.size(), 2);
    QCOMPARE(followed.events.constLast().kind, RunEventKind::Restart);

    // The span's start moves on: what falls out of it goes, the peak stays.
    const qint64 later = from + 200 * stretch;
    QVERIFY(writer.add(key, {sample(to, 3, 2)}, {}));
    QVERIFY(followHistoryChart(reader, key, followed, later, to + 1, 1500));
    QVERIFY(followed.humans.constFirst().x() >= double(later));
    QVERIFY(followed.events.size() == 1);
    QCOMPARE(followed.highest, 40.0);

    // A poll stamped before the last one drawn (the clock was set back): the chart must be read again.
    QVERIFY(writer.add(key, {sample(to - HistoryStore::kHourMs, 3, 2)}, {}));
    QVERIFY(!followHistoryChart(reader, key, followed, later, to + 1, 1500));
    // So must a span that has grown far past the points it was read with.
    HistoryChartData run = loadHistoryChart(reader, key, kNow - 10 * stretch, kNow, 10);
    QVERIFY(!followHistoryChart(reader, key, run, kNow - 10 * stretch, kNow + 30 * stretch, 10));

    // A kick stamped ahead of the span's end (the clock went back after it) is read with the span, not
    // left behind the row mark for good; nor is one that follows it.
    const QString ahead = QStringLiteral("/ahead");
    QVERIFY(writer.add(ahead, {sample(kNow, 3, 0)}, {{kNow + 10'000, RunEventKind::Kick, QStringLiteral("A")}}));
    HistoryChartData clockBack = loadHistoryChart(reader, ahead, kNow - HistoryStore::kHourMs, kNow + 1, 1500);
    QCOMPARE(clockBack.events.size(), 1);
    QVERIFY(writer.add(ahead, {}, {{kNow + 20'000, RunEventKind::Crash, {}}}));
    QVERIFY(followHistoryChart(reader, ahead, clockBack, kNow - HistoryStore::kHourMs, kNow + 1, 1500));
    QCOMPARE(clockBack.events.size(), 2);
    QVERIFY(clockBack.toMs > kNow + 20'000);

    // A name without a history yet is read whole next time: a history moved to it keeps its past.
    HistoryChartData empty =
        loadHistoryChart(reader, QStringLiteral("/moved-here"), kNow - HistoryStore::kHourMs, kNow, 1500);
    QVERIFY(writer.renameServer(ahead, QStringLiteral("/moved-here")));
    QVERIFY(
        !followHistoryChart(reader, QStringLiteral("/moved-here"), empty, kNow - HistoryStore::kHourMs, kNow, 1500));
}

void TestHistoryStore::reportsForPeopleAndSpreadsheets()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc");
    QVERIFY(store.add(key,
                      {sample(kNow - 3 * kPollMs, 3, 1), sample(kNow - 2 * kPollMs, 0, 0, QString(), false),
                       sample(kNow - kPollMs, 5, 2, QStringLiteral("=HYPERLINK(\"http://x\",\"map\")"))},
                      {{kNow - 4 * kPollMs, RunEventKind::Start, QStringLiteral("launched")},
                       {kNow - 2 * kPollMs, RunEventKind::MapChange, QStringLiteral("dm/x\x1b]2;owned\x07\rFAKE")}}));

    const QString csv = historyReport(store, key, kNow - HistoryStore::kHourMs, kNow, true);
    const QStringList rows = csv.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0), QStringLiteral("time,utc_offset,humans,bots,map,complete,event"));
    // Events stand in their place among the samples.
    QVERIFY2(rows.at(1).endsWith(QStringLiteral(",,,,,start: launched")), qPrintable(rows.at(1)));
    QVERIFY(rows.at(2).endsWith(QStringLiteral(",3,1,obj/obj_team2,1,")));
    QVERIFY2(rows.at(3).endsWith(QStringLiteral(",,,,,map: dm/x?]2;owned??FAKE")), qPrintable(rows.at(3)));
    QVERIFY(rows.at(4).endsWith(QStringLiteral(",0,0,,0,")));
    // A map name is never a formula in a spreadsheet.
    QVERIFY(rows.at(5).endsWith(QStringLiteral(",5,2,\"'=HYPERLINK(\"\"http://x\"\",\"\"map\"\")\",1,")));
    // The time as spreadsheets read a date, and the offset beside it.
    const QDateTime read = QDateTime::fromString(rows.at(2).section(u',', 0, 0), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(read.isValid());
    QCOMPARE(read.toMSecsSinceEpoch(), kNow - 3 * kPollMs);
    QVERIFY(
        QRegularExpression(QStringLiteral("^[+-][0-9]{2}:[0-9]{2}$")).match(rows.at(2).section(u',', 1, 1)).hasMatch());

    const QString text = historyReport(store, key, kNow - HistoryStore::kHourMs, kNow, false);
    QVERIFY(text.contains(QStringLiteral("* start: launched")));
    QVERIFY(text.contains(QStringLiteral("(no answer)")));
    QVERIFY(text.indexOf(QStringLiteral("* start")) < text.indexOf(QStringLiteral("obj/obj_team2")));
    // Text from a server never steers the terminal it is printed on.
    QVERIFY(text.contains(QStringLiteral("* map: dm/x?]2;owned??FAKE")));
    for (const QString &out : {text, csv})
        QVERIFY(!out.contains(u'\x1b') && !out.contains(u'\x07') && !out.contains(u'\r'));

    // A span beyond the sample window is told by the hour, with its events.
    const QString hourly = historyReport(store, key, kNow - 30 * HistoryStore::kDayMs, kNow, true);
    const QStringList hourRows = hourly.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(
        hourRows.at(0),
        QStringLiteral("hour,utc_offset,samples,humans_min,humans_mean,humans_max,bots_min,bots_mean,bots_max,event"));
    QCOMPARE(hourRows.size(), 4);
    QCOMPARE(hourRows.filter(QRegularExpression(QStringLiteral(",,,,,,,,start: launched$"))).size(), 1);
    QCOMPARE(hourRows.filter(QRegularExpression(QStringLiteral(",2,3,4\\.0,5,1,1\\.5,2,$"))).size(), 1);
    const QString hourlyText = historyReport(store, key, kNow - 30 * HistoryStore::kDayMs, kNow, false);
    QVERIFY2(hourlyText.contains(QStringLiteral("* start: launched")), qPrintable(hourlyText));
    // By the hour the rotation's map changes are counted, not listed; the CSV keeps them.
    QVERIFY(!hourlyText.contains(QStringLiteral("* map:")));
    QVERIFY2(hourlyText.contains(QStringLiteral("(1 map changes of the rotation are left out by the hour")),
             qPrintable(hourlyText));
    QCOMPARE(hourRows.filter(QStringLiteral("map: dm/x?]2;owned??FAKE")).size(), 1);
}

// The clock set back an hour in the middle of a run: the report lists the polls as they came, says
// where the clock went back, and keeps each event with the polls written around it.
void TestHistoryStore::reportThroughAClockSetBack()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.sqlite")));
    QVERIFY(store.open());
    const QString key = QStringLiteral("/doc");
    const qint64 back = HistoryStore::kHourMs;
    // Before the change: 12:00 to 12:01:30, a kick at 12:01:00.
    QVERIFY(store.add(key, {sample(kNow, 1, 0), sample(kNow + kPollMs, 2, 0)}, {}));
    QVERIFY(store.add(key, {sample(kNow + 2 * kPollMs, 3, 0)},
                      {{kNow + 2 * kPollMs - 1, RunEventKind::Kick, QStringLiteral("A")}}));
    QVERIFY(store.add(key, {sample(kNow + 3 * kPollMs, 4, 0)}, {}));
    // After it, stamped an hour earlier: 11:02 to 11:03, a crash at 11:02:30.
    const qint64 after = kNow + 4 * kPollMs - back;
    QVERIFY(store.add(key, {sample(after, 5, 0)}, {{after + kPollMs - 1, RunEventKind::Crash, QStringLiteral("B")}}));
    QVERIFY(store.add(key, {sample(after + kPollMs, 6, 0), sample(after + 2 * kPollMs, 7, 0)}, {}));

    const QString text = historyReport(store, key, kNow - 2 * back, kNow + back, false);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QStringList counts;
    for (const QString &line : lines) {
        if (line.startsWith(u'('))
            counts << QStringLiteral("note");
        else if (line.contains(QStringLiteral("* ")))
            counts << line.section(QStringLiteral("* "), 1);
        else if (line.contains(QStringLiteral("obj/obj_team2")))
            counts << line.section(u' ', 2, -1, QString::SectionSkipEmpty).section(u' ', 0, 0);
    }
    QCOMPARE(counts, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("kick: A"),
                                  QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("note"), QStringLiteral("5"),
                                  QStringLiteral("crash: B"), QStringLiteral("6"), QStringLiteral("7")}));
    QVERIFY2(text.contains(QStringLiteral("(the clock was set back by 1 h here; the polls below are stamped by it)")),
             qPrintable(text));

    // The CSV in the same order, without the note.
    const QStringList rows =
        historyReport(store, key, kNow - 2 * back, kNow + back, true).split(u'\n', Qt::SkipEmptyParts);
    QStringList csvOrder;
    for (const QString &row : rows.mid(1))
        csvOrder << (row.endsWith(u',') ? row.section(u',', 2, 2) : row.section(u',', -1));
    QCOMPARE(csvOrder, QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("kick: A"),
                                    QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                    QStringLiteral("crash: B"), QStringLiteral("6"), QStringLiteral("7")}));

    // Two events of one moment written a millisecond out of order (two threads) are no clock change:
    // the events after them keep their places.
    const QString other = QStringLiteral("/other");
    QVERIFY(store.add(other, {sample(kNow, 1, 0)},
                      {{kNow + 10, RunEventKind::AdminMap, QStringLiteral("m")},
                       {kNow + 9, RunEventKind::MapChange, QStringLiteral("m")}}));
    QVERIFY(store.add(other, {sample(kNow + kPollMs, 2, 0)},
                      {{kNow + kPollMs + 5, RunEventKind::Kick, QStringLiteral("K")}}));
    QVERIFY(store.add(other, {sample(kNow + 2 * kPollMs, 3, 0)}, {}));
    const QString ordered = historyReport(store, other, kNow - back, kNow + back, false);
    QVERIFY2(ordered.indexOf(QStringLiteral("* kick: K")) < ordered.lastIndexOf(QStringLiteral("obj/obj_team2"))
                 && !ordered.contains(QStringLiteral("set back")),
             qPrintable(ordered));
}

void TestHistoryStore::historySpans_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected"); // -1: refused
    QTest::newRow("minutes") << "30m" << qint64(30 * 60'000);
    QTest::newRow("hours") << "12h" << 12 * HistoryStore::kHourMs;
    QTest::newRow("days") << "7d" << 7 * HistoryStore::kDayMs;
    QTest::newRow("weeks") << "2w" << 14 * HistoryStore::kDayMs;
    QTest::newRow("a year") << "365d" << 365 * HistoryStore::kDayMs;
    QTest::newRow("beyond what is kept") << "9999d" << qint64(-1);
    QTest::newRow("no unit") << "7" << qint64(-1);
    QTest::newRow("zero") << "0d" << qint64(-1);
    QTest::newRow("negative") << "-1d" << qint64(-1);
    QTest::newRow("words") << "7 days" << qint64(-1);
}

void TestHistoryStore::historySpans()
{
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    qint64 span = 0;
    const bool ok = parseHistorySpan(text, span);
    QCOMPARE(ok, expected >= 0);
    if (ok)
        QCOMPARE(span, expected);
}

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
