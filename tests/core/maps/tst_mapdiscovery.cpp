#include "maps/mapdiscovery.h"
#include "maps/maplistingcache.h"
#include "maps/maprotation.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>

#include <signal.h>

using yrl::MapDiscoveryOptions;
using yrl::MapDiscoveryResult;

// One archive to build: its file name in the main folder and the member paths, which keep their
// case and order.
struct ArchiveFixture {
    QString name;
    QStringList members;
};
using ArchiveFixtures = QList<ArchiveFixture>;
Q_DECLARE_METATYPE(ArchiveFixtures)

namespace {

const QString kZip = QStringLiteral("/usr/bin/zip");
const QString kSystemUnzip = QStringLiteral("/usr/bin/unzip");
// YRL_BIN_DIR has to be a string literal from the build, since it is joined to "/unzip" at compile
// time.
const QString kFallbackUnzip = QStringLiteral(YRL_BIN_DIR "/unzip");

// Builds a zip archive at folder/name holding empty member files, in the order given.
bool makeArchive(const QString &folder, const QString &name, const QStringList &members)
{
    // The members are first laid out as files here, because zip packs what it finds on disk; the
    // folder goes away on return.
    QTemporaryDir staging;
    for (const QString &member : members) {
        const QString path = staging.filePath(member);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // One byte is enough, as the listings are about names and not contents.
        file.write("x");
    }
    QProcess zip;
    zip.setWorkingDirectory(staging.path());
    // The archive path is absolute because zip runs inside staging, which keeps the member names
    // relative. Starting with a slash, it also stops a name such as "-dash.pk3" from being read as
    // an option.
    zip.start(kZip, QStringList{"-q", QDir(folder).absoluteFilePath(name)} + members);
    return zip.waitForFinished() && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0;
}

// Answers false on a short write as well as on a failed open, so a test never goes on with half a
// script or archive.
bool writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the text and matters for scripts: Linux may refuse to run a file that is
    // still open for writing.
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// The log callback keeps the bare pointer, so the list has to outlive every discovery run with
// these options. Settings not named here stay at their defaults.
MapDiscoveryOptions optionsWithTools(const QStringList &tools, QStringList *log)
{
    MapDiscoveryOptions options;
    options.unzipTools = tools;
    options.log = [log](const QString &line) { log->append(line); };
    return options;
}

// An unreadable file and an empty one both give an empty text.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counts line ends and not lines, so a last line still being written does not count yet.
int fileLines(const QString &path)
{
    return int(fileText(path).count(u'\n'));
}

// Expected lists are built on these, so they follow yrl::stockMaps() when it changes. The tables
// use the first for tags 1, 2 and 3 and the second for tag 4.
const QStringList kDm = yrl::stockMaps(1);
const QStringList kObj = yrl::stockMaps(4);

} // namespace

// Each test builds its own game folder and, where needed, its own cache folder, so tests do not
// depend on their order. The one exception is initTestCase(), which Qt Test runs first.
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
    void cacheGivesTheSameMaps_data();
    void cacheGivesTheSameMaps();
    void changedAddedRemovedArchives_data();
    void changedAddedRemovedArchives();
    void damagedCacheIsRebuilt_data();
    void damagedCacheIsRebuilt();
    void cachedUnsafeNamesStayOut();
    void stopDuringParallelListing();
    void listerThatClosesItsOutput_data();
    void listerThatClosesItsOutput();
    void cacheFollowsTheListerAndItsLimits();
    void progressAndCancel();
};

