/*
 * Reads a descriptor without blocking whenever the event loop reports it readable, and passes the
 * bytes on as chunks. What was read is emitted before the end is announced, and the end is
 * announced once.
 */
#include "consolereader.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace yrl {

ConsoleReader::ConsoleReader(int fd, QObject *parent)
    : QObject(parent)
{
    // The copy gets a number of at least 3, clear of the standard streams, and is closed on exec.
    if (fd >= 0)
        m_fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (m_fd < 0) {
        m_atEnd = true;
        return;
    }
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ConsoleReader::readAvailable);
}

ConsoleReader::~ConsoleReader()
{
    // The notifier goes first, so it never watches a number that is closed or already reused.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ConsoleReader::atEnd() const
{
    return m_atEnd;
}

void ConsoleReader::readAvailable()
{
    QByteArray chunk(kMaxChunk, Qt::Uninitialized);
    qsizetype filled = 0;
    bool ended = false;
    while (filled < kMaxChunk) {
        const ssize_t n = ::read(m_fd, chunk.data() + filled, static_cast<size_t>(kMaxChunk - filled));
        if (n > 0) {
            filled += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // 0 is the end of output; EAGAIN means all there is has been taken; anything else ends it too.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    if (filled > 0) {
        chunk.truncate(filled);
        const QPointer<ConsoleReader> self(this);
        emit gotData(chunk);
        if (!self)
            return; // a receiver ended the run and deleted us
    }
    if (ended && !m_atEnd) {
        m_atEnd = true;
        // A descriptor at its end stays readable, so an enabled notifier would keep firing.
        m_notifier->setEnabled(false);
        emit finished();
    }
}

} // namespace yrl
