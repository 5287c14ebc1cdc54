#include "maps/mapdiscovery.h"
#include "maps/maprotation.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using yrl::MapDiscoveryOptions;
using yrl::MapDiscoveryResult;

struct ArchiveFixture {
    QString name;
    QStringList members;
};
using ArchiveFixtures = QList<ArchiveFixture>;
Q_DECLARE_METATYPE(ArchiveFixtures)

namespace {

const QString kZip = QStringLiteral("/usr/bin/zip");
const QString kSystemUnzip = QStringLiteral("/usr/bin/unzip");
const QString kFallbackUnzip = QStringLiteral(YRL_BIN_DIR "/unzip");

// Builds a zip archive at folder/name holding empty member files, in the order given.
bool makeArchive(const QString &folder, const QString &name, const QStringList &members)
{
    QTemporaryDir staging;
    for (const QString &member : members) {
        const QString path = staging.filePath(member);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("x");
    }
    QProcess zip;
    zip.setWorkingDirectory(staging.path());
    zip.start(kZip, QStringList {"-q", QDir(folder).absoluteFilePath(name)} + members);
    return zip.waitForFinished() && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

MapDiscoveryOptions optionsWithTools(const QStringList &tools, QStringList *log)
{
    MapDiscoveryOptions options;
    options.unzipTools = tools;
    options.log = [log](const QString &line) { log->append(line); };
    return options;
}

const QStringList kDm = yrl::stockMaps(1);
const QStringList kObj = yrl::stockMaps(4);

} // namespace

class TestMapDiscovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listing_data();
    void listing();
    void discovery_data();
    void discovery();
    void fallbackTool();
    void noToolAtAll();
    void toolContract();
    void hangingToolIsStopped();
    void progressAndCancel();
};

void TestMapDiscovery::initTestCase()
{
    QVERIFY2(QFileInfo(kZip).isExecutable(), "the archive fixtures are made with /usr/bin/zip");
    QVERIFY2(QFileInfo(kSystemUnzip).isExecutable(), "discovery is checked against /usr/bin/unzip");
}

void TestMapDiscovery::listing_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("maps");

    const QByteArray mixed = "maps/\nmaps/dm/\nMAPS/dm/x.BSP\nmaps/obj/y.bsp\ntextures/maps/dm/z.bsp\n"
                             "maps/DM/Upper.bsp\nmaps/dm/subfolder/deep.bsp\nmaps/dm/x.bsp.txt\nsound/dm/w.bsp\n";
    QTest::newRow("tag 1") << mixed << 1 << QStringList {"dm/x", "DM/Upper"};
    QTest::newRow("tag 2") << mixed << 2 << QStringList {"dm/x", "DM/Upper"};
    QTest::newRow("tag 3") << mixed << 3 << QStringList {"dm/x", "DM/Upper"};
    QTest::newRow("tag 4") << mixed << 4 << QStringList {"obj/y"};
    QTest::newRow("tag 0") << mixed << 0 << QStringList();
    QTest::newRow("tag 5") << QByteArray("maps/obj/a_tow.bsp\nmaps/obj_tow/b.bsp\n") << 5 << QStringList();
    QTest::newRow("tag 6") << QByteArray("maps/lib/a_lib.bsp\nmaps/lib_lib/b.bsp\n") << 6 << QStringList();
    QTest::newRow("unsafe names skipped")
        << QByteArray("maps/dm/a\"b.bsp\nmaps/dm/a;quit.bsp\nmaps/dm/a\\b.bsp\nmaps/dm/c\x01" "d.bsp\n"
                      "maps/dm/tab\tx.bsp\nmaps/dm/good.bsp\n")
        << 1 << QStringList {"dm/good"};
    QTest::newRow("non-ASCII listing gives nothing")
        << QByteArray("maps/dm/good.bsp\nmaps/dm/caf\xc3\xa9.bsp\n") << 1 << QStringList();
    QTest::newRow("bare extension") << QByteArray("maps/dm/.bsp\nmaps/dm/a.bsp") << 1 << QStringList {"dm/a"};
    QTest::newRow("carriage return ends no name") << QByteArray("maps/dm/a.bsp\r\nmaps/dm/b.bsp\n") << 1
                                                  << QStringList {"dm/b"};
    QTest::newRow("space kept") << QByteArray("maps/dm/two words.bsp\n") << 1 << QStringList {"dm/two words"};
    QTest::newRow("empty") << QByteArray() << 1 << QStringList();
}

void TestMapDiscovery::listing()
{
    QFETCH(QByteArray, listing);
    QFETCH(int, tag);
    QFETCH(QStringList, maps);
    QCOMPARE(yrl::mapsFromListing(listing, tag), maps);
}