// A failure here keeps the other tests from running, so an absent tool shows up once and not as a
// row of odd mismatches.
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

    // Only files directly in maps/dm/ or maps/obj/ count, and "maps", the type folder and the
    // extension match in any case. The rest keeps its case: "MAPS/dm/x.BSP" gives "dm/x" and
    // "maps/DM/Upper.bsp" gives "DM/Upper". Folder entries, deeper files, "x.bsp.txt" and paths
    // with something before "maps" drop out.
    const QByteArray mixed = "maps/\nmaps/dm/\nMAPS/dm/x.BSP\nmaps/obj/y.bsp\ntextures/maps/dm/z.bsp\n"
                             "maps/DM/Upper.bsp\nmaps/dm/subfolder/deep.bsp\nmaps/dm/x.bsp.txt\nsound/dm/w.bsp\n";
    QTest::newRow("tag 1") << mixed << 1 << QStringList{"dm/x", "DM/Upper"};
    QTest::newRow("tag 2") << mixed << 2 << QStringList{"dm/x", "DM/Upper"};
    QTest::newRow("tag 3") << mixed << 3 << QStringList{"dm/x", "DM/Upper"};
    QTest::newRow("tag 4") << mixed << 4 << QStringList{"obj/y"};
    QTest::newRow("tag 0") << mixed << 0 << QStringList();
    // Tags 5 and 6 find nothing, even with "_tow" or "_lib" in the file or folder name.
    QTest::newRow("tag 5") << QByteArray("maps/obj/a_tow.bsp\nmaps/obj_tow/b.bsp\n") << 5 << QStringList();
    QTest::newRow("tag 6") << QByteArray("maps/lib/a_lib.bsp\nmaps/lib_lib/b.bsp\n") << 6 << QStringList();
    // A quote, semicolon, backslash or control character drops only the name that holds it;
    // "dm/good" stays. The literal is split after \x01 because the "d" would otherwise be read as
    // a further hex digit.
    QTest::newRow("unsafe names skipped")
        << QByteArray("maps/dm/a\"b.bsp\nmaps/dm/a;quit.bsp\nmaps/dm/a\\b.bsp\nmaps/dm/c\x01"
                      "d.bsp\n"
                      "maps/dm/tab\tx.bsp\nmaps/dm/good.bsp\n")
        << 1 << QStringList{"dm/good"};
    // Here one non-ASCII byte costs the whole listing, the plain "good.bsp" included, unlike the
    // unsafe names above.
    QTest::newRow("non-ASCII listing gives nothing")
        << QByteArray("maps/dm/good.bsp\nmaps/dm/caf\xc3\xa9.bsp\n") << 1 << QStringList();
    // A name that is empty without its extension is dropped. The last line counts although no
    // newline ends it.
    QTest::newRow("bare extension") << QByteArray("maps/dm/.bsp\nmaps/dm/a.bsp") << 1 << QStringList{"dm/a"};
    // Only a newline ends a line, so the first name is "a.bsp\r", which does not end in .bsp and
    // is left out.
    QTest::newRow("carriage return ends no name")
        << QByteArray("maps/dm/a.bsp\r\nmaps/dm/b.bsp\n") << 1 << QStringList{"dm/b"};
    QTest::newRow("space kept") << QByteArray("maps/dm/two words.bsp\n") << 1 << QStringList{"dm/two words"};
    QTest::newRow("empty") << QByteArray() << 1 << QStringList();
}

// Works on bytes alone, with no archive or tool, so a failure here points at the parsing.
void TestMapDiscovery::listing()
{
    QFETCH(QByteArray, listing);
    QFETCH(int, tag);
    QFETCH(QStringList, maps);
    QCOMPARE(yrl::mapsFromListing(listing, tag), maps);
}

// Expected maps are the stock maps for the tag followed by what the archives add. No row expects a
// failed archive.
void TestMapDiscovery::discovery_data()
{
    QTest::addColumn<ArchiveFixtures>("archives");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QStringList>("failed");

    // At most one archive per row contributes maps, so the file system's order does not matter.
    const ArchiveFixture members{"MyMaps.PK3",
                                 {"MAPS/dm/x.BSP", "maps/obj/y.bsp", "textures/maps/dm/z.bsp",
                                  "maps/dm/subfolder/deep.bsp", "maps/dm/a\"b.bsp", "maps/dm/a;b.bsp", "readme.txt"}};

    // Archives whose names start with "pak" in any case are passed over, with or without a number
    // after it; "MyMaps.PK3" shows that the extension matches in any case too.
    QTest::newRow("game archives not opened") << ArchiveFixtures{{"PAK5.PK3", {"maps/dm/pak5.bsp"}},
                                                                 {"pak_extra.pk3", {"maps/dm/pakextra.bsp"}},
                                                                 {"MyMaps.PK3", {"maps/dm/mine.bsp"}}}
                                              << 1 << kDm + QStringList{"dm/mine"} << QStringList();
    QTest::newRow("members, tag 1") << ArchiveFixtures{members} << 1 << kDm + QStringList{"dm/x"} << QStringList();
    QTest::newRow("members, tag 2") << ArchiveFixtures{members} << 2 << kDm + QStringList{"dm/x"} << QStringList();
    QTest::newRow("members, tag 3") << ArchiveFixtures{members} << 3 << kDm + QStringList{"dm/x"} << QStringList();
    QTest::newRow("members, tag 4") << ArchiveFixtures{members} << 4 << kObj + QStringList{"obj/y"} << QStringList();
    // This tag has no stock maps either, so the whole result is empty and still ok.
    QTest::newRow("members, tag 5") << ArchiveFixtures{members} << 5 << QStringList() << QStringList();
    // Nothing is merged: the archive's "dm/mohdm1" is appended after the stock list, whatever that
    // list holds already.
    QTest::newRow("stock map listed twice")
        << ArchiveFixtures{{"extra.pk3", {"maps/dm/mohdm1.bsp", "maps/DM/Mine.bsp"}}} << 1
        << kDm + QStringList{"dm/mohdm1", "DM/Mine"} << QStringList();
    // The content is a proper zip archive; the file name alone keeps it out.
    QTest::newRow("only .pk3 files") << ArchiveFixtures{{"maps.zip", {"maps/dm/zipped.bsp"}}} << 1 << kDm
                                     << QStringList();
    QTest::newRow("name starting with a dash")
        << ArchiveFixtures{{"-dash.pk3", {"maps/dm/dash.bsp"}}} << 1 << kDm + QStringList{"dm/dash"} << QStringList();
    // Unescaped, "[p]ak1.pk3" is a pattern that names the game's own pak1.pk3.
    QTest::newRow("wildcard name lists itself only")
        << ArchiveFixtures{{"pak1.pk3", {"maps/dm/gameown.bsp"}}, {"[p]ak1.pk3", {"maps/dm/addon.bsp"}}} << 1
        << kDm + QStringList{"dm/addon"} << QStringList();
    // The accented member takes "fine.bsp" down with it, yet the archive was listed and so is not
    // among the failed ones.
    QTest::newRow("non-ASCII archive adds nothing")
        << ArchiveFixtures{{"accents.pk3", {"maps/dm/caf\u00e9.bsp", "maps/dm/fine.bsp"}},
                           {"plain.pk3", {"maps/dm/plain.bsp"}}}
        << 1 << kDm + QStringList{"dm/plain"} << QStringList();
    QTest::newRow("no add-on archives") << ArchiveFixtures() << 4 << kObj << QStringList();
}

