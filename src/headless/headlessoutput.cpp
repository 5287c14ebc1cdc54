/*
 * Replaces control characters in a run's text, masks its passwords and sends it to standard
 * output, standard error and, when one is open, a log file. Console chunks gather in m_partial
 * until a line feed ends them; a finished line, like a notice, goes through printable() and
 * masked(), then to its stream and the log, while a reply skips the log. The printing methods take
 * m_mutex, and the private helpers rely on their caller holding it. Secrets must be set before the
 * first text that could hold one, because masking happens as text is written.
 */
#include "headlessoutput.h"

#include <algorithm>

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yrl {

namespace {

// A server that never ends its line must not grow the buffer without end.
constexpr qsizetype kMaxPartialLine = 64 * 1024;

// The notices whose words tell a problem, for the lines printed with a plain notice(): the line begins
// with `start` and, when `also` is given, holds it further on. Only the program's own openings count, so a
// player's name inside a line never makes it a problem.
struct NoticeRule {
    const char *start;
    const char *also;
    HeadlessOutput::Priority priority;
};
// Two rows share an opening and differ in `also`, so a document line ending in "cannot be read"
// matches neither of them and stays Info unless its caller names a priority.
constexpr NoticeRule kNoticeRules[] = {
    {"Warning:", nullptr, HeadlessOutput::Priority::Warning},
    {"Cannot ", nullptr, HeadlessOutput::Priority::Error},
    {"This file is damaged", nullptr, HeadlessOutput::Priority::Error},
    {"The network port cannot be used", nullptr, HeadlessOutput::Priority::Error},
    {"The settings document \"", "\" does not exist.", HeadlessOutput::Priority::Error},
    {"The settings document \"", "\" holds values this version cannot use", HeadlessOutput::Priority::Warning},
    {"The bans of this run could not be saved", nullptr, HeadlessOutput::Priority::Error},
};

// One write may take less than it was given: of 10 bytes with 4 accepted, the pointer moves on by
// 4 and the loop offers the remaining 6. A negative descriptor writes nothing.
void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (fd >= 0 && left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && errno == EINTR) {
            // A signal came before a byte was taken, so the same bytes are offered again.
            continue;
        } else {
            return; // a reader that has gone, a full disk: the run goes on without this output
        }
    }
}

} // namespace

HeadlessOutput::HeadlessOutput(int outFd, int errFd)
{
    // Each on its own: the service may send standard output to the journal and standard error elsewhere.
    m_out.fd = outFd;
    m_out.journal = isJournalStream(outFd);
    m_err.fd = errFd;
    m_err.journal = isJournalStream(errFd);
}

HeadlessOutput::~HeadlessOutput()
{
    // Comes before the close, so that an unended last line still reaches the log.
    flushConsole();
    if (m_logFd >= 0)
        ::close(m_logFd);
}

bool HeadlessOutput::openLog(const QString &path, QString *error)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so a FIFO put in the log's place cannot hang the start; it is refused below.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Asks about the open descriptor and not the path, so the answer holds for the very file that
    // will be written.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The swap waits until the new file has passed its checks: a refused path leaves an earlier
    // log in use. Under the lock, no line is being written to the descriptor that gets closed.
    std::lock_guard lock(m_mutex);
    if (m_logFd >= 0)
        ::close(m_logFd);
    m_logFd = fd;
    return true;
}

bool HeadlessOutput::hasLog() const
{
    std::lock_guard lock(m_mutex);
    return m_logFd >= 0;
}