void TestMapDiscovery::discovery_data()
{
    QTest::addColumn<ArchiveFixtures>("archives");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QStringList>("failed");

    // At most one archive per row contributes maps, so the file system's order does not matter.
    const ArchiveFixture members {"MyMaps.PK3",
                                  {"MAPS/dm/x.BSP", "maps/obj/y.bsp", "textures/maps/dm/z.bsp",
                                   "maps/dm/subfolder/deep.bsp", "maps/dm/a\"b.bsp", "maps/dm/a;b.bsp", "readme.txt"}};

    QTest::newRow("game archives not opened")
        << ArchiveFixtures {{"PAK5.PK3", {"maps/dm/pak5.bsp"}},
                         {"pak_extra.pk3", {"maps/dm/pakextra.bsp"}},
                         {"MyMaps.PK3", {"maps/dm/mine.bsp"}}}
        << 1 << kDm + QStringList {"dm/mine"} << QStringList();
    QTest::newRow("members, tag 1") << ArchiveFixtures {members} << 1 << kDm + QStringList {"dm/x"} << QStringList();
    QTest::newRow("members, tag 2") << ArchiveFixtures {members} << 2 << kDm + QStringList {"dm/x"} << QStringList();
    QTest::newRow("members, tag 3") << ArchiveFixtures {members} << 3 << kDm + QStringList {"dm/x"} << QStringList();
    QTest::newRow("members, tag 4") << ArchiveFixtures {members} << 4 << kObj + QStringList {"obj/y"} << QStringList();
    QTest::newRow("members, tag 5") << ArchiveFixtures {members} << 5 << QStringList() << QStringList();
    QTest::newRow("stock map listed twice")
        << ArchiveFixtures {{"extra.pk3", {"maps/dm/mohdm1.bsp", "maps/DM/Mine.bsp"}}} << 1
        << kDm + QStringList {"dm/mohdm1", "DM/Mine"} << QStringList();
    QTest::newRow("only .pk3 files") << ArchiveFixtures {{"maps.zip", {"maps/dm/zipped.bsp"}}} << 1 << kDm
                                     << QStringList();
    QTest::newRow("name starting with a dash")
        << ArchiveFixtures {{"-dash.pk3", {"maps/dm/dash.bsp"}}} << 1 << kDm + QStringList {"dm/dash"} << QStringList();
    // Unescaped, "[p]ak1.pk3" is a pattern that names the game's own pak1.pk3.
    QTest::newRow("wildcard name lists itself only")
        << ArchiveFixtures {{"pak1.pk3", {"maps/dm/gameown.bsp"}}, {"[p]ak1.pk3", {"maps/dm/addon.bsp"}}} << 1
        << kDm + QStringList {"dm/addon"} << QStringList();
    QTest::newRow("non-ASCII archive adds nothing")
        << ArchiveFixtures {{"accents.pk3", {"maps/dm/caf\u00e9.bsp", "maps/dm/fine.bsp"}},
                         {"plain.pk3", {"maps/dm/plain.bsp"}}}
        << 1 << kDm + QStringList {"dm/plain"} << QStringList();
    QTest::newRow("no add-on archives") << ArchiveFixtures() << 4 << kObj << QStringList();
}

void TestMapDiscovery::discovery()
{
    QFETCH(ArchiveFixtures, archives);
    QFETCH(int, tag);
    QFETCH(QStringList, maps);
    QFETCH(QStringList, failed);

    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    for (const ArchiveFixture &archive : archives)
        QVERIFY(makeArchive(game.filePath("main"), archive.name, archive.members));

    QStringList log;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), tag, optionsWithTools({kSystemUnzip}, &log));
    QCOMPARE(result.maps, maps);
    QCOMPARE(result.failedArchives, failed);
    QCOMPARE(result.unzipTool, kSystemUnzip);
    QVERIFY(result.ok());
    QVERIFY(!result.cancelled);
}

void TestMapDiscovery::fallbackTool()
{
    QVERIFY2(QFileInfo(kFallbackUnzip).isExecutable(), "build the yrl_unzip target first");
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "-extra.pk3", {"maps/dm/one.bsp", "maps/obj/two.bsp"}));
    QVERIFY(writeFile(game.filePath("main/damaged.pk3"), QByteArray(300, 'Z')));

    const QString missing = game.filePath("no-such-dir/unzip");
    QStringList log;
    const MapDiscoveryResult result =
        yrl::discoverMaps(game.path(), 1, optionsWithTools({missing, kFallbackUnzip}, &log));
    QCOMPARE(result.unzipTool, kFallbackUnzip);
    QCOMPARE(result.maps, kDm + QStringList {"dm/one"});
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first(), missing + " is not found, trying local unzip command!");
    // The damaged archive is named, the good one still counts.
    QCOMPARE(result.failedArchives, QStringList {"damaged.pk3"});
    QVERIFY(result.problem.contains("damaged.pk3"));

    // Without an explicit list the order is the system tool, then the one shipped beside the program.
    const MapDiscoveryOptions standard = MapDiscoveryOptions::standard();
    QCOMPARE(standard.unzipTools.value(0), kSystemUnzip);
    QCOMPARE(standard.unzipTools.value(1), QCoreApplication::applicationDirPath() + "/unzip");
}