void TestMapDiscovery::discovery()
{
    QFETCH(ArchiveFixtures, archives);
    QFETCH(int, tag);
    QFETCH(QStringList, maps);
    QFETCH(QStringList, failed);

    QTemporaryDir game;
    // Archives are looked for in "main" below the game folder, not in the game folder itself.
    QVERIFY(QDir(game.path()).mkdir("main"));
    for (const ArchiveFixture &archive : archives)
        QVERIFY(makeArchive(game.filePath("main"), archive.name, archive.members));

    QStringList log;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), tag, optionsWithTools({kSystemUnzip}, &log));
    QCOMPARE(result.maps, maps);
    QCOMPARE(result.failedArchives, failed);
    // The result names the tool that was picked, even when there was no archive to list.
    QCOMPARE(result.unzipTool, kSystemUnzip);
    QVERIFY(result.ok());
    QVERIFY(!result.cancelled);
}

// The first tool path does not exist, so the second one has to do the work, and the log has to say
// so.
void TestMapDiscovery::fallbackTool()
{
    QVERIFY2(QFileInfo(kFallbackUnzip).isExecutable(), "build the yrl_unzip target first");
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "-extra.pk3", {"maps/dm/one.bsp", "maps/obj/two.bsp"}));
    // 300 equal bytes are no zip archive, so the lister has to fail on this file.
    QVERIFY(writeFile(game.filePath("main/damaged.pk3"), QByteArray(300, 'Z')));

    const QString missing = game.filePath("no-such-dir/unzip");
    QStringList log;
    const MapDiscoveryResult result =
        yrl::discoverMaps(game.path(), 1, optionsWithTools({missing, kFallbackUnzip}, &log));
    QCOMPARE(result.unzipTool, kFallbackUnzip);
    QCOMPARE(result.maps, kDm + QStringList{"dm/one"});
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.first(), missing + " is not found, trying local unzip command!");
    // The damaged archive is named, the good one still counts.
    QCOMPARE(result.failedArchives, QStringList{"damaged.pk3"});
    QVERIFY(result.problem.contains("damaged.pk3"));

    // Without an explicit list the order is the system tool, then the one shipped beside the program.
    const MapDiscoveryOptions standard = MapDiscoveryOptions::standard();
    // value() gives an empty string past the end, so a list that is too short fails the comparison
    // and does not crash.
    QCOMPARE(standard.unzipTools.value(0), kSystemUnzip);
    QCOMPARE(standard.unzipTools.value(1), QCoreApplication::applicationDirPath() + "/unzip");
}

