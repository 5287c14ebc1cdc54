/*
 * Checks the configuration file that a server run keeps in the main/ folder of its game folder.
 * RunConfigFile::claim() takes a game folder and a port and returns an object that owns the file,
 * or null with an error text; write() replaces the contents, and destroying the object removes the
 * file. A claim also clears files that ended runs left behind, which the tests read from
 * removedLeftovers(). Locks decide which files are still in use, so some tests have a second
 * process hold one, and the last test lets several threads claim and release at the same time.
 */
#include "document/configfile.h"
#include "document/runconfigfile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace yrl;

namespace {

// A file that cannot be opened gives an empty array, just like an empty file, so a comparison with
// expected text fails in both cases.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates an existing file. The QFile is closed when the function returns, so the bytes are on
// their way to the file before the caller goes on.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A game folder with its main/ folder, and a place outside it.
struct Folder {
    // The members are initialised in the order they are declared, and each path is built from the
    // ones above it, so `dir` has to stay first.
    QTemporaryDir dir;
    QString game = dir.path() + "/game";
    QString main = game + "/main";
    QString outside = dir.path() + "/outside.txt";

    Folder() { QDir(dir.path()).mkpath("game/main"); }
    QStringList entries() const
    {
        // QDir::System is needed to list links whose target does not exist, and QDir::Hidden to
        // list dot files; without them a stray entry in main/ could go unnoticed.
        return QDir(main).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// Another process that holds the lock of `path` (flock(1) from util-linux) until it is ended.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        // flock runs the command only after it has got the lock, so the word "locked" in the
        // output proves that the lock is held.
        m_process.start(QStringLiteral("flock"),
                        {path, QStringLiteral("-c"), QStringLiteral("echo locked; exec sleep 600")});
    }
    ~LockHolder()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Waits until the lock is held.
    bool holds()
    {
        // The time limits turn a flock that does not start or does not get the lock into a false
        // instead of a hang. readAll() consumes the word, so call this once per holder.
        return m_process.waitForStarted(10000) && m_process.waitForReadyRead(30000)
               && m_process.readAll().startsWith("locked");
    }

private:
    QProcess m_process;
};

} // namespace

class TestRunConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, including the tests that need no second
        // process.
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            QSKIP("flock (util-linux) is needed to hold a lock from another process");
    }

    // The run's own file: named after the port, the owner's only whatever the umask, and gone with the run.
    void fileOfTheRun()
    {
        Folder folder;
        // With a umask of 0 nothing narrows the mode from outside, so the 0600 checked below must
        // come from claim() itself. The mask belongs to the whole process and is put back before
        // the first check that could leave the function.
        const mode_t oldMask = ::umask(0);
        QString error;
        std::unique_ptr<RunConfigFile> file = RunConfigFile::claim(folder.game, 12203, &error);
        ::umask(oldMask);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->path(), folder.main + "/yrlmoh-12203.cfg");
        QVERIFY(file->write(QStringLiteral("set sv_hostname \"Caf\u00e9\"\n"), &error));
        QCOMPARE(fileBytes(file->path()), QByteArray("set sv_hostname \"Caf\xe9\"\n"));
        // A second write replaces the text rather than adding to it.
        QVERIFY(file->write(QStringLiteral("set a 1\n"), &error));
        QCOMPARE(fileBytes(file->path()), QByteArray("set a 1\n"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file->path()).constData(), &st), 0);
        // The mask 07777 cuts off the file type but keeps the set-id and sticky bits, so those
        // must be clear too.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
        QCOMPARE(folder.entries(), QStringList{"yrlmoh-12203.cfg"});
        // Destroying the object is what ends the claim; there is no separate call for it.
        file.reset();
        QCOMPARE(folder.entries(), QStringList{});
    }

    void noMainFolder()
    {
        // A bare temporary folder, because Folder would create the main/ that has to be absent
        // here.
        QTemporaryDir dir;
        QString error;
        QVERIFY(!RunConfigFile::claim(dir.path(), 12203, &error));
        // Only the start of the message is compared, up to the colon after the path; the reason
        // that follows is left open.
        QVERIFY2(error.startsWith("The server configuration file could not be saved. (" + dir.path()
                                  + "/main/yrlmoh-12203.cfg: "),
                 qPrintable(error));
        // The failed claim must not have created main/ or anything else.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }

    // Two runs in one folder: a port each is fine, the same port is refused before anything is written,
    // and the port is free again once the first run has let go.
    void onePortOneRun()
    {
        Folder folder;
        QString error;
        std::unique_ptr<RunConfigFile> first = RunConfigFile::claim(folder.game, 12203, &error);
        QVERIFY2(first, qPrintable(error));
        QVERIFY(first->write(QStringLiteral("set rconPassword \"first\"\n")));
        std::unique_ptr<RunConfigFile> other = RunConfigFile::claim(folder.game, 12204, &error);
        QVERIFY2(other, qPrintable(error));
        QVERIFY(other->write(QStringLiteral("set rconPassword \"other\"\n")));

        // Both claims come from the same process. POSIX record locks alone would not refuse the
        // second one, since they belong to the process and do not conflict within it.
        QVERIFY(!RunConfigFile::claim(folder.game, 12203, &error));
        QVERIFY2(error.contains("Another run in this game folder uses port 12203"), qPrintable(error));
        // The refused claim must not have truncated the file on its way to finding it taken.
        QCOMPARE(fileBytes(folder.main + "/yrlmoh-12203.cfg"), QByteArray("set rconPassword \"first\"\n"));
        QCOMPARE(fileBytes(folder.main + "/yrlmoh-12204.cfg"), QByteArray("set rconPassword \"other\"\n"));

        first.reset();
        QCOMPARE(folder.entries(), QStringList{"yrlmoh-12204.cfg"});
        std::unique_ptr<RunConfigFile> again = RunConfigFile::claim(folder.game, 12203, &error);
        QVERIFY2(again, qPrintable(error));
        // The first run removed its own file when it ended, so there is nothing left to clear, and
        // the file of port 12204 is in use and does not count as a leftover.
        QVERIFY(again->removedLeftovers().isEmpty());
    }

    // The file's lock is held by another process (a run of another program instance): refused.
    void portHeldByAnotherProcess()
    {
        Folder folder;
        const QString path = folder.main + "/yrlmoh-12203.cfg";
        // The file gets its text before the lock is taken, so the check at the end can show that
        // the refused claim left it alone.
        QVERIFY(writeFile(path, "set rconPassword \"theirs\"\n"));
        LockHolder holder(path);
        QVERIFY(holder.holds());
        QString error;
        QVERIFY(!RunConfigFile::claim(folder.game, 12203, &error));
        QVERIFY2(error.contains("port 12203"), qPrintable(error));
        QCOMPARE(fileBytes(path), QByteArray("set rconPassword \"theirs\"\n"));
    }

    // What a start finds in main/: only files of ours whose lock nobody holds are removed.
    void leftovers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, locked, link, folder
        QTest::addColumn<bool>("removed");
        QTest::newRow("a killed run's file") << "yrlmoh-27960.cfg"
                                             << "file" << true;
        // Together with the rows for port 0, 65536 and the leading zero this fixes which names
        // count: a port from 1 to 65535, written the way claim() writes it.
        QTest::newRow("the highest port") << "yrlmoh-65535.cfg"
                                          << "file" << true;
        QTest::newRow("the file of earlier versions") << "yrlmoh.cfg"
                                                      << "file" << true;
        // Same name as in the first row; only the lock makes the difference between removing the
        // file and keeping it.
        QTest::newRow("a live run's file") << "yrlmoh-27960.cfg"
                                           << "locked" << false;
        QTest::newRow("a link to a file elsewhere") << "yrlmoh-27960.cfg"
                                                    << "link" << false;
        QTest::newRow("a folder") << "yrlmoh-27960.cfg"
                                  << "folder" << false;
        QTest::newRow("port 0") << "yrlmoh-0.cfg"
                                << "file" << false;
        // Read as a number this is 12203, the very port claimed in the test, yet the name is not
        // the one a run gives its file, so it stays.
        QTest::newRow("leading zero") << "yrlmoh-012203.cfg"
                                      << "file" << false;
        QTest::newRow("no such port") << "yrlmoh-65536.cfg"
                                      << "file" << false;
        QTest::newRow("not a number") << "yrlmoh-main.cfg"
                                      << "file" << false;
        QTest::newRow("a copy") << "yrlmoh-27960.cfg.bak"
                                << "file" << false;
        QTest::newRow("the game's own") << "server.cfg"
                                        << "file" << false;
    }

    void leftovers()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        Folder folder;
        const QString path = folder.main + u'/' + name;
        QVERIFY(writeFile(folder.outside, "precious\n"));
        // Declared outside the branches so that the lock outlives them and is still held during
        // the claim and the checks.
        std::unique_ptr<LockHolder> holder;
        if (kind == "link") {
            QVERIFY(QFile::link(folder.outside, path));
        } else if (kind == "folder") {
            QVERIFY(QDir(folder.main).mkdir(name));
        } else {
            QVERIFY(writeFile(path, "set rconPassword \"secret\"\n"));
            if (kind == "locked") {
                holder = std::make_unique<LockHolder>(path);
                QVERIFY(holder->holds());
            }
        }

        // The start of a run on another port.
        QString error;
        // None of the names in the rows is the file of port 12203, so the claim meets them only as
        // possible leftovers.
        std::unique_ptr<RunConfigFile> file = RunConfigFile::claim(folder.game, 12203, &error);
        QVERIFY2(file, qPrintable(error));
        QCOMPARE(file->removedLeftovers(), removed ? QStringList{name} : QStringList{});
        // QFileInfo::exists() follows links and would be false for a link whose target is gone;
        // isSymLink() looks at the link itself.
        QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
        // A clean-up that followed the link would have changed or removed this file outside the
        // game folder.
        QCOMPARE(fileBytes(folder.outside), QByteArray("precious\n"));
        file.reset();
        // The run's own file is gone as well by now, so main/ holds either the kept entry or
        // nothing.
        QCOMPARE(folder.entries(), removed ? QStringList{} : QStringList{name});
    }

    // Something planted where the run's own file goes is neither followed nor replaced.
    void plantedInThePlaceOfTheFile_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("a link to a file") << true;
        // Opening such a link for writing with creation allowed would make the file it points to,
        // so this row needs a check of its own.
        QTest::newRow("a link to nothing yet") << false;
    }

    void plantedInThePlaceOfTheFile()
    {
        QFETCH(bool, targetExists);
        Folder folder;
        if (targetExists)
            QVERIFY(writeFile(folder.outside, "precious\n"));
        const QString path = folder.main + "/yrlmoh-12203.cfg";
        QVERIFY(QFile::link(folder.outside, path));
        QString error;
        QVERIFY(!RunConfigFile::claim(folder.game, 12203, &error));
        QVERIFY2(error.contains("main/yrlmoh-12203.cfg in the game folder is a symbolic link"), qPrintable(error));
        QVERIFY(QFileInfo(path).isSymLink());
        // For the link to nothing this means that the target has still not been created.
        QCOMPARE(QFileInfo::exists(folder.outside), targetExists);
        if (targetExists)
            QCOMPARE(fileBytes(folder.outside), QByteArray("precious\n"));
    }

    // Runs starting and ending all at once in one folder, each start clearing leftovers: every claim
    // that succeeds holds the file its path names, never one a clean-up has just taken away.
    void startsAtOnceNeverLoseTheirFile()
    {
        Folder folder;
        // The threads only count; the checks follow in the test's own thread, because a failing
        // QCOMPARE merely returns from the function it stands in.
        std::atomic<int> lost{0};
        std::atomic<int> refused{0};
        std::vector<std::thread> runs;
        for (int run = 0; run < 4; ++run) {
            // The port is copied because `run` changes with the loop; the rest is shared by
            // reference and lives until after the joins. The ports 20000 to 20003 are all
            // different, so no claim has a reason to be refused.
            runs.emplace_back([&folder, &lost, &refused, port = 20000 + run] {
                // Each round ends with the destruction of `file`, so the four threads make 600
                // claims and releases in all, mixed with each other's clean-ups.
                for (int i = 0; i < 150; ++i) {
                    std::unique_ptr<RunConfigFile> file = RunConfigFile::claim(folder.game, port);
                    if (!file) {
                        ++refused;
                        continue;
                    }
                    const QByteArray text = "set net_port " + QByteArray::number(port) + '\n';
                    file->write(QString::fromLatin1(text));
                    // Read back through the path, not through the object. If a clean-up deleted
                    // the file between its creation and its locking, the write would go to a file
                    // without a name and the path would show nothing, which counts as lost.
                    if (fileBytes(file->path()) != text)
                        ++lost;
                }
            });
        }
        // All threads must be joined before the counters are compared: a failing comparison
        // returns, and destroying a thread that is still joinable ends the program.
        for (std::thread &run : runs)
            run.join();
        QCOMPARE(lost.load(), 0);
        QCOMPARE(refused.load(), 0);
        QCOMPARE(folder.entries(), QStringList{});
    }
};

// Runs the tests with a QCoreApplication, without a display. The .moc file is included below
// because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestRunConfigFile)
#include "tst_runconfigfile.moc"
