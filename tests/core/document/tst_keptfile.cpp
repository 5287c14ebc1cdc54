#include "document/keptfile.h"
#include "document/settingsdocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace yrl;

namespace {

// Owners that exist on no test machine's desktop; root may give files to any number.
constexpr uid_t kOtherUser = 4711;
constexpr gid_t kServiceGroup = 4712;
constexpr uid_t kNobody = 65534;

struct stat statOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool make(const QString &path, const QByteArray &bytes, uid_t uid, gid_t gid, mode_t mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), uid, gid) == 0 && ::chmod(native.constData(), mode) == 0;
}

// Runs `body` in a child process as the unprivileged user `uid`; its exit status is the answer.
int asUser(uid_t uid, gid_t gid, const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

} // namespace

class TestKeptFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keepsOwnerGroupAndGroupBits_data();
    void keepsOwnerGroupAndGroupBits();
    void newFileInTheServicesFolder();
    void refusesWhatItCannotKeep_data();
    void refusesWhatItCannotKeep();
    void leftoversOfKilledWritersGo();
    void followsALinkToItsFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKeptFile::init()
{
    if (::geteuid() != 0)
        QSKIP("giving files to other users needs root");
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestKeptFile::keepsOwnerGroupAndGroupBits_data()
{
    QTest::addColumn<uint>("oldMode"); // 0: no old file
    QTest::addColumn<uint>("uid");
    QTest::addColumn<uint>("gid");
    QTest::addColumn<uint>("newMode");
    const uint me = ::geteuid();
    const uint myGroup = ::getegid();
    QTest::newRow("new file: the creator's alone") << 0u << me << myGroup << 0600u;
    // A service's document as the administrator made it: root writing it (a ban, an edit) keeps it
    // readable to the service's group.
    QTest::newRow("service document 0640 kept") << 0640u << 0u << uint(kServiceGroup) << 0640u;
    QTest::newRow("another user's file stays theirs") << 0600u << uint(kOtherUser) << uint(kServiceGroup) << 0600u;
    QTest::newRow("group bits kept") << 0660u << uint(kOtherUser) << uint(kServiceGroup) << 0660u;
    QTest::newRow("others lose their bits") << 0644u << me << myGroup << 0640u;
    QTest::newRow("set-id bits are dropped") << 06664u << me << myGroup << 0660u;
}

void TestKeptFile::keepsOwnerGroupAndGroupBits()
{
    QFETCH(uint, oldMode);
    QFETCH(uint, uid);
    QFETCH(uint, gid);
    QFETCH(uint, newMode);
    const QString path = m_dir->filePath(QStringLiteral("server.yrlmoh"));
    if (oldMode != 0)
        QVERIFY(make(path, "old", uid, gid, oldMode));

    // With no umask to narrow it, only the writer decides the mode.
    const mode_t oldMask = ::umask(0);
    QString error;
    const bool written = writeKeptFile({path, "new contents", QString()}, &error);
    ::umask(oldMask);
    QVERIFY2(written, qPrintable(error));
    const struct stat info = statOf(path);
    QCOMPARE(uint(info.st_uid), uid);
    QCOMPARE(uint(info.st_gid), gid);
    QCOMPARE(uint(info.st_mode & 07777), newMode);
    QCOMPARE(contentsOf(path), QByteArray("new contents"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("server.yrlmoh")});
}

void TestKeptFile::newFileInTheServicesFolder()
{
    // The services' folder as the package makes it: root's, readable to the services' group.
    const QString folder = m_dir->filePath(QStringLiteral("etc-yrlmoh"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chown(QFile::encodeName(folder).constData(), 0, kServiceGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0750) == 0);
    const QString path = folder + QStringLiteral("/second.yrlmoh");

    QString error;
    QVERIFY2(writeKeptFile({path, "doc", folder}, &error), qPrintable(error));
    const struct stat info = statOf(path);
    QCOMPARE(uint(info.st_uid), 0u);
    QCOMPARE(uint(info.st_gid), uint(kServiceGroup));
    QCOMPARE(uint(info.st_mode & 07777), 0640u);

    // Elsewhere a new file stays its creator's alone.
    const QString elsewhere = m_dir->filePath(QStringLiteral("mine.yrlmoh"));
    QVERIFY(writeKeptFile({elsewhere, "doc", folder}));
    QCOMPARE(uint(statOf(elsewhere).st_mode & 07777), 0600u);
    QCOMPARE(uint(statOf(elsewhere).st_gid), uint(::getegid()));
}

void TestKeptFile::refusesWhatItCannotKeep_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<uint>("gid");
    QTest::addColumn<QString>("reason");
    // Writing by rename would hand another user's document to the writer.
    QTest::newRow("another user's document")
        << uint(kOtherUser) << uint(kServiceGroup) << QStringLiteral("belongs to the user");
    // Its own document, but in a group it is not in: the group would be lost.
    QTest::newRow("a group the writer is not in")
        << uint(kNobody) << uint(kServiceGroup) << QStringLiteral("belongs to the group");
}

void TestKeptFile::refusesWhatItCannotKeep()
{
    QFETCH(uint, uid);
    QFETCH(uint, gid);
    QFETCH(QString, reason);
    // A folder everybody may write, so only the rule stops the writer.
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777) == 0);
    const QString path = m_dir->filePath(QStringLiteral("server.yrlmoh"));
    QVERIFY(make(path, "old", uid, gid, 0640));
    const QString errorPath = m_dir->filePath(QStringLiteral("error.txt"));

    const int status = asUser(kNobody, kNobody, [&] {
        QString error;
        if (writeKeptFile({path, "new", QString()}, &error))
            return 1;
        QFile out(errorPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(error.toUtf8());
        return 0;
    });
    QCOMPARE(status, 0);
    QVERIFY2(contentsOf(errorPath).contains(reason.toUtf8()), contentsOf(errorPath).constData());
    const struct stat info = statOf(path);
    QCOMPARE(contentsOf(path), QByteArray("old"));
    QCOMPARE(uint(info.st_uid), uid);
    QCOMPARE(uint(info.st_gid), gid);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("error.txt"), QStringLiteral("server.yrlmoh")}));
}