// Without a tool the stock maps still come back, but the result is not ok and the archive that
// could not be read is named.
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
    QCOMPARE(result.failedArchives, QStringList{"mine.pk3"});
    // Two paths are tried and two lines are logged, the last of which says that no tool was found.
    QCOMPARE(log.size(), 2);
    QVERIFY(log.last().contains("No unzip tool found"));

    // Missing main folder: the stock maps alone, and the missing tool is still reported.
    QTemporaryDir empty;
    // The tool path is absent here too, so this result is not ok even though there is no archive
    // to list.
    const MapDiscoveryResult bare = yrl::discoverMaps(empty.path(), 4, optionsWithTools({game.filePath("x")}, &log));
    QCOMPARE(bare.maps, kObj);
    QVERIFY(!bare.ok());
}

// Pins down how a lister is called and what is taken from it, using a script that writes down its
// own call.
void TestMapDiscovery::toolContract()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "-a.pk3", {"maps/dm/a.bsp"}));
    const QString record = game.filePath("record.txt");
    const QString tool = game.filePath("fake-unzip");
    // The script records its working folder, its argument count and each argument on a line of its
    // own. It then prints one map to each output stream and exits with 1: only the map from
    // standard output may count, and that exit code with a listing is still a success.
    QVERIFY(writeFile(tool,
                      "#!/bin/sh\n"
                      "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" > '"
                          + record.toUtf8()
                          + "'\n"
                            "echo maps/dm/from_stderr.bsp >&2\n"
                            "echo maps/dm/from_stdout.bsp\n"
                            "exit 1\n",
                      true));

    QStringList log;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, optionsWithTools({tool}, &log));
    QCOMPARE(result.maps, kDm + QStringList{"dm/from_stdout"});
    QVERIFY(result.ok());

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The lister runs inside main and gets a relative path; the "./" keeps "-a.pk3" from being
    // read as an option. canonicalPath() is used because the temporary folder may be reached
    // through a link, while the shell reports its actual place.
    QCOMPARE(lines, (QStringList{QDir(game.filePath("main")).canonicalPath(), "3", "-Z", "-1", "./-a.pk3"}));
}

// A lister that never ends must be cut off by its time limit and not hold up the discovery.
void TestMapDiscovery::hangingToolIsStopped()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "slow.pk3", {"maps/dm/a.bsp"}));
    const QString tool = game.filePath("slow-unzip");
    // exec turns the shell into sleep, so there is one process to stop. A separate sleep would
    // outlive the shell and keep the output pipe open.
    QVERIFY(writeFile(tool, "#!/bin/sh\necho maps/dm/partial.bsp\nexec sleep 60\n", true));

    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({tool}, &log);
    // The tool is stopped only after this wait, so it surely has printed its line by then, even on a
    // loaded machine.
    options.toolTimeoutMs = 5000;
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    // What it printed before it was stopped still counts; the archive is reported.
    QCOMPARE(result.maps, kDm + QStringList{"dm/partial"});
    QCOMPARE(result.failedArchives, QStringList{"slow.pk3"});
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
    // A game archive is neither listed nor counted, which is why the total below is 2 and not 3.
    QVERIFY(makeArchive(game.filePath("main"), "pak0.pk3", {"maps/dm/pak.bsp"}));

    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({kSystemUnzip}, &log);
    QList<QPair<int, int>> calls;
    QStringList seen;
    // Called once per archive with a count that starts at 1; returning true lets the discovery go
    // on.
    options.progress = [&](int current, int total, const QString &archive) {
        calls.append({current, total});
        seen.append(archive);
        return true;
    };
    MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    QCOMPARE(calls, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    // The folder's order is not fixed, so the names are sorted before they are compared.
    seen.sort();
    QCOMPARE(seen, (QStringList{"one.pk3", "two.pk3"}));
    QCOMPARE(result.maps.size(), kDm.size() + 2);

    // Says no at the second call: the first archive's map is kept, the second adds nothing, and
    // the result is marked as cancelled.
    options.progress = [](int current, int, const QString &) { return current < 2; };
    result = yrl::discoverMaps(game.path(), 1, options);
    QVERIFY(result.cancelled);
    QCOMPARE(result.maps.size(), kDm.size() + 1);
}