void HeadlessOutput::setSecrets(const QStringList &secrets)
{
    // The new list replaces the old one, so a caller that still needs the earlier passwords masked
    // must add secrets() to it. The length limit also keeps out an empty secret, which replace()
    // would find between all characters.
    QStringList kept;
    for (const QString &secret : secrets) {
        if (secret.size() >= kMinimumMaskedSecret && !kept.contains(secret))
            kept << secret;
    }
    // With "abcd" tried before "abcdef", the longer one would come out as the mask followed by
    // "ef".
    std::sort(kept.begin(), kept.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    std::lock_guard lock(m_mutex);
    m_secrets = kept;
}

QStringList HeadlessOutput::secrets() const
{
    std::lock_guard lock(m_mutex);
    return m_secrets;
}

void HeadlessOutput::console(const QString &text)
{
    std::lock_guard lock(m_mutex);
    // With "ab\ncd" in the buffer, "ab" goes out as a line, `start` becomes 3, and "cd" stays for
    // the next chunk.
    m_partial += text;
    qsizetype start = 0;
    for (qsizetype end = m_partial.indexOf(u'\n'); end >= 0; end = m_partial.indexOf(u'\n', start)) {
        consoleLine(m_partial.mid(start, end - start));
        start = end + 1;
    }
    m_partial.remove(0, start);
    if (m_partial.size() > kMaxPartialLine) {
        consoleLine(m_partial);
        m_partial.clear();
    }
}

void HeadlessOutput::flushConsole()
{
    std::lock_guard lock(m_mutex);
    // Without this return, a console that ended on a line feed would gain an empty line.
    if (m_partial.isEmpty())
        return;
    consoleLine(m_partial);
    m_partial.clear();
}

void HeadlessOutput::notice(const QString &line)
{
    // Takes no lock here: the overload locks m_mutex itself, and a std::mutex must not be locked
    // twice by one thread.
    notice(line, noticePriority(line));
}

void HeadlessOutput::notice(const QString &line, Priority priority)
{
    std::lock_guard lock(m_mutex);
    // printable() goes first because it drops carriage returns: a secret split by one is whole
    // again when masked() looks for it.
    QString text = masked(printable(line));
    text.replace(u'\n', u' ');
    // Names come padded to their column from the status answer; the padding means nothing here.
    while (text.endsWith(u' '))
        text.chop(1);
    text.prepend(QStringLiteral("yrlmoh: "));
    write(m_err, text + u'\n', priority);
    logLine(text);
}

void HeadlessOutput::reply(const QString &text)
{
    std::lock_guard lock(m_mutex);
    // No line feed is added, so a reply must bring its own; otherwise the next write to standard
    // output continues its line.
    write(m_out, masked(printable(text)), Priority::Info);
}

HeadlessOutput::Priority HeadlessOutput::noticePriority(const QString &line)
{
    for (const NoticeRule &rule : kNoticeRules) {
        if (line.startsWith(QLatin1String(rule.start)) && (!rule.also || line.contains(QLatin1String(rule.also))))
            return rule.priority;
    }
    return Priority::Info;
}

bool HeadlessOutput::isJournalStream(int fd)
{
    // For "8:1234" the colon is at 1, giving device 8 and inode 1234. An unset variable has no
    // colon, and a colon at 0 leaves no device; both mean that this is no journal.
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const qsizetype colon = stream.indexOf(':');
    if (fd < 0 || colon <= 0)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = stream.left(colon).toULongLong(&deviceOk);
    const qulonglong inode = stream.mid(colon + 1).toULongLong(&inodeOk);
    struct stat info;
    if (!deviceOk || !inodeOk || ::fstat(fd, &info) != 0)
        return false;
    // The variable is inherited and may still be set after a descriptor was redirected to a file
    // or pipe, so its presence alone proves nothing.
    return qulonglong(info.st_dev) == device && qulonglong(info.st_ino) == inode;
}

// Turns "a\r\n" into "a\n" and an escape character into '?'. It works on UTF-16 units; surrogate
// halves belong to neither replaced category, so pairs pass through whole.
QString HeadlessOutput::printable(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\t') {
            out.append(c);
        } else if (c == u'\r') {
            continue;
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                   || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            // Format characters include the bidirectional overrides that make a line read differently.
            out.append(u'?');
        } else {
            out.append(c);
        }
    }
    return out;
}

QString HeadlessOutput::timeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Reads m_secrets without locking, so the caller must hold m_mutex. The mask has a fixed length
// and does not tell how long the secret was.
QString HeadlessOutput::masked(const QString &line) const
{
    QString out = line;
    for (const QString &secret : m_secrets)
        out.replace(secret, QLatin1String(kSecretMask));
    return out;
}

void HeadlessOutput::consoleLine(const QString &line)
{
    const QString text = masked(printable(line));
    write(m_out, text + u'\n', Priority::Info);
    logLine(text);
}

// For a journal stream, "a\nb\n" at Warning becomes "<4>a\n<4>b\n". The line state lives in the
// stream, so text that continues a line from an earlier call gets no second prefix.
void HeadlessOutput::write(Stream &stream, const QString &text, Priority priority)
{
    if (!stream.journal) {
        writeAll(stream.fd, text.toLocal8Bit());
        if (!text.isEmpty())
            stream.atLineStart = text.endsWith(u'\n');
        return;
    }
    const QString prefix = QStringLiteral("<%1>").arg(int(priority));
    QString out;
    out.reserve(text.size() + prefix.size());
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A line of 3000 characters goes out as 2048 and 952, each with its prefix. A line of
        // exactly 2048 is not split, since its line feed is exempt. The surrogate test keeps a
        // pair together, which may stretch a piece to 2049.
        if (!stream.atLineStart && c != u'\n' && lineLength >= kJournalLineMax && !c.isLowSurrogate()) {
            out += u'\n';
            stream.atLineStart = true;
        }
        if (stream.atLineStart) {
            out += prefix;
            stream.atLineStart = false;
            lineLength = 0;
        }
        out += c;
        ++lineLength;
        if (c == u'\n')
            stream.atLineStart = true;
    }
    writeAll(stream.fd, out.toLocal8Bit());
}

void HeadlessOutput::logLine(const QString &line)
{
    if (m_logFd < 0)
        return;
    // Stamp, text and line feed are joined into one buffer, so they are not handed to the file as
    // separate writes. The log is UTF-8 whatever the locale, unlike the two streams.
    writeAll(m_logFd, (timeStamp() + u' ' + line + u'\n').toUtf8());
}

} // namespace yrl
