// The lister shipped with the program must answer "-Z -1 NAME" exactly as Info-ZIP's unzip does.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString kZip = QStringLiteral("/usr/bin/zip");
const QString kSystemUnzip = QStringLiteral("/usr/bin/unzip");
const QString kFallbackUnzip = QStringLiteral(YRL_BIN_DIR "/unzip");

// The exit code stays at -1 when the tool fails to start, times out or crashes. As refused()
// demands a status above 1, such a run never counts as a refusal.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The arguments reach the tool as a list with no shell in between, so brackets, quotes and spaces
// in a name arrive unchanged. Relative archive names resolve against the given folder.
Run runTool(const QString &tool, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(tool, arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Zips the members (created as small files, folders included) with Info-ZIP's zip, in that order.
bool makeArchive(const QString &path, const QStringList &members, const QStringList &zipOptions = {"-q"})
{
    // The zip tool runs inside this temporary folder so that it stores the member names as
    // relative paths. The archive path must therefore be absolute, or the archive would vanish
    // with the folder on return.
    QTemporaryDir staging;
    for (const QString &member : members) {
        const QString file = staging.filePath(member);
        // A trailing slash marks a folder entry, which has no content to write.
        if (member.endsWith(u'/')) {
            QDir().mkpath(file);
            continue;
        }
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(member.toUtf8());
    }
    return runTool(kZip, zipOptions + QStringList{path} + members, staging.path()).exitCode == 0;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // A short write counts as a failure; empty content succeeds, because writing it returns 0.
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace

class TestUnzipTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameListing_data();
    void sameListing();
    void refused_data();
    void refused();

private:
    // Shared by all tests: initTestCase() fills it once before the first row runs, and the tools
    // use it as their working folder.
    QTemporaryDir m_folder;
};

void TestUnzipTool::initTestCase()
{
    QVERIFY2(QFileInfo(kFallbackUnzip).isExecutable(), "build the yrl_unzip target first");
    QVERIFY2(QFileInfo(kZip).isExecutable() && QFileInfo(kSystemUnzip).isExecutable(),
             "the comparison needs Info-ZIP's zip and unzip");
    const QString dir = m_folder.path() + u'/';

    QVERIFY(makeArchive(dir + "maps.pk3", {"maps/", "maps/dm/", "maps/dm/a.bsp", "MAPS/DM/B.BSP", "textures/x.jpg"}));
    // The control character's literal is split because a hex escape takes every hex digit that
    // follows: joined up, \x01 and the d would become the single character 0x1d.
    QVERIFY(makeArchive(dir + "odd.pk3",
                        {"maps/dm/a\"b.bsp", "maps/dm/a;b.bsp", "maps/dm/a\\b.bsp", "maps/dm/two words.bsp",
                         "maps/dm/c\x01"
                         "d.bsp",
                         "maps/dm/line\nbreak.bsp", "maps/dm/caf\u00e9.bsp"}));
    // Zero padding gives map000 to map299, for example 7 becomes map007.
    QStringList many;
    for (int i = 0; i < 300; ++i)
        many.append(QStringLiteral("maps/dm/map%1.bsp").arg(i, 3, 10, QLatin1Char('0')));
    QVERIFY(makeArchive(dir + "many.pk3", many));
    QVERIFY(makeArchive(dir + "-dash.pk3", {"maps/dm/dash.bsp"}));
    QVERIFY(makeArchive(dir + "pak1.pk3", {"maps/dm/game.bsp"}));
    // Read as a wildcard pattern, this file's own name matches pak1.pk3. The two archives hold
    // different members, so the listing shows which one was opened.
    QVERIFY(makeArchive(dir + "[p]ak1.pk3", {"maps/dm/addon.bsp"}));
    QVERIFY(makeArchive(dir + "stored.pk3", {"maps/obj/y.bsp"}, {"-q", "-0"}));

    // An archive without members: only the end-of-directory record.
    QVERIFY(writeFile(dir + "empty.pk3", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));

    // Damaged copies of a good archive.
    QFile good(dir + "maps.pk3");
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // The end-of-directory record sits at the tail of a zip, so keeping only the first half
    // removes it.
    QVERIFY(writeFile(dir + "truncated.pk3", bytes.left(bytes.size() / 2)));
    QVERIFY(writeFile(dir + "garbage.pk3", QByteArray(400, 'G')));
    QVERIFY(writeFile(dir + "zero.pk3", QByteArray()));
    QByteArray brokenDirectory = bytes;
    // The last match is the header of the final directory entry, so the entries before it stay
    // intact. Overwriting four bytes with four keeps every offset and the end record valid.
    const qsizetype central = brokenDirectory.lastIndexOf(QByteArray("PK\x01\x02", 4));
    QVERIFY(central > 0);
    brokenDirectory.replace(central, 4, "XXXX");
    QVERIFY(writeFile(dir + "broken-directory.pk3", brokenDirectory));
}

void TestUnzipTool::sameListing_data()
{
    QTest::addColumn<QString>("archive");

    QTest::newRow("folders and case") << "maps.pk3";
    QTest::newRow("odd member names") << "odd.pk3";
    QTest::newRow("300 members in order") << "many.pk3";
    QTest::newRow("stored, not deflated") << "stored.pk3";
    // The leading "./" keeps the name from being read as an option.
    QTest::newRow("dash name") << "./-dash.pk3";
    // The set [[] matches one literal "[", and the rest matches itself, so the pattern selects the
    // file [p]ak1.pk3.
    QTest::newRow("escaped pattern") << "[[]p]ak1.pk3";
    QTest::newRow("no members") << "empty.pk3";
}

void TestUnzipTool::sameListing()
{
    QFETCH(QString, archive);
    const QStringList arguments{"-Z", "-1", archive};
    // The system unzip supplies the expected result at run time, so no listing is stored here.
    // Error output is not compared.
    const Run expected = runTool(kSystemUnzip, arguments, m_folder.path());
    const Run actual = runTool(kFallbackUnzip, arguments, m_folder.path());
    // Raw bytes are compared, so member order, line ends and the treatment of odd characters all
    // have to agree.
    QCOMPARE(actual.out, expected.out);
    QCOMPARE(actual.exitCode, expected.exitCode);
    QVERIFY(expected.exitCode <= 1);
}

void TestUnzipTool::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // False marks rows that check the shipped lister alone. Info-ZIP's unzip accepts some of those
    // calls, such as "-l maps.pk3", so its status would prove nothing there.
    QTest::addColumn<bool>("compareWithUnzip");

    QTest::newRow("missing archive") << QStringList{"-Z", "-1", "nothing.pk3"} << true;
    QTest::newRow("not a zip") << QStringList{"-Z", "-1", "garbage.pk3"} << true;
    QTest::newRow("empty file") << QStringList{"-Z", "-1", "zero.pk3"} << true;
    QTest::newRow("truncated") << QStringList{"-Z", "-1", "truncated.pk3"} << true;
    QTest::newRow("damaged directory") << QStringList{"-Z", "-1", "broken-directory.pk3"} << true;
    QTest::newRow("a folder") << QStringList{"-Z", "-1", "."} << false;
    QTest::newRow("no arguments") << QStringList() << false;
    QTest::newRow("no archive") << QStringList{"-Z", "-1"} << false;
    QTest::newRow("other mode") << QStringList{"-l", "maps.pk3"} << false;
    QTest::newRow("other listing") << QStringList{"-Z", "-2", "maps.pk3"} << false;
    QTest::newRow("extra argument") << QStringList{"-Z", "-1", "maps.pk3", "maps/dm/a.bsp"} << false;
}

void TestUnzipTool::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, compareWithUnzip);

    const Run actual = runTool(kFallbackUnzip, arguments, m_folder.path());
    // Statuses 0 and 1 are left to listings that succeed, 1 being unzip's code for a warning.
    QVERIFY2(actual.exitCode > 1, "exit status");
    QVERIFY(actual.out.isEmpty());
    QVERIFY(!actual.err.isEmpty());
    // Both tools must refuse, but their exact statuses and messages may differ.
    if (compareWithUnzip)
        QVERIFY(runTool(kSystemUnzip, arguments, m_folder.path()).exitCode > 1);
}

QTEST_GUILESS_MAIN(TestUnzipTool)
#include "tst_unziptool.moc"