namespace {

// A folder of many archives as add-on packs have them: maps of both types, the same map in two packs,
// mixed case, deep members, an empty pack, a damaged one and one with a name that is not ASCII.
bool makeVariedFolder(const QString &main, int count)
{
    for (int a = 0; a < count; ++a) {
        QStringList members{QStringLiteral("maps/dm/pack%1.bsp").arg(a), QStringLiteral("maps/obj/obj%1.bsp").arg(a),
                            QStringLiteral("textures/t%1.jpg").arg(a)};
        // Packs 0, 5, 10 and so on all hold "dm/shared", so a discovery that dropped duplicates
        // would give a different list.
        if (a % 5 == 0)
            members << QStringLiteral("maps/dm/shared.bsp") << QStringLiteral("MAPS/DM/Upper%1.BSP").arg(a);
        if (a % 7 == 0)
            members << QStringLiteral("maps/dm/deep/er%1.bsp").arg(a);
        // The number is padded to three digits, so pack 4 is "user-004.pk3", a name that later
        // tests rely on.
        if (!makeArchive(main, QStringLiteral("user-%1.pk3").arg(a, 3, 10, QChar(u'0')), members))
            return false;
    }
    // Four more archives come on top of count, so 40 packs make 44 archives and 12 make 16. Of
    // these only broken.pk3 fails to list: empty.pk3 is a bare zip end record of 4 + 18 = 22
    // bytes, an archive with no members.
    return makeArchive(main, QStringLiteral("zz-\u00e9t\u00e9.pk3"), {QStringLiteral("maps/dm/ete.bsp")})
           && makeArchive(main, QStringLiteral("odd-names.pk3"),
                          {QString::fromUtf8("maps/dm/caf\u00e9.bsp"), QStringLiteral("maps/dm/fine.bsp")})
           && writeFile(main + QStringLiteral("/broken.pk3"), "this is not a zip archive")
           && writeFile(main + QStringLiteral("/empty.pk3"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

// Discovery with the system tool and its log thrown away. A null cache means that every archive is
// listed afresh.
MapDiscoveryResult discoverWith(const QString &game, int tag, yrl::MapListingCache *cache, int parallel = 0)
{
    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({kSystemUnzip}, &log);
    options.cache = cache;
    options.parallel = parallel;
    return yrl::discoverMaps(game, tag, options);
}

// A folder of varied archives, and a cache that one discovery of it has filled.
struct CachedFolder {
    // The order of these members counts: main and cachePath are worked out from the two folders,
    // which therefore have to be declared and made before them.
    QTemporaryDir game;
    QTemporaryDir cacheDir;
    QString main = game.filePath("main");
    QString cachePath = cacheDir.filePath("map-listings.cache");

    bool make(int archives)
    {
        if (!QDir(game.path()).mkdir("main") || !makeVariedFolder(main, archives))
            return false;
        // This cache is never loaded, so it starts empty. There is no save() here either: the file
        // that is looked for afterwards has to be written by the discovery itself.
        yrl::MapListingCache cache(cachePath);
        discoverWith(game.path(), 1, &cache);
        return QFile::exists(cachePath);
    }
};

} // namespace

void TestMapDiscovery::cacheGivesTheSameMaps_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("parallel");
    QTest::newRow("deathmatch, one lister") << 1 << 1;
    QTest::newRow("deathmatch, four listers") << 1 << 4;
    QTest::newRow("objective, as many listers as cores") << 4 << 0;
}

// With and without the cache, listed at once or one by one: the same maps in the same order, duplicates
// included, and the same archives that could not be listed.
void TestMapDiscovery::cacheGivesTheSameMaps()
{
    QFETCH(int, tag);
    QFETCH(int, parallel);
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeVariedFolder(game.filePath("main"), 40));
    QTemporaryDir cacheDir;
    const QString cachePath = cacheDir.filePath("map-listings.cache");

    // The reference: no cache and one lister at a time.
    const MapDiscoveryResult plain = discoverWith(game.path(), tag, nullptr, 1);
    // Makes sure that the maps in question are there at all, so two lists lacking them cannot pass
    // for a match.
    QVERIFY(plain.maps.count(tag == 4 ? "obj/obj3" : "dm/shared") >= 1);
    QCOMPARE(plain.failedArchives, QStringList{"broken.pk3"});

    yrl::MapListingCache first(cachePath);
    QVERIFY(!first.load()); // nothing yet
    // Filled under the other game type: the cache keeps what any type needs.
    const MapDiscoveryResult filling = discoverWith(game.path(), tag == 4 ? 1 : 4, &first, parallel);
    // 40 numbered packs and the four special ones; with nothing cached yet, each of them goes to
    // the lister.
    QCOMPARE(filling.listed, 44);

    // A second object that knows only what is in the file, so the maps below show that saving and
    // loading work.
    yrl::MapListingCache second(cachePath);
    QVERIFY2(second.load(), qPrintable(second.problem()));
    const MapDiscoveryResult cached = discoverWith(game.path(), tag, &second, parallel);
    QCOMPARE(cached.listed, 1); // the damaged archive is tried again every time
    QCOMPARE(cached.maps, plain.maps);
    QCOMPARE(cached.failedArchives, plain.failedArchives);
    QCOMPARE(cached.problem, plain.problem);
    QCOMPARE(discoverWith(game.path(), tag, nullptr, parallel).maps, plain.maps);
}

void TestMapDiscovery::changedAddedRemovedArchives_data()
{
    QTest::addColumn<QString>("change");
    // The damaged archive is listed every time and makes 1; a changed or new archive makes it 2. A
    // removed one needs no lister, so 1 remains.
    QTest::addColumn<int>("listedAgain");
    QTest::newRow("an archive rewritten with other maps") << "changed" << 2;
    QTest::newRow("an archive added") << "added" << 2;
    QTest::newRow("an archive removed") << "removed" << 1;
    QTest::newRow("an archive touched, contents the same") << "touched" << 2;
    QTest::newRow("an archive replaced by a copy (new inode)") << "replaced" << 2;
    QTest::newRow("an archive rewritten in place, its time put back") << "in place" << 2;
}

// Starts from a filled cache, changes one thing in the folder, and checks that just the archives
// concerned are listed again and that the maps match an uncached discovery.
void TestMapDiscovery::changedAddedRemovedArchives()
{
    QFETCH(QString, change);
    QFETCH(int, listedAgain);
    CachedFolder folder;
    QVERIFY(folder.make(12));
    const QTemporaryDir &game = folder.game;
    const QString &main = folder.main;
    const QString &cachePath = folder.cachePath;
    const QString target = main + "/user-004.pk3";
    if (change == "changed") {
        QVERIFY(QFile::remove(target));
        QVERIFY(makeArchive(main, "user-004.pk3", {"maps/dm/renamed.bsp", "maps/dm/pack4.bsp"}));
    } else if (change == "added") {
        QVERIFY(makeArchive(main, "user-new.pk3", {"maps/dm/brandnew.bsp"}));
    } else if (change == "removed") {
        QVERIFY(QFile::remove(target));
    } else if (change == "touched") {
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // A time five seconds ahead differs from the stored one even where the file system keeps
        // coarse times.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    } else if (change == "in place") {
        // Same size, same modification time, same inode: only the change time tells.
        const QDateTime before = QFileInfo(target).lastModified();
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("pack4");
        QVERIFY(at > 0);
        // Five bytes replace five at the first place found, so the size stays the same.
        bytes.replace(at, 5, "pack9");
        QVERIFY(f.seek(0));
        QCOMPARE(f.write(bytes), bytes.size());
        // The write has to reach the file before the old time is put back, or the later flush
        // would set a new one. The change time cannot be set back this way, as the system updates
        // it with each of these steps.
        f.close();
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(before, QFileDevice::FileModificationTime));
    } else {
        // The copy is made while the original still exists, so the two cannot share an inode
        // number. Removing first could let the new file get the old number back.
        QVERIFY(QFile::copy(target, target + ".tmp"));
        QVERIFY(QFile::remove(target));
        QVERIFY(QFile::rename(target + ".tmp", target));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QFileInfo(main + "/user-003.pk3").lastModified(), QFileDevice::FileModificationTime));
    }

    yrl::MapListingCache cache(cachePath);
    QVERIFY(cache.load());
    const MapDiscoveryResult again = discoverWith(game.path(), 1, &cache);
    QCOMPARE(again.listed, listedAgain); // the damaged archive, and the changed one
    QCOMPARE(again.maps, discoverWith(game.path(), 1, nullptr).maps);
    if (change == "changed")
        QVERIFY(again.maps.contains("dm/renamed"));
    // A removed archive's entry is dropped, so the cache does not grow without end.
    yrl::MapListingCache after(cachePath);
    QVERIFY(after.load());
    // Sixteen archives; the damaged one is never kept.
    QCOMPARE(after.size(), change == "added" ? 16 : change == "removed" ? 14 : 15);
}

