/*
 * Checks how yrl::GameFolder judges and repairs the mode of the one executable a game folder
 * should hold. Data rows pick a Layout and a mode, makeLayout() builds them in a fresh temporary
 * folder, and the test compares GameFolder's answers with that mode or with a direct stat(). The
 * tables hold to one rule: a file with exactly 0755 is Ready, one with more, fewer or set-id bits
 * is NotExecutable, and anything but a file is ExecutableMissing.
 */
#include "maps/gamefolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using yrl::GameFolder;
using State = GameFolder::State;

Q_DECLARE_METATYPE(GameFolder::State)

namespace {

// What lies at <folder>/vozar_lnxded in a fixture.
enum class Layout {
    NoFolder,
    NoExecutable,
    File,
    LinkToFile,
    DanglingLink,
    Folder,
    NoFolderText
};

// The kernel refuses every mode change on its sysctl files, for root too: a repair that cannot work.
const char *kUnchangeableFile = "/proc/sys/kernel/ostype";

// Follows links, and answers 0 when stat() fails, so an absent file cannot be told from one with
// mode 0.
unsigned modeOf(const QString &path)
{
    struct stat info = {};
    // The mask drops the file type and keeps the set-id, sticky and rwx bits: a plain file's
    // st_mode 0100755 gives 0755.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

bool writeExecutable(const QString &path, unsigned mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 0\n") < 0)
        return false;
    file.close();
    // chmod() sets the mode exactly, where a mode given at creation would be cut by the umask. It
    // comes after close() because a late write may clear set-id bits such as that of 04755.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Builds the layout in dir and answers the folder text to check.
QString makeLayout(const QTemporaryDir &dir, Layout layout, unsigned mode)
{
    const QString game = dir.path() + QStringLiteral("/game");
    const QString executable = game + QStringLiteral("/vozar_lnxded");
    const QString elsewhere = dir.path() + QStringLiteral("/install/vozar_lnxded");
    if (layout == Layout::NoFolderText)
        return QString();
    if (layout != Layout::NoFolder && !QDir().mkpath(game))
        return QString();
    switch (layout) {
    case Layout::File:
        writeExecutable(executable, mode);
        break;
    case Layout::LinkToFile:
        QDir().mkpath(dir.path() + QStringLiteral("/install"));
        writeExecutable(elsewhere, mode);
        QFile::link(elsewhere, executable);
        break;
    case Layout::DanglingLink:
        // Nothing creates install/ in this layout, so the link's target does not exist.
        QFile::link(elsewhere, executable);
        break;
    case Layout::Folder:
        // A folder takes the executable's own path, so that a right mode alone cannot pass for
        // Ready.
        QDir().mkpath(executable);
        ::chmod(QFile::encodeName(executable).constData(), mode_t(mode));
        break;
    default:
        break;
    }
    return game;
}

} // namespace

// Qt Test calls each test slot once per row that the slot of the same name plus _data supplies.
// Every row builds its own QTemporaryDir, so no row sees what another changed.
class TestGameFolder : public QObject
{
    Q_OBJECT

private slots:
    void state_data();
    void state();
    void repairSetsOnlyThePermissionBits_data();
    void repairSetsOnlyThePermissionBits();
    void repairThatCannotWork_data();
    void repairThatCannotWork();
};

void TestGameFolder::state_data()
{
    // Layout travels as an int and is cast back in the test, so it needs no metatype of its own.
    QTest::addColumn<int>("layout");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<State>("state");

    QTest::newRow("0755") << int(Layout::File) << 0755u << false << State::Ready;
    QTest::newRow("0755, folder text with a trailing slash") << int(Layout::File) << 0755u << true << State::Ready;
    QTest::newRow("0775 grants more") << int(Layout::File) << 0775u << false << State::NotExecutable;
    QTest::newRow("0777 grants more") << int(Layout::File) << 0777u << false << State::NotExecutable;
    QTest::newRow("0700 grants less") << int(Layout::File) << 0700u << false << State::NotExecutable;
    QTest::newRow("0644 not executable") << int(Layout::File) << 0644u << false << State::NotExecutable;
    QTest::newRow("04755 set-user-id") << int(Layout::File) << 04755u << false << State::NotExecutable;
    QTest::newRow("link to 0755") << int(Layout::LinkToFile) << 0755u << false << State::Ready;
    QTest::newRow("link to 0775") << int(Layout::LinkToFile) << 0775u << false << State::NotExecutable;
    // Where ExecutableMissing is expected the mode is never compared, because no permission bits
    // are reported then.
    QTest::newRow("dangling link") << int(Layout::DanglingLink) << 0u << false << State::ExecutableMissing;
    QTest::newRow("folder without the executable")
        << int(Layout::NoExecutable) << 0u << false << State::ExecutableMissing;
    QTest::newRow("folder does not exist") << int(Layout::NoFolder) << 0u << false << State::ExecutableMissing;
    QTest::newRow("a folder named like the executable")
        << int(Layout::Folder) << 0755u << false << State::ExecutableMissing;
    QTest::newRow("no folder text") << int(Layout::NoFolderText) << 0u << false << State::ExecutableMissing;
}

void TestGameFolder::state()
{
    QFETCH(int, layout);
    QFETCH(unsigned, mode);
    QFETCH(bool, trailingSlash);
    QFETCH(State, state);
    QTemporaryDir dir;
    QString folder = makeLayout(dir, Layout(layout), mode);
    if (trailingSlash)
        folder += u'/';

    const GameFolder game(folder);
    // The name is appended without tidying the text: with a trailing slash the expected path holds
    // "game//vozar_lnxded".
    QCOMPARE(game.executablePath(), folder + QStringLiteral("/vozar_lnxded"));
    QCOMPARE(game.state(), state);
    QCOMPARE(game.permissionBits().has_value(), state != State::ExecutableMissing);
    if (game.permissionBits())
        QCOMPARE(*game.permissionBits(), mode);
}

void TestGameFolder::repairSetsOnlyThePermissionBits_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<unsigned>("mode");

    QTest::newRow("0775") << int(Layout::File) << 0775u;
    QTest::newRow("0777") << int(Layout::File) << 0777u;
    QTest::newRow("0644") << int(Layout::File) << 0644u;
    QTest::newRow("04755 loses its set-user-id bit") << int(Layout::File) << 04755u;
    QTest::newRow("link to 0700: the target is repaired") << int(Layout::LinkToFile) << 0700u;
}

void TestGameFolder::repairSetsOnlyThePermissionBits()
{
    QFETCH(int, layout);
    QFETCH(unsigned, mode);
    QTemporaryDir dir;
    const GameFolder game(makeLayout(dir, Layout(layout), mode));
    // canonicalFilePath() follows the link and is empty when nothing is there, so a failed fixture
    // stops the test here.
    const QString target = QFileInfo(game.executablePath()).canonicalFilePath();
    QVERIFY(!target.isEmpty());

    // A foreign owner and an old time show that nothing but the mode changes.
    const QByteArray native = QFile::encodeName(target);
    // Only root may give a file away; for other users the owner checks below compare their own
    // ids.
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        // setFileTime() needs an open file, and the block closes it again before the mode is set
        // for good.
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY(::chmod(native.constData(), mode_t(mode)) == 0); // chown may have cleared set-id bits
    struct stat before = {};
    QCOMPARE(::stat(native.constData(), &before), 0);
    QCOMPARE(game.state(), State::NotExecutable);

    QVERIFY(game.repairPermission());

    struct stat after = {};
    QCOMPARE(::stat(native.constData(), &after), 0);
    QCOMPARE(unsigned(after.st_mode & 07777), 0755u);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_size, before.st_size);
    // chmod() leaves the modification time alone, so a repair that rewrote or replaced the file
    // would show here.
    QCOMPARE(QFileInfo(target).lastModified(), old);
    QCOMPARE(game.state(), State::Ready);
    // The repair must work through the link and not put a file in its place.
    if (Layout(layout) == Layout::LinkToFile)
        QVERIFY(QFileInfo(game.executablePath()).isSymLink());
}

