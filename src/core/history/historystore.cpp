/*
 * Keeps the player history in one SQLite file: polls and events are added per server, old polls
 * are folded into hourly rows, and ranges of each are read back. open() must succeed first: it
 * opens the connection, has examine() judge or set up the file, and for a writer replaces a
 * damaged one and carries over what can still be read. Writers take the write lock through
 * beginWriting(), while range reads go through rangeQuery(). All share one named Qt connection,
 * the cache of server ids and the text of the last problem, which even const methods set.
 */
#include "historystore.h"

#include "program/programfolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yrl {

namespace {

// Written into the file's header, so a file of another program at our path is never taken for ours.
constexpr int kApplicationId = 0x59524c48; // "YRLH"
// Stored as the file's user_version. examine() turns down a file with another number and has no
// conversion step, so a change to kSchema needs this raised and a way to bring old files along.
// The meta table is outside this number: applyRetention() adds it when it is first needed.
constexpr int kSchemaVersion = 1;
// SQLite's primary result codes for a file whose contents are not a sound database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Qt keeps connections by name for the whole process, and adding one under a name in use replaces
// the older. The counter gives each store a name of its own; it is atomic so that stores can be
// made in several threads.
std::atomic<int> connectionCounter{0};

// Run in this order inside examine()'s transaction. The column order matters elsewhere:
// carryOver() copies rows by position and repeats the column counts 2, 6, 9 and 4. The samples and
// events tables have no integer key of their own, so SQLite's hidden rowid numbers their rows;
// reading "as written" and writtenAfter() rest on it.
const char *const kSchema[] = {
    "CREATE TABLE servers(id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE)",
    "CREATE TABLE samples(server INTEGER NOT NULL, t INTEGER NOT NULL, humans INTEGER NOT NULL,"
    " bots INTEGER NOT NULL, map TEXT NOT NULL, complete INTEGER NOT NULL)",
    "CREATE INDEX samples_by_time ON samples(server, t)",
    // Sums rather than means, so folding more samples into an hour stays exact.
    "CREATE TABLE hourly(server INTEGER NOT NULL, hour INTEGER NOT NULL, samples INTEGER NOT NULL,"
    " humans_min INTEGER NOT NULL, humans_sum INTEGER NOT NULL, humans_max INTEGER NOT NULL,"
    " bots_min INTEGER NOT NULL, bots_sum INTEGER NOT NULL, bots_max INTEGER NOT NULL,"
    " PRIMARY KEY(server, hour))",
    "CREATE TABLE events(server INTEGER NOT NULL, t INTEGER NOT NULL, kind TEXT NOT NULL, detail TEXT NOT NULL)",
    "CREATE INDEX events_by_time ON events(server, t)",
};

// The rows of "SELECT t, humans, bots, map, complete ..." and of "SELECT t, kind, detail ...".
void readSamples(QSqlQuery &query, QList<PollSample> &into)
{
    // Columns are taken by position, so each SELECT must keep this order. Rows are appended to
    // what the list already holds, and a query that was never executed gives none.
    while (query.next())
        into.append(PollSample{query.value(0).toLongLong(),
                               query.value(1).toInt(),
                               query.value(2).toInt(),
                               query.value(3).toString(),
                               query.value(4).toInt() != 0,
                               {}});
}

void readEvents(QSqlQuery &query, QList<RunEvent> &into)
{
    while (query.next()) {
        RunEvent e;
        // A kind this version does not know (a newer program wrote it) is left out.
        if (!runEventFromName(query.value(1).toString(), e.kind))
            continue;
        // Set after the kind is known, so a skipped row leaves nothing behind in the list.
        e.timeMs = query.value(0).toLongLong();
        e.detail = query.value(2).toString();
        into.append(e);
    }
}

} // namespace