void TestMapDiscovery::damagedCacheIsRebuilt_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a cache at all") << "garbage";
    QTest::newRow("cut short") << "truncated";
    QTest::newRow("one byte changed") << "flipped";
    QTest::newRow("empty") << "empty";
    QTest::newRow("a link to a device") << "device";
}

// A cache file that cannot be used must be refused as a whole, with a reason, and then be replaced
// by the next discovery without changing its result.
void TestMapDiscovery::damagedCacheIsRebuilt()
{
    QFETCH(QString, damage);
    CachedFolder folder;
    QVERIFY(folder.make(6));
    const QTemporaryDir &game = folder.game;
    const QString &cachePath = folder.cachePath;
    QFile file(cachePath);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (damage == "garbage")
        bytes = QByteArray("PLAYLIST\n").repeated(50);
    else if (damage == "truncated")
        bytes.chop(bytes.size() / 2);
    else if (damage == "flipped")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x20);
    else
        bytes.clear();
    // Reading left the position at the old end. Without the seek the new bytes would land there,
    // behind a gap of zeros.
    QVERIFY(file.resize(0));
    QVERIFY(file.seek(0));
    file.write(bytes);
    file.close();
    // The emptied file only makes room here: the link takes its place.
    if (damage == "device") {
        // Endless: read without a bound it would take all the memory there is.
        QVERIFY(QFile::remove(cachePath));
        QVERIFY(QFile::link("/dev/zero", cachePath));
    }

    yrl::MapListingCache cache(cachePath);
    QVERIFY(!cache.load());
    QVERIFY(cache.problem().contains("is not used"));
    // A refused file leaves no entries behind, not even those that could have been read before the
    // damage.
    QCOMPARE(cache.size(), 0);
    if (damage == "device")
        QVERIFY(QFile::remove(cachePath)); // the link itself; the next save writes a plain file
    const MapDiscoveryResult result = discoverWith(game.path(), 1, &cache);
    // 6 packs and the four special ones: each is listed again because nothing came from the cache.
    QCOMPARE(result.listed, 10);
    QCOMPARE(result.maps, discoverWith(game.path(), 1, nullptr).maps);
    // Rebuilt: the next discovery trusts it again, and the file is the user's alone.
    yrl::MapListingCache rebuilt(cachePath);
    QVERIFY2(rebuilt.load(), qPrintable(rebuilt.problem()));
    // None of the four bits may be set, so neither the group nor others can read or write the
    // file.
    QCOMPARE(QFileInfo(cachePath).permissions()
                 & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

// A cache written by someone else, naming members no archive holds and names that could steer the
// server's console: it can add none of them.
void TestMapDiscovery::cachedUnsafeNamesStayOut()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "user-a.pk3", {"maps/dm/real.bsp"}));
    QTemporaryDir cacheDir;
    const QString cachePath = cacheDir.filePath("map-listings.cache");
    const QString archive = game.filePath("main") + "/user-a.pk3";
    {
        yrl::MapListingCache forged(cachePath);
        // Has to be the tool that discoverWith() uses, since a cache made for another lister is
        // started afresh and these entries would never be tried.
        forged.useLister(kSystemUnzip);
        yrl::MapListingCache::Listing listing;
        listing.mapLines = "maps/dm/real.bsp\nmaps/dm/evil;quit.bsp\nmaps/dm/x\"y.bsp\nmaps/dm/back\\\\slash.bsp\n"
                           "maps/dm/../../x.bsp\nmaps/dm/\x1b[2J.bsp\n";
        // The stamp is taken from the archive as it stands, so the entry counts as current and its
        // lines are used without listing the archive.
        forged.insert(archive, *yrl::ArchiveStamp::of(archive), listing);
        QVERIFY(forged.save());
    }
    yrl::MapListingCache cache(cachePath);
    QVERIFY(cache.load());
    const MapDiscoveryResult result = discoverWith(game.path(), 1, &cache);
    // Without this check the test could pass for the wrong reason, by listing the archive and
    // never looking at the planted names.
    QCOMPARE(result.listed, 0); // taken from the cache
    // Joined into one text, so that a mismatch prints the full lists.
    QCOMPARE(result.maps.join(u'|'), (kDm + QStringList{"dm/real"}).join(u'|'));
    for (const QString &map : result.maps)
        QVERIFY2(yrl::isSafeMapName(map), qPrintable(map));
}