void TestKeptFile::leftoversOfKilledWritersGo()
{
    const QString path = m_dir->filePath(QStringLiteral("server.yrlmoh"));
    QVERIFY(make(path, "doc", ::geteuid(), ::getegid(), 0600));
    const auto at = [this](const char *name) { return m_dir->filePath(QString::fromLatin1(name)); };
    // A writer killed between its temporary and its rename.
    QVERIFY(make(at(".server.yrlmoh.tmp-AbC123"), "<key>setRconPass</key>", ::geteuid(), ::getegid(), 0600));
    // A writer that is still writing holds its lock.
    QVERIFY(make(at(".server.yrlmoh.tmp-live00"), "half", ::geteuid(), ::getegid(), 0600));
    const int live = ::open(QFile::encodeName(at(".server.yrlmoh.tmp-live00")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(live >= 0);
    QCOMPARE(::flock(live, LOCK_EX), 0);
    // Not ours: the administrator's backup, another user's file, a link, another document's temporary.
    QVERIFY(make(at("server.yrlmoh.backup"), "doc", ::geteuid(), ::getegid(), 0600));
    QVERIFY(make(at(".server.yrlmoh.tmp-Other1"), "doc", kOtherUser, kServiceGroup, 0600));
    QVERIFY(QFile::link(path, at(".server.yrlmoh.tmp-link00")));
    QVERIFY(make(at(".other.yrlmoh.tmp-AbC123"), "doc", ::geteuid(), ::getegid(), 0600));

    // A temporary made a moment ago may be a writer's that has not locked it yet; these are older.
    for (const QString &name : QDir(m_dir->path()).entryList({".*.tmp-*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        const struct timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(m_dir->filePath(name)).constData(), old, AT_SYMLINK_NOFOLLOW);
    }
    QVERIFY(make(at(".server.yrlmoh.tmp-young0"), "just made", ::geteuid(), ::getegid(), 0600));
    QCOMPARE(removeLeftoverTemporaries(path), 1);
    QVERIFY(QFile::exists(at(".server.yrlmoh.tmp-young0")));
    QVERIFY(QFile::remove(at(".server.yrlmoh.tmp-young0")));
    ::close(live);
    QStringList left = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.sort();
    QCOMPARE(left, (QStringList{".other.yrlmoh.tmp-AbC123", ".server.yrlmoh.tmp-Other1", ".server.yrlmoh.tmp-link00",
                                ".server.yrlmoh.tmp-live00", "server.yrlmoh", "server.yrlmoh.backup"}));

    // Saving the document clears what is free by then, and leaves no temporary of its own.
    QVERIFY(writeSettingsDocument(path, ServerSettings::defaults()));
    QVERIFY(!QFile::exists(at(".server.yrlmoh.tmp-live00")));
    QVERIFY(QFile::exists(at(".server.yrlmoh.tmp-Other1")));
}

void TestKeptFile::followsALinkToItsFile()
{
    const QString real = m_dir->filePath(QStringLiteral("real.yrlmoh"));
    const QString link = m_dir->filePath(QStringLiteral("link.yrlmoh"));
    QVERIFY(make(real, "old", kOtherUser, kServiceGroup, 0640));
    QVERIFY(QFile::link(real, link));
    QVERIFY(writeKeptFile({link, "new", QString()}));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentsOf(real), QByteArray("new"));
    QCOMPARE(uint(statOf(real).st_uid), uint(kOtherUser));
}

QTEST_GUILESS_MAIN(TestKeptFile)
#include "tst_keptfile.moc"