namespace {

// A connection that reads the file as it stands: read-only, without locks or the WAL's side files, and
// never changing it (not even by a checkpoint).
void readAsItStands(QSqlDatabase &db, const QString &path)
{
    // Building the name through QUrl escapes characters such as "?" and "#" in the path, which
    // would otherwise end the file name and begin the query part.
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("immutable=1"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    // Without the URI option SQLite would take the whole "file:" text for a plain file name, and
    // immutable=1 would have no effect.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
}

} // namespace

QString HistoryStore::defaultPath()
{
    return programStateFolder() + QStringLiteral("/history.sqlite");
}

// The key under which a document's history is stored. Links are resolved, so one document reached
// by two paths has one history. A file that does not exist has no canonical path; its absolute
// path is tidied instead, for example /srv/a/../b becomes /srv/b.
QString HistoryStore::documentKey(const QString &documentPath)
{
    const QFileInfo info(documentPath);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Touches no file: the path and the connection's name are only noted, and open() does the rest.
HistoryStore::HistoryStore(const QString &path)
    : m_path(path)
    , m_connection(QStringLiteral("yrlmoh-history-%1").arg(connectionCounter.fetch_add(1)))
{
}

HistoryStore::~HistoryStore()
{
    closeConnection();
}

// May be called when nothing is open. The cached ids belong to the file that was open and go with
// it. m_problem is left alone, so an error path can set its text first and close afterwards.
void HistoryStore::closeConnection()
{
    if (QSqlDatabase::contains(m_connection)) {
        {
            // The inner block ends this handle before removeDatabase(), which Qt wants called with
            // no handle to the connection left. The false keeps Qt from opening a closed
            // connection just to close it again.
            QSqlDatabase db = QSqlDatabase::database(m_connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_connection);
    }
    m_open = false;
    m_serverIds.clear();
}

// Returns false every time, so a caller can report and leave in one statement. An error that is
// not valid adds nothing to the text.
bool HistoryStore::fail(const QString &what, const QSqlError &error) const
{
    m_problem = error.isValid() ? QStringLiteral("%1: %2").arg(what, error.text()) : what;
    return false;
}

// With createMissing the caller is a writer: the file is created, set up, repaired or replaced as
// needed. Without it nothing is created or moved. On false no connection stays open and m_problem
// says why. On true m_problem can still hold text, namely the report of a damaged history that was
// moved aside, so it must not be read as a failure by itself. Calling it again closes and reopens.
bool HistoryStore::open(bool createMissing)
{
    closeConnection();
    m_problem.clear();
    m_notice.clear();
    m_movedAside.clear();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_problem = QStringLiteral("Qt's SQLite driver is not installed (Debian package libqt6sql6-sqlite)");
        return false;
    }
    const QFileInfo info(m_path);
    if (!info.exists()) {
        if (!createMissing) {
            m_problem = QStringLiteral("there is no history file %1").arg(m_path);
            return false;
        }
        const QString folder = info.absolutePath();
        if (!QDir(folder).exists()) {
            if (!QDir().mkpath(folder)) {
                m_problem = QStringLiteral("cannot create the folder %1").arg(folder);
                return false;
            }
            // Narrowed only when the folder was made here; one that was already there keeps its
            // permissions.
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Created by us with the final mode, so the history is never readable by others for a moment.
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // EEXIST means another program created the file after the check above. That is no error:
        // its file is opened like any existing one.
        if (fd < 0 && errno != EEXIST) {
            m_problem = QStringLiteral("cannot create %1: %2").arg(m_path, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        // The file is left with zero bytes, which SQLite takes for an empty database; examine()
        // then finds no tables and builds them.
        if (fd >= 0)
            ::close(fd);
    }
    if (!openFile())
        return false;
    QString why;
    Verdict verdict = examine(createMissing, why);
    if (verdict == Verdict::Unusable && !createMissing && !QFileInfo(info.absolutePath()).isWritable()) {
        // Reading a history in WAL mode needs its folder writable; one that is not is read as it stands.
        closeConnection();
        // If this second attempt cannot even open the file, why still holds the reason from the
        // first one, and the message at the end is built from it.
        verdict = openFile(true) ? examine(false, why) : Verdict::Unusable;
        if (verdict == Verdict::Ours && QFileInfo::exists(m_path + QStringLiteral("-wal")))
            m_notice = QStringLiteral("%1 is on a read-only file system: the newest samples, still in %1-wal, are "
                                      "not read")
                           .arg(m_path);
    }
    // A reader does not come in here: it gets the Damaged message below and the file stays where
    // it is.
    if (verdict == Verdict::Damaged && createMissing) {
        if (!moveAside(why))
            return false;
        // moveAside() leaves its report in m_problem even when it succeeds. It is saved because a
        // failing openFile() writes its own text there.
        const QString moved = m_problem;
        verdict = openFile() ? examine(true, why) : Verdict::Unusable;
        if (verdict != Verdict::Ours) {
            // The move is reported whatever happens next.
            m_problem =
                moved + QStringLiteral("; the new one cannot be started either: ") + (why.isEmpty() ? m_problem : why);
            closeConnection();
            return false;
        }
        // The rows can be copied only now, because examine() has just made the tables they go
        // into.
        m_problem = moved + carryOver(m_movedAside);
    }
    switch (verdict) {
    case Verdict::Ours:
        // Device and inode number together identify the file behind the path; fileReplaced()
        // compares against them later.
        if (struct stat st{}; ::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
        // Done after examine() has committed, since SQLite does not switch to WAL inside a
        // transaction. The WAL mode is kept in the file and so holds for later readers too, while
        // synchronous counts for this connection alone and is set at each open.
        if (createMissing) {
            // Readers never wait for the writer, and the writer never waits for them.
            QSqlQuery query(QSqlDatabase::database(m_connection, false));
            query.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            query.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        return true;
    // Met by readers only: for a writer, examine() fills an empty file with tables and answers
    // Ours.
    case Verdict::Empty:
        m_problem = QStringLiteral("there is no player history in %1 yet").arg(m_path);
        break;
    case Verdict::Damaged:
        m_problem = QStringLiteral("%1 cannot be read: %2").arg(m_path, why);
        break;
    case Verdict::Unusable:
        m_problem = QStringLiteral("%1 cannot be used: %2").arg(m_path, why);
        break;
    }
    closeConnection();
    return false;
}

// Expects no connection under this name, so open() and moveAside() close first. Success says
// little about the contents, because SQLite reads the file only when a statement needs it;
// examine() has to follow.
bool HistoryStore::openFile(bool immutable)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    if (immutable) {
        // A file nobody can change (a backup, a read-only file system): read without the locks and the
        // shared-memory file that a history in WAL mode otherwise needs beside it.
        readAsItStands(db, m_path);
    } else {
        db.setDatabaseName(m_path);
        // Another writer (a second program, a headless run) holds the lock for a moment at most.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        fail(QStringLiteral("cannot open %1").arg(m_path), db.lastError());
        closeConnection();
        return false;
    }
    // Already set although the file has not been examined. open() closes the connection again for
    // each verdict but Ours.
    m_open = true;
    return true;
}

// Judges the file in one transaction, which is committed for Ours and rolled back otherwise.
// Damaged lets a writer move the file away, and Unusable leaves it in place, so the choice between
// the two decides what happens to the user's data. why is filled for both of them, but not for
// Empty.
HistoryStore::Verdict HistoryStore::examine(bool forWriting, QString &why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // Only SQLite's own verdict on the file's contents makes it damaged; a lock held too long, a full
    // disk or a read error leaves a good history where it is.
    const auto failed = [&](const QSqlError &error) {
        why = error.text();
        // Where BEGIN itself failed there is no transaction to end; this statement then fails too,
        // and its result is not looked at.
        query.exec(QStringLiteral("ROLLBACK"));
        // SQLite may give an extended code, whose low byte is the primary one: 267 & 0xff is 11,
        // so a special case of corruption still counts as corrupt.
        const int code = error.nativeErrorCode().toInt() & 0xff;
        return code == kSqliteCorrupt || code == kSqliteNotADatabase ? Verdict::Damaged : Verdict::Unusable;
    };
    // Looked at and, for a new file, set up in one transaction that holds the write lock, so two
    // programs opening a new history at once never take each other's half-made file for a foreign one.
    if (!query.exec(forWriting ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        return failed(query.lastError());
    if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next())
        return failed(query.lastError());
    const int applicationId = query.value(0).toInt();
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema")) || !query.next())
        return failed(query.lastError());
    // Counts tables and indexes alike. Together with the application id it tells a new file from a
    // foreign one: a foreign database often has id 0 as well, but it has objects.
    const int objects = query.value(0).toInt();
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return failed(query.lastError());
    const int version = query.value(0).toInt();

    // Both must be zero. A database with id 0 and tables of its own falls through to the next
    // branch and is not written into.
    if (applicationId == 0 && objects == 0) {
        if (!forWriting) {
            query.exec(QStringLiteral("ROLLBACK"));
            return Verdict::Empty;
        }
        for (const char *statement : kSchema) {
            if (!query.exec(QString::fromLatin1(statement)))
                return failed(query.lastError());
        }
        if (!query.exec(QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId))
            || !query.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion)))
            return failed(query.lastError());
    } else if (applicationId != kApplicationId) {
        query.exec(QStringLiteral("ROLLBACK"));
        why = QStringLiteral("it is not a player history of this program");
        // Damaged, not Unusable, so that a writer moves the foreign file aside whole and starts
        // its own at the path.
        return Verdict::Damaged;
    } else if (version != kSchemaVersion) {
        query.exec(QStringLiteral("ROLLBACK"));
        why = QStringLiteral("it was written by a newer version of this program");
        // Unusable keeps the file where it is, unchanged, for the program that can read it.
        return Verdict::Unusable;
    } else {
        // The check reads through the file, so opening takes longer as the history grows.
        if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
            return failed(query.lastError());
        QString verdict = query.value(0).toString();
        // A damaged index is rebuilt from its table, in place; the rows themselves are what counts.
        if (verdict != QLatin1String("ok") && forWriting && query.exec(QStringLiteral("REINDEX"))
            && query.exec(QStringLiteral("PRAGMA quick_check")) && query.next()) {
            const QString before = verdict;
            // If the second check still finds something, the rollback below undoes the REINDEX as
            // well, and the file is set aside as it was found.
            verdict = query.value(0).toString();
            if (verdict == QLatin1String("ok"))
                m_notice = QStringLiteral("%1 had a damaged index (%2); it was rebuilt").arg(m_path, before);
        }
        if (verdict != QLatin1String("ok")) {
            query.exec(QStringLiteral("ROLLBACK"));
            // SQLite's first finding is enough to say what is wrong; the rest can run to many lines.
            QStringList findings = verdict.split(u'\n', Qt::SkipEmptyParts);
            // SQLite may put a heading such as "*** in database main ***" before its findings.
            // With headings gone the first line left is a finding; if none is left, the whole text
            // is used.
            findings.removeIf([](const QString &line) { return line.startsWith(QLatin1String("***")); });
            why = QStringLiteral("it is damaged (%1)").arg(findings.value(0, verdict));
            return Verdict::Damaged;
        }
    }
    // Needed even when nothing was written: it ends the transaction and gives back the write lock
    // that a writer took at BEGIN.
    if (!query.exec(QStringLiteral("COMMIT")))
        return failed(query.lastError());
    return Verdict::Ours;
}

// Tells a long-running writer that the path no longer leads to the file it has open. After a
// rename or a delete the connection goes on using the old file, and what it adds would not be
// found at the path.
bool HistoryStore::fileReplaced() const
{
    struct stat st {};
    // One return serves two cases: a store that is not open gives false, and an open one whose
    // path cannot be looked up gives true, since the file is gone from there.
    if (!m_open || ::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return m_open;
    return st.st_dev != m_device || st.st_ino != m_inode;
}

// Needs the new file open with its tables made. Server ids are copied unchanged, so the samples,
// hours and events copied with them still point to the right server. The meta table is not copied,
// so retention takes its starting time from the newest row carried over. Returns the words to add
// to the report, or nothing.
QString HistoryStore::carryOver(const QString &damaged)
{
    // Read as it stands (the copy kept for the administrator is never changed, not even by a checkpoint),
    // row by row: a table is read up to its first damaged page.
    const QString from = m_connection + QStringLiteral("-salvage");
    qsizetype samples = 0;
    qsizetype events = 0;
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), from);
        readAsItStands(old, damaged);
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        // All rows go in under one transaction; a commit for each row would make a long history
        // very slow to copy. The lock is asked for only once the old file has opened.
        if (old.open() && beginWriting(db)) {
            struct Table {
                const char *name;
                int columns;
                qsizetype *count;
            };
            // The null pointers mark tables whose rows are carried without being counted in the
            // report.
            const Table tables[] = {
                {"servers", 2, nullptr}, {"samples", 6, &samples}, {"hourly", 9, nullptr}, {"events", 4, &events}};
            for (const Table &table : tables) {
                QSqlQuery read(old);
                read.setForwardOnly(true);
                // A table that is missing or cannot be read is passed over, and the others are
                // still tried.
                if (!read.exec(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table.name))))
                    continue;
                QSqlQuery write(db);
                write.prepare(
                    QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2)")
                        .arg(QLatin1String(table.name), QStringList(table.columns, QStringLiteral("?")).join(u',')));
                // next() gives false at a read error just as at the end, so the rows read before
                // the error are kept.
                while (read.next()) {
                    for (int c = 0; c < table.columns; ++c)
                        write.addBindValue(read.value(c));
                    if (write.exec() && table.count)
                        ++*table.count;
                }
            }
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        }
        // The handles named old and db end with this block, so none to the salvage connection is
        // left when removeDatabase() is called.
        old.close();
    }
    QSqlDatabase::removeDatabase(from);
    m_serverIds.clear();
    if (samples == 0 && events == 0)
        return {};
    return QStringLiteral("; %1 samples and %2 events that could still be read were carried into the new one")
        .arg(samples)
        .arg(events);
}