void TestGameFolder::repairThatCannotWork_data()
{
    QTest::addColumn<bool>("refusedByFileSystem");
    QTest::newRow("executable missing") << false;
    QTest::newRow("file system refuses the change") << true;
}

void TestGameFolder::repairThatCannotWork()
{
    QFETCH(bool, refusedByFileSystem);
    QTemporaryDir dir;
    const QString folder = makeLayout(dir, Layout::NoExecutable, 0);
    const GameFolder game(folder);
    if (refusedByFileSystem) {
        // An absent file gives 0 and skips the row too. Mode 0444 is also what makes the state
        // NotExecutable before and after.
        if (modeOf(kUnchangeableFile) != 0444)
            QSKIP("this system has no read-only sysctl file to point at");
        QVERIFY(QFile::link(kUnchangeableFile, game.executablePath()));
        QCOMPARE(game.state(), State::NotExecutable);
    }

    QVERIFY(!game.repairPermission());

    if (refusedByFileSystem) {
        QCOMPARE(modeOf(kUnchangeableFile), 0444u);
        QCOMPARE(game.state(), State::NotExecutable);
    } else {
        // A failed repair must not create the file it could not find.
        QVERIFY(!QFileInfo::exists(game.executablePath()));
    }
}

QTEST_GUILESS_MAIN(TestGameFolder)
#include "tst_gamefolder.moc"
