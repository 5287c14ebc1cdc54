#pragma once

#include "history/runrecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

namespace yrl {

// The figures of one hour whose samples were folded together by the retention.
struct HourlyFigure {
    qint64 hourMs = 0; // start of the hour, milliseconds since the epoch (UTC)
    int samples = 0;   // complete samples folded into it
    int humansMin = 0;
    double humansMean = 0;
    int humansMax = 0;
    int botsMin = 0;
    double botsMean = 0;
    int botsMax = 0;
};

// Consecutive complete samples within one stretch of time, as the chart draws them: the first and last
// sample's time and the busiest moment.
struct SampleStretch {
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    int humansMax = 0;
    int botsMax = 0;
};

// What the machine says the time is, with its own count of the real time that passed: the time since
// boot goes on in suspend and never jumps when the clock is set.
struct ClockReading {
    qint64 wallMs = 0;
    QByteArray bootId; // this boot of the machine
    qint64 sinceBootMs = 0;
    static ClockReading now();
};

// The player history of every server in one SQLite file, through Qt SQL. Each server is known by a
// key: a settings document's path, or host:port for a server administered remotely.
//
// One store is one database connection, which Qt lets only the thread that opened it use. Several
// stores (the window's writer and reader, a headless run under systemd) may use the file at once.
class HistoryStore
{
public:
    static constexpr qint64 kHourMs = 3600 * 1000;
    static constexpr qint64 kDayMs = 24 * kHourMs;
    // Every sample is kept this long; after that only its hour's figures, for a year.
    static constexpr qint64 kSampleKeepMs = 14 * kDayMs;
    static constexpr qint64 kHourlyKeepMs = 365 * kDayMs;

    // $XDG_STATE_HOME/yrlmoh/history.sqlite, or ~/.local/state/yrlmoh/history.sqlite.
    static QString defaultPath();
    // The key of a local server's history: the document's absolute, symlink-free path.
    static QString documentKey(const QString &documentPath);

    explicit HistoryStore(const QString &path);
    ~HistoryStore();
    HistoryStore(const HistoryStore &) = delete;
    HistoryStore &operator=(const HistoryStore &) = delete;

    // Opens the file, creating it (mode 0600, its folder 0700) unless `createMissing` is false. A file
    // that is damaged or not ours is moved aside and a new one started; movedAsideTo() then names it.
    // False when the history cannot be used; problem() says why.
    bool open(bool createMissing = true);
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    QString problem() const { return m_problem; }
    QString movedAsideTo() const { return m_movedAside; }
    // Something the reader should know about a history that opened (read as it stands on a read-only
    // file system); empty otherwise.
    QString notice() const { return m_notice; }
    // Whether the file at path() is no longer the one this store opened (another program moved it aside
    // or removed it): what is written then is lost from view. Open again to go on in the new one.
    bool fileReplaced() const;

    // Writes in one transaction. False (with problem()) when the file cannot be written.
    bool add(const QString &server, const QList<PollSample> &samples, const QList<RunEvent> &events);

    // Gives a server's history another key: the history of a run of an unsaved document goes with the
    // document once it is saved. False (with problem()) when `from` has no history or `to` already has
    // one, which is never merged into; nothing changes then.
    bool renameServer(const QString &from, const QString &to);

    // Folds the complete samples older than the sample window, whole hours at a time, into hourly
    // figures, and drops what is older than a year, at `nowMs` as given (for a caller that knows the time).
    bool applyRetention(qint64 nowMs);
    // The same at the time the history's own clock trusts: the system clock, but never further than the
    // real time that has passed since the last retention can prove (twice that while catching up, and a
    // day across a reboot). A clock set ahead, by any amount, deletes nothing a correct one would keep; a
    // clock set back deletes less.
    bool applyRetention(const ClockReading &reading);
    // The time the last applyRetention(ClockReading) trusted.
    qint64 retentionNow() const { return m_retentionNow; }
    static constexpr qint64 kUnprovenStepMs = kDayMs;

    // Oldest first; `fromMs` inclusive, `toMs` exclusive. `asWritten`: in the order they were written
    // instead, which differs from the order of their times only where the clock was set back.
    QList<PollSample> samples(const QString &server, qint64 fromMs, qint64 toMs, bool asWritten = false) const;
    // The complete samples of [fromMs, toMs) in stretches of `stretchMs` counted from `fromMs`, oldest
    // first. A stretch also ends where two samples are more than `gapMs` apart, so a gap is never
    // hidden inside one. Done by the database, so a long span costs the caller a few rows.
    QList<SampleStretch> sampleStretches(const QString &server, qint64 fromMs, qint64 toMs, qint64 stretchMs,
                                         qint64 gapMs) const;
    QList<HourlyFigure> hourly(const QString &server, qint64 fromMs, qint64 toMs) const;
    QList<RunEvent> events(const QString &server, qint64 fromMs, qint64 toMs, bool asWritten = false) const;
    // Where a reader has got to in the file: the newest row of samples and of events, of every server.
    struct RowMark {
        qint64 samples = 0;
        qint64 events = 0;
    };
    // Reads between beginReading() and endReading() see the file as it stood at the first of them, what
    // other programs write meanwhile included or not as a whole.
    bool beginReading() const;
    void endReading() const;
    RowMark rowMark() const;
    // What was written for a server after `mark`, in the order it was written (whatever the clock
    // stamped); `mark` moves past it. False (with problem()) when the file cannot be read.
    bool writtenAfter(const QString &server, RowMark &mark, QList<PollSample> &samples, QList<RunEvent> &events) const;

    // The time of the newest event of `kind` (the start of the current run), if there is one.
    std::optional<qint64> lastEventTime(const QString &server, RunEventKind kind) const;
    // The time of a server's newest sample, as its clock stamped it.
    std::optional<qint64> newestSampleTime(const QString &server) const;
    QStringList servers() const;

private:
    enum class Verdict {
        Ours,
        Empty,
        Damaged,
        Unusable
    };
    bool openFile(bool immutable = false);
    // Checks the file and, when writing, sets up a new one. Damaged means its contents are not ours
    // (not SQLite, corrupt, another program's); Unusable is any other failure, which leaves it alone.
    Verdict examine(bool forWriting, QString &why);
    // Retention in one transaction, at the time `nowOf` gives (reading and writing inside it).
    bool retain(const std::function<std::optional<qint64>(QSqlQuery &)> &nowOf);
    bool moveAside(const QString &why);
    // Copies what can still be read of a history moved aside into the new one; says how much.
    QString carryOver(const QString &damaged);
    bool beginWriting(QSqlDatabase &db) const;
    void closeConnection();
    // The id of a server's row; created when `create` is set, else -1 when it has none.
    qint64 serverId(const QString &server, bool create) const;
    bool fail(const QString &what, const QSqlError &error) const;
    // The rows of `sql`, bound to the server's id and the span, ready to step through; no rows when the
    // server has no history or the read failed (problem() then says why).
    QSqlQuery rangeQuery(const QString &sql, const QString &server, qint64 fromMs, qint64 toMs) const;

    QString m_path;
    QString m_connection;
    bool m_open = false;
    mutable QString m_problem;
    QString m_movedAside;
    QString m_notice;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_retentionNow = 0;
    mutable QHash<QString, qint64> m_serverIds;
};

} // namespace yrl