// On success the path holds a new empty file, or is free for SQLite to create one, and m_problem
// holds the report. On failure the damaged file is still in its place. The connection is closed
// first, so SQLite is no longer using the file while it is renamed.
bool HistoryStore::moveAside(const QString &why)
{
    closeConnection();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".damaged-") + stamp;
    // Two moves within one second would get the same name: the second gets "-2" at its end, the
    // third "-3".
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(m_path, target)) {
        m_problem = QStringLiteral("%1 cannot be read (%2) and cannot be moved aside").arg(m_path, why);
        return false;
    }
    // A journal of the damaged file belongs to it, never to the new one.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        // SQLite finds these files by the database's name plus the suffix, so under the new name
        // they still belong to the moved copy.
        const QString journal = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(journal))
            QFile::rename(journal, target + QLatin1String(suffix));
    }
    m_movedAside = target;
    m_problem = QStringLiteral("%1 could not be read (%2); it was moved aside to %3 and a new history begun")
                    .arg(m_path, why, target);
    // Made here for the same reason as in open(): the file has its private mode from the start. A
    // failure is not reported at this point, as the caller goes on to open the path.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return true;
}

// On true a transaction is open and the caller must end it with COMMIT or ROLLBACK on every way
// out. On false there is none and m_problem is set. It waits up to the 5000 ms busy timeout for
// another writer.
bool HistoryStore::beginWriting(QSqlDatabase &db) const
{
    // The write lock is taken at the start: a transaction that reads first and writes later cannot wait
    // for another writer in between, and would fail at once.
    QSqlQuery begin(db);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(QStringLiteral("cannot write %1").arg(m_path), begin.lastError());
    return true;
}