// Stop while every lister hangs: the discovery returns without waiting for them, kills them, keeps the
// maps it had, and runs no lister after the stop.
void TestMapDiscovery::stopDuringParallelListing()
{
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    for (int a = 0; a < 6; ++a)
        QVERIFY(makeArchive(game.filePath("main"), QString("user-%1.pk3").arg(a), {QString("maps/dm/m%1.bsp").arg(a)}));
    QTemporaryDir tools;
    // Each lister adds its process id here. exec keeps that id for sleep, so it can be looked up
    // after the stop.
    const QString pids = tools.filePath("pids");
    const QString hanging = tools.filePath("unzip");
    QVERIFY(writeFile(hanging, QString("#!/bin/sh\necho $$ >> '%1'\nexec sleep 600\n").arg(pids).toUtf8(), true));

    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({hanging}, &log);
    options.parallel = 3;
    // 600000 ms is ten minutes, as long as the sleep, so within the test only the stop can end the
    // listers.
    options.toolTimeoutMs = 600000;
    std::atomic<bool> stop{false};
    int started = 0;
    options.progress = [&](int, int, const QString &) {
        ++started;
        return true;
    };
    // Asked once all three listers run: what the window's Stop button does.
    options.stopRequested = [&] {
        // Waits for three complete lines, one from each lister allowed at once. Once set, stop
        // stays set for later calls.
        if (!stop && QFile(pids).size() > 0 && fileLines(pids) == 3)
            stop = true;
        return stop.load();
    };
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    QVERIFY(result.cancelled);
    // Six archives but three starts: no further lister may be run after the stop.
    QCOMPARE(started, 3);
    QCOMPARE(result.listed, 3);
    QCOMPARE(result.maps, kDm);
    // Signal 0 sends nothing and only asks whether the process exists. A killed process that
    // nobody has waited for still exists, so the listers must have been collected as well as
    // killed.
    for (const QString &pid : fileText(pids).split('\n', Qt::SkipEmptyParts))
        QVERIFY2(!QFileInfo::exists("/proc/" + pid + "/cmdline") || ::kill(pid.toInt(), 0) != 0, qPrintable(pid));
}

