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
class HeadlessOutput
{
public:
    static constexpr const char *kSecretMask = "********";
    // Shorter secrets are not masked: masking them would garble ordinary text.
    static constexpr int kMinimumMaskedSecret = 4;

    HeadlessOutput(int outFd = 1, int errFd = 2);
    ~HeadlessOutput();

    HeadlessOutput(const HeadlessOutput &) = delete;
    HeadlessOutput &operator=(const HeadlessOutput &) = delete;

    // Opens (or creates, mode 0600) the log file for appending. Anything but a regular file is refused.
    bool openLog(const QString &path, QString *error = nullptr);
    bool hasLog() const;

    // The passwords to mask wherever they appear.
    void setSecrets(const QStringList &secrets);

    // Server console text: passed on line by line, so a line split across chunks gets one stamp and
    // the secret is masked even when it arrives in two pieces.
    void console(const QString &text);
    // Writes out a console line that has not been ended yet.
    void flushConsole();
    // One line of the program's own ("yrlmoh: " in front).
    void notice(const QString &line);
    // An answer to the administrator's input (standard output only, not logged).
    void reply(const QString &text);

    // Control characters other than line feed and tab become '?', carriage returns go.
    static QString printable(const QString &text);
    static QString timeStamp();

private:
    QString masked(const QString &line) const;
    void consoleLine(const QString &line);
    void logLine(const QString &line);

    mutable std::mutex m_mutex;
    int m_outFd;
    int m_errFd;
    int m_logFd = -1;
    QStringList m_secrets; // longest first, so one inside another is masked whole
    QString m_partial;
};

} // namespace yrl