// Gives -1 both for an unknown server and for a failure. With create it must run inside a write
// transaction, so no other program can add the same key between the SELECT and the INSERT. A miss
// is not cached, so a server added later by another program is found. An id cached in a
// transaction that is then rolled back must be cleared by the caller.
qint64 HistoryStore::serverId(const QString &server, bool create) const
{
    const auto cached = m_serverIds.constFind(server);
    if (cached != m_serverIds.constEnd())
        return *cached;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM servers WHERE key = ?"));
    query.addBindValue(server);
    if (query.exec() && query.next()) {
        const qint64 id = query.value(0).toLongLong();
        m_serverIds.insert(server, id);
        return id;
    }
    if (!create)
        return -1;
    query.prepare(QStringLiteral("INSERT INTO servers(key) VALUES (?)"));
    query.addBindValue(server);
    if (!query.exec()) {
        fail(QStringLiteral("cannot write %1").arg(m_path), query.lastError());
        return -1;
    }
    const qint64 id = query.lastInsertId().toLongLong();
    m_serverIds.insert(server, id);
    return id;
}

// Only the key in the servers table changes. Samples, hours and events refer to the id, so they
// follow without being touched.
bool HistoryStore::renameServer(const QString &from, const QString &to)
{
    if (!m_open) {
        m_problem = QStringLiteral("the history file is not open");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!beginWriting(db))
        return false;
    // An id cached earlier may be out of date if another program changed the table. With the cache
    // empty, the check below asks the database under the write lock.
    m_serverIds.clear();
    const auto giveUp = [&](const QString &why) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_problem = why;
        return false;
    };
    // Two histories are not merged. Renaming a server with a history to its own name ends here
    // too.
    if (serverId(to, false) >= 0)
        return giveUp(QStringLiteral("%1 already has a history").arg(to));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE servers SET key = ? WHERE key = ?"));
    query.addBindValue(to);
    query.addBindValue(from);
    if (!query.exec()) {
        fail(QStringLiteral("cannot write %1").arg(m_path), query.lastError());
        // fail() has already put the error into m_problem; passing the same text on leaves it as
        // it is and adds the rollback.
        return giveUp(m_problem);
    }
    // Keys are unique, so the UPDATE changes one row or none; none means that the old name is
    // unknown.
    if (query.numRowsAffected() != 1)
        return giveUp(QStringLiteral("%1 has no history").arg(from));
    if (QSqlQuery commit(db); !commit.exec(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("cannot write %1").arg(m_path), commit.lastError());
        return giveUp(m_problem);
    }
    m_serverIds.clear();
    return true;
}