void TestMapDiscovery::noToolAtAll()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "mine.pk3", {"maps/dm/mine.bsp"}));

    // A folder where a tool should be is no tool either.
    QStringList log;
    const MapDiscoveryResult result =
        yrl::discoverMaps(game.path(), 1, optionsWithTools({game.filePath("nothing"), game.path()}, &log));
    QCOMPARE(result.maps, kDm);
    QVERIFY(result.unzipTool.isEmpty());
    QVERIFY(!result.ok());
    QVERIFY(result.problem.contains("No unzip tool"));
    QCOMPARE(result.failedArchives, QStringList {"mine.pk3"});
    QCOMPARE(log.size(), 2);
    QVERIFY(log.last().contains("No unzip tool found"));

    // Missing main folder: the stock maps alone, and the missing tool is still reported.
    QTemporaryDir empty;
    const MapDiscoveryResult bare = yrl::discoverMaps(empty.path(), 4, optionsWithTools({game.filePath("x")}, &log));
    QCOMPARE(bare.maps, kObj);
    QVERIFY(!bare.ok());
}

void TestMapDiscovery::toolContract()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "-a.pk3", {"maps/dm/a.bsp"}));
    const QString record = game.filePath("record.txt");
    const QString tool = game.filePath("fake-unzip");
    QVERIFY(writeFile(tool,
                      "#!/bin/sh\n"
                      "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '" + record.toUtf8() + "'\n"
                      "echo maps/dm/from_stderr.bsp >&2\n"
                      "echo maps/dm/from_stdout.bsp\n"
                      "exit 1\n",
                      true));

    QStringList log;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, optionsWithTools({tool}, &log));
    QCOMPARE(result.maps, kDm + QStringList {"dm/from_stdout"});
    QVERIFY(result.ok());

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList {QDir(game.filePath("main")).canonicalPath(), "3", "-Z", "-1", "./-a.pk3"}));
}

void TestMapDiscovery::hangingToolIsStopped()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "slow.pk3", {"maps/dm/a.bsp"}));
    const QString tool = game.filePath("slow-unzip");
    QVERIFY(writeFile(tool, "#!/bin/sh\necho maps/dm/partial.bsp\nexec sleep 60\n", true));

    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({tool}, &log);
    // The tool is stopped only after this wait, so it surely has printed its line by then, even on a
    // loaded machine.
    options.toolTimeoutMs = 5000;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    // What it printed before it was stopped still counts; the archive is reported.
    QCOMPARE(result.maps, kDm + QStringList {"dm/partial"});
    QCOMPARE(result.failedArchives, QStringList {"slow.pk3"});
    QVERIFY(!result.ok());
    QVERIFY(!log.isEmpty());
    QVERIFY(log.last().contains("slow.pk3"));
}

void TestMapDiscovery::progressAndCancel()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "one.pk3", {"maps/dm/one.bsp"}));
    QVERIFY(makeArchive(game.filePath("main"), "two.pk3", {"maps/dm/two.bsp"}));
    QVERIFY(makeArchive(game.filePath("main"), "pak0.pk3", {"maps/dm/pak.bsp"}));

    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({kSystemUnzip}, &log);
    QList<QPair<int, int>> calls;
    QStringList seen;
    options.progress = [&](int current, int total, const QString &archive) {
        calls.append({current, total});
        seen.append(archive);
        return true;
    };
    MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    QCOMPARE(calls, (QList<QPair<int, int>> {{1, 2}, {2, 2}}));
    seen.sort();
    QCOMPARE(seen, (QStringList {"one.pk3", "two.pk3"}));
    QCOMPARE(result.maps.size(), kDm.size() + 2);

    options.progress = [](int current, int, const QString &) { return current < 2; };
    result = yrl::discoverMaps(game.path(), 1, options);
    QVERIFY(result.cancelled);
    QCOMPARE(result.maps.size(), kDm.size() + 1);
}

QTEST_GUILESS_MAIN(TestMapDiscovery)
#include "tst_mapdiscovery.moc"
