#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mutex>

namespace yrl {

// Where a run without a window shows what happens: the server's console on standard output, the
// program's own notices on standard error, and, when asked for, both appended to a log file with a
// time stamp on every line. Safe to call from any thread; lines never interleave.
//
// Everything written is made harmless for a terminal and a log reader first: player and map names
// come from outside, so control characters cannot move the cursor or forge a line, and the rcon
// password never appears.
//
// Under systemd the output is the journal (JOURNAL_STREAM names the very descriptor): there every line
// carries its syslog priority in front ("<3>" for an error), so `journalctl -p warning` shows the
// problems, and a line of the server's or a player's that begins with "<0>" is taken as text at the
// priority of the console, never as its own. A terminal, a pipe and the log file get no prefix.
class HeadlessOutput
{
public:
    static constexpr const char *kSecretMask = "********";
    // Shorter secrets are not masked: masking them would garble ordinary text.
    static constexpr int kMinimumMaskedSecret = 4;
    // Longer lines reach the journal as several entries, each with its priority: the journal breaks
    // overlong lines itself (LineMax=), and the rest of one must not be read as a line of its own.
    static constexpr qsizetype kJournalLineMax = 2048;

    // The syslog priorities the notices go out at (sd-daemon's SD_ERR, SD_WARNING and SD_INFO).
    enum class Priority {
        Error = 3,
        Warning = 4,
        Info = 6,
    };

    HeadlessOutput(int outFd = 1, int errFd = 2);
    ~HeadlessOutput();

    HeadlessOutput(const HeadlessOutput &) = delete;
    HeadlessOutput &operator=(const HeadlessOutput &) = delete;

    // Opens (or creates, mode 0600) the log file for appending. Anything but a regular file is refused.
    bool openLog(const QString &path, QString *error = nullptr);
    bool hasLog() const;

    // The passwords to mask wherever they appear.
    void setSecrets(const QStringList &secrets);
    QStringList secrets() const;

    // Server console text: passed on line by line, so a line split across chunks gets one stamp and
    // the secret is masked even when it arrives in two pieces.
    void console(const QString &text);
    // Writes out a console line that has not been ended yet.
    void flushConsole();
    // One line of the program's own ("yrlmoh: " in front), at the priority noticePriority() gives it.
    void notice(const QString &line);
    // The same, at the priority given: a problem the administrator has to see.
    void notice(const QString &line, Priority priority);
    void warning(const QString &line) { notice(line, Priority::Warning); }
    void error(const QString &line) { notice(line, Priority::Error); }
    // An answer to the administrator's input (standard output only, not logged).
    void reply(const QString &text);

    // What a notice says tells its priority: "Warning: ..." is a warning, a launch or a save that
    // failed is an error, anything else information.
    static Priority noticePriority(const QString &line);
    // The descriptor is the stream JOURNAL_STREAM names ("DEVICE:INODE").
    static bool isJournalStream(int fd);
    // Control characters other than line feed and tab become '?', carriage returns go.
    static QString printable(const QString &text);
    static QString timeStamp();

private:
    // Standard output or standard error, and whether a line of it is under way.
    struct Stream {
        int fd = -1;
        bool journal = false;
        bool atLineStart = true;
    };

    QString masked(const QString &line) const;
    void consoleLine(const QString &line);
    void logLine(const QString &line);
    static void write(Stream &stream, const QString &text, Priority priority);

    mutable std::mutex m_mutex;
    Stream m_out;
    Stream m_err;
    int m_logFd = -1;
    QStringList m_secrets; // longest first, so one inside another is masked whole
    QString m_partial;
};

} // namespace yrl