// All or nothing: samples and events go in under one transaction, and one row that fails takes the
// whole batch back. Two empty lists still create the server's row.
bool HistoryStore::add(const QString &server, const QList<PollSample> &samples, const QList<RunEvent> &events)
{
    if (!m_open) {
        m_problem = QStringLiteral("the history file is not open");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!beginWriting(db))
        return false;
    const auto rollback = [&](const QSqlError &error) {
        fail(QStringLiteral("cannot write %1").arg(m_path), error);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_serverIds.clear(); // a server row made in this transaction is gone again
        return false;
    };
    const qint64 id = serverId(server, true);
    if (id < 0) {
        // serverId() has already set m_problem, so just the transaction and the cache are put
        // right here.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        m_serverIds.clear();
        return false;
    }
    QSqlQuery query(db);
    if (!samples.isEmpty()) {
        query.prepare(
            QStringLiteral("INSERT INTO samples(server, t, humans, bots, map, complete) VALUES (?, ?, ?, ?, ?, ?)"));
        // The statement is prepared once and run for each row; after exec() Qt starts counting the
        // bound positions from the first again.
        for (const PollSample &s : samples) {
            query.addBindValue(id);
            query.addBindValue(s.timeMs);
            query.addBindValue(s.humans);
            query.addBindValue(s.bots);
            // Qt binds a null QString as SQL NULL, which the NOT NULL column refuses; an empty
            // text is stored in its place.
            query.addBindValue(s.map.isNull() ? QStringLiteral("") : s.map);
            query.addBindValue(s.complete ? 1 : 0);
            if (!query.exec())
                return rollback(query.lastError());
        }
    }
    if (!events.isEmpty()) {
        query.prepare(QStringLiteral("INSERT INTO events(server, t, kind, detail) VALUES (?, ?, ?, ?)"));
        for (const RunEvent &e : events) {
            query.addBindValue(id);
            query.addBindValue(e.timeMs);
            // Kinds are stored by name, not by number, so a new order of the enum does not change
            // what old rows mean.
            query.addBindValue(runEventName(e.kind));
            query.addBindValue(e.detail.isNull() ? QStringLiteral("") : e.detail);
            if (!query.exec())
                return rollback(query.lastError());
        }
    }
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail; so it is rolled back like any other error.
    if (QSqlQuery commit(db); !commit.exec(QStringLiteral("COMMIT")))
        return rollback(commit.lastError());
    return true;
}

// Takes the wall clock, which can be set, together with the time since boot, which cannot, and an
// id telling which boot that time belongs to. A part that cannot be read keeps its default; with
// an empty boot id, applyRetention() does not rely on the time since boot.
ClockReading ClockReading::now()
{
    ClockReading reading;
    reading.wallMs = QDateTime::currentMSecsSinceEpoch();
    timespec boot{};
    // CLOCK_BOOTTIME goes on counting while the machine is suspended. As an example, 12 s and
    // 345,678,901 ns give 12,345 ms.
    if (::clock_gettime(CLOCK_BOOTTIME, &boot) == 0)
        reading.sinceBootMs = qint64(boot.tv_sec) * 1000 + boot.tv_nsec / 1'000'000;
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (id.open(QIODevice::ReadOnly))
        reading.bootId = id.readAll().trimmed();
    return reading;
}

// Takes the given moment as it is, without the checks of the other overload and without changing
// the stored clock.
bool HistoryStore::applyRetention(qint64 nowMs)
{
    return retain([nowMs](QSqlQuery &) -> std::optional<qint64> { return nowMs; });
}