void TestMapDiscovery::listerThatClosesItsOutput_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("stopped") << true;
    QTest::newRow("past its time") << false;
}

// A lister that prints, closes its output and keeps running is still a lister at work: its time limit
// and Stop end it, and it never counts as having listed its archive.
void TestMapDiscovery::listerThatClosesItsOutput()
{
    QFETCH(bool, stopped);
    QTemporaryDir game;
    QVERIFY(QDir(game.path()).mkdir("main"));
    QVERIFY(makeArchive(game.filePath("main"), "user-a.pk3", {"maps/dm/a.bsp"}));
    QTemporaryDir tools;
    const QString lister = tools.filePath("unzip");
    const QString marker = tools.filePath("closed");
    // "exec >&-" closes the shell's standard output, and the marker appears only after that. The
    // reader thus sees the end of the output while the process goes on for ten minutes.
    QVERIFY(writeFile(lister,
                      QString("#!/bin/sh\necho maps/dm/a.bsp\nexec >&-\ntouch '%1'\nsleep 600\n").arg(marker).toUtf8(),
                      true));
    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({lister}, &log);
    // Each row leaves one way out: with ten minutes allowed only the stop request can end the
    // lister, and with one second only the time limit.
    options.toolTimeoutMs = stopped ? 600000 : 1000;
    if (stopped)
        options.stopRequested = [&] { return QFile::exists(marker); };
    const MapDiscoveryResult result = yrl::discoverMaps(game.path(), 1, options);
    // Running out of time fails the one archive; it does not cancel the discovery.
    QCOMPARE(result.cancelled, stopped);
    if (!stopped) {
        QCOMPARE(result.failedArchives, QStringList{"user-a.pk3"});
        QVERIFY2(log.join('\n').contains("did not finish in time"), qPrintable(log.join('\n')));
    }
}

// Another lister may read an archive differently, so it starts from an empty cache; a listing too large
// for the cache file is not kept.
void TestMapDiscovery::cacheFollowsTheListerAndItsLimits()
{
    CachedFolder folder;
    QVERIFY(folder.make(4));
    const QTemporaryDir &game = folder.game;
    const QTemporaryDir &cacheDir = folder.cacheDir;
    yrl::MapListingCache cache(folder.cachePath);
    QVERIFY(cache.load());
    QStringList log;
    MapDiscoveryOptions options = optionsWithTools({kFallbackUnzip}, &log);
    options.cache = &cache;
    const MapDiscoveryResult fallback = yrl::discoverMaps(game.path(), 1, options);
    // 4 packs and the four special ones: although the cache was loaded in full, the other tool
    // lists them all again.
    QCOMPARE(fallback.listed, 8);
    options.cache = nullptr;
    const MapDiscoveryResult uncached = yrl::discoverMaps(game.path(), 1, options);
    QCOMPARE(fallback.maps, uncached.maps);
    QCOMPARE(fallback.failedArchives, uncached.failedArchives);

    yrl::MapListingCache limits(cacheDir.filePath("limits.cache"));
    yrl::MapListingCache::Listing huge;
    // 14 bytes repeated 400000 times make 5600000 bytes. insert() has to turn this away, as the
    // size of 0 below shows.
    huge.mapLines = QByteArray("maps/dm/x.bsp\n").repeated(400000);
    limits.insert(game.filePath("main") + "/user-000.pk3",
                  *yrl::ArchiveStamp::of(game.filePath("main") + "/user-000.pk3"), huge);
    QCOMPARE(limits.size(), 0);
}

// Runs with a QCoreApplication, which applicationDirPath() needs, and without a display.
QTEST_GUILESS_MAIN(TestMapDiscovery)
#include "tst_mapdiscovery.moc"