// Retention deletes rows, so a wall clock wrongly set a year ahead would empty the history. The
// time used is therefore the history's own clock, kept in the meta table, which moves ahead no
// further than the time that can have passed. It is read and stored in the same transaction as the
// deletions, so the two cannot drift apart.
bool HistoryStore::applyRetention(const ClockReading &reading)
{
    return retain([&](QSqlQuery &query) -> std::optional<qint64> {
        // Three answers: nullopt when the statement failed, a null value when there is no such
        // row, and otherwise the value. Everything runs on retain()'s query, so the error text it
        // reports is that of the step that failed.
        const auto value = [&](const QString &sql, const QVariantList &binds = {}) -> std::optional<QVariant> {
            query.prepare(sql);
            for (const QVariant &v : binds)
                query.addBindValue(v);
            if (!query.exec())
                return std::nullopt;
            return query.next() ? query.value(0) : QVariant();
        };
        // Made when needed, so files without it stay usable under the same schema version. The
        // value column has no type, so it holds numbers and text alike.
        if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value)")))
            return std::nullopt;
        const std::optional<QVariant> clock = value(QStringLiteral("SELECT value FROM meta WHERE key = 'clock_ms'"));
        const std::optional<QVariant> boot = value(QStringLiteral("SELECT value FROM meta WHERE key = 'boot_id'"));
        const std::optional<QVariant> since =
            value(QStringLiteral("SELECT value FROM meta WHERE key = 'since_boot_ms'"));
        if (!clock || !boot || !since)
            return std::nullopt;
        qint64 trusted = reading.wallMs;
        if (clock->isNull()) {
            // A history from before this clock: what it holds is as far as time has been seen to go.
            const std::optional<QVariant> newest = value(QStringLiteral(
                "SELECT max(m) FROM (SELECT max(t) AS m FROM samples UNION ALL SELECT max(hour) FROM hourly"
                " UNION ALL SELECT max(t) FROM events)"));
            if (!newest)
                return std::nullopt;
            // An empty history has no newest row, and then the wall clock is taken. If the newest
            // row is stamped later than the wall clock, the smaller of the two, the wall clock, is
            // used.
            if (!newest->isNull())
                trusted = std::min(trusted, newest->toLongLong());
        } else {
            const qint64 last = clock->toLongLong();
            const bool sameBoot = !reading.bootId.isEmpty() && boot->toByteArray() == reading.bootId
                                  && reading.sinceBootMs >= since->toLongLong();
            // Within one boot the machine's own count of real time says how far time went; a clock that
            // jumps has no say. Behind, the history's clock catches up at twice the real pace. Across a
            // boot nothing proves the gap: a day at most.
            const qint64 step = sameBoot ? 2 * (reading.sinceBootMs - since->toLongLong()) : kUnprovenStepMs;
            // Say the last run was one hour ago within the same boot: the step is two hours. A
            // wall clock that is a month ahead moves the history's clock by two hours, and one
            // that is right moves it by one. A wall clock set back takes it back as well, which
            // makes the cuts earlier and deletes less.
            trusted = std::min(reading.wallMs, last + step);
        }
        const auto store = [&](const char *key, const QVariant &v) {
            query.prepare(QStringLiteral("INSERT INTO meta(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET "
                                         "value = excluded.value"));
            query.addBindValue(QString::fromLatin1(key));
            query.addBindValue(v);
            return query.exec();
        };
        // The three belong together: the next run measures its step from this time since boot and
        // adds it to this clock. If one cannot be stored, the whole run is given up.
        if (!store("clock_ms", trusted) || !store("boot_id", QString::fromLatin1(reading.bootId))
            || !store("since_boot_ms", reading.sinceBootMs))
            return std::nullopt;
        m_retentionNow = trusted;
        return trusted;
    });
}

// The shared work of both overloads. nowOf runs inside the write transaction and gives the moment
// to count from; nullopt from it means a failure, and nothing is folded or deleted.
bool HistoryStore::retain(const std::function<std::optional<qint64>(QSqlQuery &)> &nowOf)
{
    if (!m_open)
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!beginWriting(db))
        return false;
    QSqlQuery query(db);
    const std::optional<qint64> now = nowOf(query);
    const auto run = [&](const QString &sql, std::initializer_list<QVariant> values) {
        query.prepare(sql);
        for (const QVariant &v : values)
            query.addBindValue(v);
        return query.exec();
    };
    bool ok = now.has_value();
    if (ok) {
        // Example of the cut for samples: if the window ends at 10:25, the cut is 10:00. Samples
        // from 10:00 on stay until a later run, when the window ends at 11:00 or after.
        const qint64 nowMs = *now;
        // Whole hours only: an hour is folded at once, never half of it now and half later. Each
        // statement goes server by server ("server IN ...") so it walks the (server, time) index from
        // the start of each server's rows instead of scanning the whole table every hour.
        const qint64 sampleCut = (nowMs - kSampleKeepMs) / kHourMs * kHourMs;
        // Not rounded: an hourly row goes once the start of its hour is past the limit. Events are
        // kept for the same time.
        const qint64 yearCut = nowMs - kHourlyKeepMs;
        // Folding must come before deleting, and the chain stops at the first failure. Unanswered
        // polls are deleted without being counted in an hour. A sample stamped into an hour
        // already folded is merged: 3 samples with sum 12, minimum 2 and maximum 6, plus one of 8,
        // give 4 samples, sum 20, minimum 2, maximum 8 and so a mean of 5.
        ok =
            run(QStringLiteral(
                    "INSERT INTO hourly(server, hour, samples, humans_min, humans_sum, humans_max, bots_min, bots_sum, "
                    "bots_max)"
                    " SELECT server, (t / %1) * %1 AS h, count(*), min(humans), sum(humans), max(humans),"
                    " min(bots), sum(bots), max(bots) FROM samples WHERE server IN (SELECT id FROM servers) AND t < ?"
                    " AND complete = 1 GROUP BY server, h"
                    " ON CONFLICT(server, hour) DO UPDATE SET samples = samples + excluded.samples,"
                    " humans_min = min(humans_min, excluded.humans_min), humans_sum = humans_sum + excluded.humans_sum,"
                    " humans_max = max(humans_max, excluded.humans_max), bots_min = min(bots_min, excluded.bots_min),"
                    " bots_sum = bots_sum + excluded.bots_sum, bots_max = max(bots_max, excluded.bots_max)")
                    .arg(kHourMs),
                {sampleCut})
            && run(QStringLiteral("DELETE FROM samples WHERE server IN (SELECT id FROM servers) AND t < ?"),
                   {sampleCut})
            && run(QStringLiteral("DELETE FROM hourly WHERE server IN (SELECT id FROM servers) AND hour < ?"),
                   {yearCut})
            && run(QStringLiteral("DELETE FROM events WHERE server IN (SELECT id FROM servers) AND t < ?"), {yearCut});
    }
    if (!ok) {
        // The error is read before the rollback, which runs on a query of its own.
        fail(QStringLiteral("cannot write %1").arg(m_path), query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    if (QSqlQuery commit(db); !commit.exec(QStringLiteral("COMMIT"))) {
        fail(QStringLiteral("cannot write %1").arg(m_path), commit.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

// The statement must have three placeholders, in the order server, from, to; in the statements
// passed here, from is included and to is not. An unknown server, a closed store and a failed read
// all give a query without rows, so an empty result is no proof of success; a failed read sets
// m_problem.
QSqlQuery HistoryStore::rangeQuery(const QString &sql, const QString &server, qint64 fromMs, qint64 toMs) const
{
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    const qint64 id = m_open ? serverId(server, false) : -1;
    if (id < 0)
        return query; // never executed: it has no rows
    // Must be set before the query runs. Qt then does not keep the rows already passed in memory,
    // which counts for long spans.
    query.setForwardOnly(true);
    query.prepare(sql);
    query.addBindValue(id);
    query.addBindValue(fromMs);
    query.addBindValue(toMs);
    if (!query.exec()) {
        fail(QStringLiteral("cannot read %1").arg(m_path), query.lastError());
        query.clear();
    }
    return query;
}

// By rowid the polls come as they were written, by t as they were stamped. If the clock was set
// back, polls written as 10:00, 10:05, 9:10 come in that order with asWritten, and otherwise with
// 9:10 first. Unanswered polls are included.
QList<PollSample> HistoryStore::samples(const QString &server, qint64 fromMs, qint64 toMs, bool asWritten) const
{
    QList<PollSample> result;
    QSqlQuery query = rangeQuery(QStringLiteral("SELECT t, humans, bots, map, complete FROM samples"
                                                " WHERE server = ? AND t >= ? AND t < ? ORDER BY %1")
                                     .arg(asWritten ? QStringLiteral("rowid") : QStringLiteral("t")),
                                 server, fromMs, toMs);
    readSamples(query, result);
    return result;
}

// Thins samples out for a chart: each stretch keeps its first and last time and the highest
// counts, so a short peak is not lost. With fromMs 0 and stretches of 600,000 ms, samples at 0,
// 300,000 and 900,000 have the indexes 0, 0 and 1 and give two stretches.
QList<SampleStretch> HistoryStore::sampleStretches(const QString &server, qint64 fromMs, qint64 toMs, qint64 stretchMs,
                                                   qint64 gapMs) const
{
    QList<SampleStretch> result;
    // Keeps the division below from dividing by zero.
    stretchMs = std::max<qint64>(1, stretchMs);
    // Only the three numbers the chart needs, read straight from SQLite's values: this is the hot loop
    // of a long span's chart.
    QSqlQuery query = rangeQuery(QStringLiteral("SELECT t, humans, bots FROM samples"
                                                " WHERE server = ? AND t >= ? AND t < ? AND complete = 1 ORDER BY t"),
                                 server, fromMs, toMs);
    qint64 stretch = -1;
    while (query.next()) {
        const qint64 t = query.value(0).toLongLong();
        const int humans = query.value(1).toInt();
        const int bots = query.value(2).toInt();
        const qint64 index = (t - fromMs) / stretchMs;
        // A pause longer than gapMs starts a new stretch even within the same index, so a time
        // without samples is not covered by one stretch.
        if (result.isEmpty() || index != stretch || t - result.last().lastMs > gapMs) {
            result.append(SampleStretch{t, t, humans, bots});
            stretch = index;
        } else {
            SampleStretch &s = result.last();
            s.lastMs = t;
            s.humansMax = std::max(s.humansMax, humans);
            s.botsMax = std::max(s.botsMax, bots);
        }
    }
    return result;
}

// An hour that began before fromMs is left out even if part of it lies in the span; a caller who
// wants it rounds fromMs down to the hour first.
QList<HourlyFigure> HistoryStore::hourly(const QString &server, qint64 fromMs, qint64 toMs) const
{
    QList<HourlyFigure> result;
    QSqlQuery query = rangeQuery(QStringLiteral("SELECT hour, samples, humans_min, humans_sum, humans_max, bots_min,"
                                                " bots_sum, bots_max FROM hourly"
                                                " WHERE server = ? AND hour >= ? AND hour < ? ORDER BY hour"),
                                 server, fromMs, toMs);
    while (query.next()) {
        HourlyFigure h;
        h.hourMs = query.value(0).toLongLong();
        h.samples = query.value(1).toInt();
        // The table holds sums, and the means are worked out here. The 1 stands in for a count of
        // zero, so the division is defined.
        const double n = h.samples > 0 ? h.samples : 1;
        h.humansMin = query.value(2).toInt();
        h.humansMean = query.value(3).toDouble() / n;
        h.humansMax = query.value(4).toInt();
        h.botsMin = query.value(5).toInt();
        h.botsMean = query.value(6).toDouble() / n;
        h.botsMax = query.value(7).toInt();
        result.append(h);
    }
    return result;
}

// Without asWritten, events with the same stamp come in no promised order; with it, they come as
// they were added.
QList<RunEvent> HistoryStore::events(const QString &server, qint64 fromMs, qint64 toMs, bool asWritten) const
{
    QList<RunEvent> result;
    QSqlQuery query = rangeQuery(
        QStringLiteral("SELECT t, kind, detail FROM events WHERE server = ? AND t >= ? AND t < ? ORDER BY %1")
            .arg(asWritten ? QStringLiteral("rowid") : QStringLiteral("t")),
        server, fromMs, toMs);
    readEvents(query, result);
    return result;
}

// Lets several reads see one state of the file. A plain BEGIN takes no lock yet: the state is
// fixed by the first SELECT after it. False also comes back when a transaction is already open, so
// call endReading() only after a true.
bool HistoryStore::beginReading() const
{
    return m_open && QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("BEGIN"));
}

// Should follow soon after the reads, because an open read transaction keeps the WAL file from
// being started over and lets it grow.
void HistoryStore::endReading() const
{
    if (m_open)
        QSqlQuery(QSqlDatabase::database(m_connection, false)).exec(QStringLiteral("COMMIT"));
}

// The highest row numbers over all servers, for use with writtenAfter(). An empty table gives
// NULL, which reads as 0, below the first row number SQLite hands out.
HistoryStore::RowMark HistoryStore::rowMark() const
{
    RowMark mark;
    if (!m_open)
        return mark;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(QStringLiteral("SELECT (SELECT max(rowid) FROM samples), (SELECT max(rowid) FROM events)"))
        && query.next()) {
        mark.samples = query.value(0).toLongLong();
        mark.events = query.value(1).toLongLong();
    }
    return mark;
}

// Gives the server's rows added since the mark, in the order written, and moves the mark on. An
// unknown server gives true with no rows and the mark unchanged; a closed store gives false. Rows
// are appended, and after a failed read of the events the samples are already in their list, so
// the caller should not use the lists on false.
bool HistoryStore::writtenAfter(const QString &server, RowMark &mark, QList<PollSample> &samples,
                                QList<RunEvent> &events) const
{
    const qint64 id = m_open ? serverId(server, false) : -1;
    if (id < 0)
        return m_open;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // False here can mean that the caller already holds a transaction; the reads then run inside
    // it, and it is left open at the end.
    const bool snapshot = beginReading();
    // This is the upper limit of both reads. Rows added after it have higher numbers and come with
    // the next call, so none is skipped or given twice.
    const RowMark newest = rowMark();
    // Rows numbered below the mark again: the table was emptied (all of it folded into hours) and
    // numbering began anew.
    if (newest.samples < mark.samples)
        mark.samples = 0;
    if (newest.events < mark.events)
        mark.events = 0;
    bool ok = true;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The range of row numbers is what keeps this cheap: "+server" keeps SQLite from walking all of the
    // server's rows through the (server, time) index instead. Rows of other servers come in between.
    query.prepare(QStringLiteral("SELECT t, humans, bots, map, complete FROM samples"
                                 " WHERE rowid > ? AND rowid <= ? AND +server = ? ORDER BY rowid"));
    query.addBindValue(mark.samples);
    query.addBindValue(newest.samples);
    query.addBindValue(id);
    if (query.exec()) {
        readSamples(query, samples);
    } else {
        ok = fail(QStringLiteral("cannot read %1").arg(m_path), query.lastError());
    }
    query.prepare(QStringLiteral("SELECT t, kind, detail FROM events"
                                 " WHERE rowid > ? AND rowid <= ? AND +server = ? ORDER BY rowid"));
    query.addBindValue(mark.events);
    query.addBindValue(newest.events);
    query.addBindValue(id);
    if (ok && query.exec()) {
        readEvents(query, events);
    } else if (ok) {
        ok = fail(QStringLiteral("cannot read %1").arg(m_path), query.lastError());
    }
    if (snapshot)
        endReading();
    // Moved past other servers' rows too, so they are not walked again. After a failure it is not
    // moved on, and the next call reads the rows once more.
    if (ok)
        mark = newest;
    return ok;
}

// The latest stamp, which need not be the event written last if the clock was set back. Nothing
// comes back for a closed store, an unknown server, no such event or a failed read alike.
std::optional<qint64> HistoryStore::lastEventTime(const QString &server, RunEventKind kind) const
{
    const qint64 id = m_open ? serverId(server, false) : -1;
    if (id < 0)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT max(t) FROM events WHERE server = ? AND kind = ?"));
    query.addBindValue(id);
    query.addBindValue(runEventName(kind));
    // max() over no rows still gives one row, holding NULL, so next() alone does not show that
    // there was an event.
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Unanswered polls count as well. Samples that retention has folded into hours are no longer seen
// here, so a server not polled for long can have hourly figures and still give nothing.
std::optional<qint64> HistoryStore::newestSampleTime(const QString &server) const
{
    const qint64 id = m_open ? serverId(server, false) : -1;
    if (id < 0)
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT max(t) FROM samples WHERE server = ?"));
    query.addBindValue(id);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Lists each server that has a row of its own, even one whose samples and events have all expired,
// because retention does not delete from the servers table.
QStringList HistoryStore::servers() const
{
    QStringList result;
    if (!m_open)
        return result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (query.exec(QStringLiteral("SELECT key FROM servers ORDER BY key")))
        while (query.next())
            result.append(query.value(0).toString());
    return result;
}

} // namespace yrl
