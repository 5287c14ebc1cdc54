#include "rconlink.h"

#include "run/serverprocess.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yrl {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Plain data: a probe thread left behind when the program leaves must not read a destroyed object.
constexpr char kPrefix[] = "\xff\xff\xff\xff";
constexpr qsizetype kPrefixSize = 4;
// A datagram of the game never exceeds this; anything longer is not an answer of it.
constexpr int kMaxDatagram = 65535;
// Room for the command in one request, whatever the password.
constexpr qsizetype kMaxCommandBytes = 900;

// A UDP socket connected to the server: the kernel then passes on only datagrams from that address
// and port, so no other host can put words into the console.
int openConnectedSocket(const RemoteServer &server, QString *error, bool *hostNotFound)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray host = server.host.toUtf8();
    const QByteArray port = QByteArray::number(server.port);
    const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (rc != 0 || !found) {
        *hostNotFound = true;
        *error = QStringLiteral("The host name %1 could not be resolved (%2).")
                     .arg(server.host, QString::fromLocal8Bit(::gai_strerror(rc)));
        return -1;
    }
    int fd = -1;
    int lastErrno = 0;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            lastErrno = errno;
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0)
        *error = QStringLiteral("Cannot open a connection to %1: %2.")
                     .arg(server.label(), QString::fromLocal8Bit(std::strerror(lastErrno)));
    return fd;
}

void sendDatagram(int fd, const QByteArray &bytes)
{
    // A refused or lost datagram is the same as no answer: the caller waits for answers, not for this.
    while (::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

// Reads one datagram; nullopt when none is waiting.
std::optional<QByteArray> receiveDatagram(int fd)
{
    QByteArray buffer(kMaxDatagram + 1, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), MSG_TRUNC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt; // nothing there, or an ICMP refusal, which means silence too
        if (n > kMaxDatagram)
            return QByteArray(); // oversize: not ours, and skipped
        buffer.truncate(n);
        return buffer;
    }
}

bool waitReadable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    while (true) {
        const int rc = ::poll(&p, 1, timeoutMs);
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0;
    }
}

// Answers of one kind that come in within `timeoutMs`, joined; the wait ends `quietMs` after the last.
std::optional<rcon::Answer> collectAnswer(int fd, rcon::Answer::Kind kind, int timeoutMs, int quietMs)
{
    const qint64 deadline = nowMs() + timeoutMs;
    std::optional<rcon::Answer> joined;
    for (;;) {
        const qint64 left = deadline - nowMs();
        const int wait = joined ? quietMs : int(std::max<qint64>(0, left));
        if ((!joined && left <= 0) || !waitReadable(fd, wait))
            return joined;
        while (const std::optional<QByteArray> datagram = receiveDatagram(fd)) {
            const std::optional<rcon::Answer> answer = rcon::parseAnswer(*datagram);
            if (!answer || answer->kind != kind)
                continue;
            if (!joined)
                joined = answer;
            else if (kind == rcon::Answer::Print)
                joined->text += answer->text; // a status answer is one datagram; a second is a repeat

        }
    }
}

// The server's quit command, as a console takes it: the first word, in any letter case.
bool isQuitCommand(const QByteArray &command)
{
    const QByteArray word = command.trimmed().split(' ').value(0);
    return word.compare("quit", Qt::CaseInsensitive) == 0;
}

} // namespace

QString RemoteServer::label() const
{
    return (host.contains(u':') ? u'[' + host + u']' : host) + u':' + QString::number(port);
}

std::optional<RemoteServer> RemoteServer::fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    QString host;
    QString port;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return std::nullopt;
        host = trimmed.mid(1, close - 1);
        port = trimmed.mid(close + 2);
    } else {
        const qsizetype colon = trimmed.lastIndexOf(u':');
        if (colon <= 0 || trimmed.indexOf(u':') != colon)
            return std::nullopt;
        host = trimmed.left(colon);
        port = trimmed.mid(colon + 1);
    }
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return fromParts(host, int(std::min<uint>(number, 65536)));
}

std::optional<RemoteServer> RemoteServer::fromParts(const QString &host, int port)
{
    QString name = host.trimmed();
    if (name.startsWith(u'[') && name.endsWith(u']'))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty() || port <= 0 || port > 65535)
        return std::nullopt;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'[' || c == u']')
            return std::nullopt;
    }
    return RemoteServer{name, quint16(port)};
}

namespace rcon {

QByteArray request(const QByteArray &text, bool marked)
{
    return QByteArray(kPrefix, kPrefixSize) + (marked ? QByteArray(1, '\x02') : QByteArray()) + text;
}

std::optional<Answer> parseAnswer(const QByteArray &datagram)
{
    if (!datagram.startsWith(QByteArrayView(kPrefix, kPrefixSize)))
        return std::nullopt;
    Answer answer;
    QByteArray rest = datagram.mid(kPrefixSize);
    if (rest.startsWith('\x01')) {
        answer.marked = true;
        rest.remove(0, 1);
    }
    if (rest.startsWith("print\n")) {
        answer.kind = Answer::Print;
        answer.text = rest.mid(6);
    } else if (rest.startsWith("statusResponse\n")) {
        answer.kind = Answer::StatusResponse;
        answer.text = rest.mid(15);
    } else {
        answer.text = rest;
    }
    return answer;
}

QByteArray commandText(const QString &password, const QString &command)
{
    QByteArray bytes = ServerProcess::commandBytes(command);
    bytes.chop(1); // the line end
    if (bytes.size() > kMaxCommandBytes)
        bytes.truncate(kMaxCommandBytes);
    return "rcon \"" + password.toLatin1() + "\" " + bytes;
}

QString passwordProblem(const QString &password)
{
    if (password.isEmpty())
        return QStringLiteral("The rcon password is empty. The server takes remote commands only with its password.");
    for (const QChar c : password) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f || c == u'"')
            return QStringLiteral("The rcon password may hold only printable ASCII characters, and no \".");
    }
    return {};
}

QString infoValue(const QByteArray &statusText, const QByteArray &key)
{
    const QByteArray info = statusText.left(statusText.indexOf('\n'));
    const QList<QByteArray> fields = info.split('\\');
    // "\key\value...": the first field is empty.
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
        if (fields.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(fields.at(i + 1));
    }
    return {};
}

int statusPlayerCount(const QByteArray &statusText)
{
    const QList<QByteArray> lines = statusText.split('\n');
    int count = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).trimmed().isEmpty())
            ++count;
    }
    return count;
}

} // namespace rcon

QString RconProbeResult::message() const
{
    switch (outcome) {
    case Connected:
        return {};
    case HostNotFound:
        return detail + QStringLiteral(" Check the spelling of the host.");
    case NoAnswer:
        return QStringLiteral("The server did not answer within a few seconds. Check the host and the port, "
                              "and that the server runs and its port is open.");
    case NoRemoteConsole:
        return QStringLiteral("The server answers, but not to its remote console. Check the rcon password; the "
                              "server may also be ignoring commands that come too fast.");
    case BadPassword:
        return QStringLiteral("The server refused the rcon password (\"Bad rconpassword.\").");
    case NoPasswordSet:
        return QStringLiteral("The server has no rcon password set, so it takes no remote commands.");
    case BadPasswordText:
        return detail;
    }
    return {};
}

RconProbeResult probeRemoteServer(const RemoteServer &server, const QString &password, int timeoutMs)
{
    RconProbeResult result;
    result.detail = rcon::passwordProblem(password);
    if (!result.detail.isEmpty()) {
        result.outcome = RconProbeResult::BadPasswordText;
        return result;
    }
    bool hostNotFound = false;
    const int fd = openConnectedSocket(server, &result.detail, &hostNotFound);
    if (fd < 0) {
        result.outcome = hostNotFound ? RconProbeResult::HostNotFound : RconProbeResult::NoAnswer;
        return result;
    }
    // Datagrams get lost, and the server drops a command that follows another from the same address
    // within half a second: each request goes out again, a few times within the time allowed.
    constexpr int kAttempts = 3;
    const int attemptMs = std::max(700, timeoutMs / kAttempts);
    // Both dialects at once: each server ignores the one it does not speak.
    std::optional<rcon::Answer> status;
    for (int attempt = 0; attempt < kAttempts && !status; ++attempt) {
        sendDatagram(fd, rcon::request("getstatus", true));
        sendDatagram(fd, rcon::request("getstatus", false));
        status = collectAnswer(fd, rcon::Answer::StatusResponse, attemptMs, 200);
    }
    if (!status) {
        ::close(fd);
        result.outcome = RconProbeResult::NoAnswer;
        return result;
    }
    result.marked = status->marked;
    result.hostName = rcon::infoValue(status->text, "sv_hostname");
    result.map = rcon::infoValue(status->text, "mapname");
    result.players = rcon::statusPlayerCount(status->text);

    std::optional<rcon::Answer> answer;
    for (int attempt = 0; attempt < kAttempts && !answer; ++attempt) {
        sendDatagram(fd, rcon::request(rcon::commandText(password, QStringLiteral("status")), result.marked));
        answer = collectAnswer(fd, rcon::Answer::Print, attemptMs, 200);
    }
    ::close(fd);
    if (!answer)
        result.outcome = RconProbeResult::NoRemoteConsole;
    else if (answer->text.contains("Bad rconpassword"))
        result.outcome = RconProbeResult::BadPassword;
    else if (answer->text.contains("No rconpassword set"))
        result.outcome = RconProbeResult::NoPasswordSet;
    else
        result.outcome = RconProbeResult::Connected;
    return result;
}

RconLink::RconLink(const RemoteServer &server, const QString &password, bool marked, Timing timing)
    : m_server(server), m_password(password), m_marked(marked), m_timing(timing)
{
    // The console exists from the start, so it can be watched before start(), as a process's output.
    int out[2];
    int wakeFds[2];
    if (::pipe2(out, O_CLOEXEC) == 0) {
        m_outRead = out[0];
        m_outWrite = out[1];
        // Never blocked by a console nobody reads: stop() must always get through.
        ::fcntl(m_outWrite, F_SETFL, ::fcntl(m_outWrite, F_GETFL) | O_NONBLOCK);
    }
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_wakeRead = wakeFds[0];
        m_wakeWrite = wakeFds[1];
    }
}

RconLink::RconLink(const RemoteServer &server, const QString &password, bool marked)
    : RconLink(server, password, marked, Timing())
{
}

RconLink::~RconLink()
{
    stop();
    for (int *fd : {&m_socket, &m_outRead, &m_outWrite, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool RconLink::start()
{
    const QString problem = rcon::passwordProblem(m_password);
    if (!problem.isEmpty()) {
        m_error = problem;
        return false;
    }
    if (m_outWrite < 0 || m_wakeWrite < 0) {
        m_error = QStringLiteral("Cannot open the console of the remote session.");
        return false;
    }
    bool hostNotFound = false;
    m_socket = openConnectedSocket(m_server, &m_error, &hostNotFound);
    if (m_socket < 0)
        return false;
    m_lastHeardMs.store(nowMs());
    std::lock_guard lock(m_threadMutex);
    if (m_stopping.load())
        return false;
    m_running.store(true);
    m_thread = std::thread(&RconLink::loop, this);
    return true;
}

QString RconLink::errorText() const
{
    return m_error;
}

bool RconLink::isRunning()
{
    return m_running.load();
}

void RconLink::writeLine(const QString &line)
{
    if (!m_running.load())
        return;
    const QByteArray command = ServerProcess::commandBytes(line).chopped(1);
    {
        std::lock_guard lock(m_mutex);
        // The run repeats its quit until the server has gone; a server elsewhere gets it once, so one
        // that is restarted by its host is not ended again and again.
        if (isQuitCommand(command)) {
            // A server that still answers a while after the quit may have lost it: it is asked again,
            // a few times at most.
            const qint64 now = nowMs();
            if (m_quitsQueued >= kMaxQuits || (m_quitsQueued > 0 && now - m_lastQuitQueuedMs < kQuitRepeatMs))
                return;
            ++m_quitsQueued;
            m_lastQuitQueuedMs = now;
        }
        m_queue.push_back(command);
    }
    wake();
}

int RconLink::readFd() const
{
    return m_outRead;
}

void RconLink::stop()
{
    m_stopping.store(true);
    wake();
    // Both the supervision thread and the main thread may end the link; the thread is joined once.
    std::thread thread;
    {
        std::lock_guard lock(m_threadMutex);
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
    m_running.store(false);
}

int RconLink::answerWaitMs() const
{
    // Commands queued before the poll go out first, one per spacing; then the answer and its quiet time.
    return 3 * m_timing.spacingMs + m_timing.quietMs + 2000;
}

bool RconLink::answersNow() const
{
    return nowMs() - m_lastHeardMs.load() <= m_timing.keepAliveMs * 3 / 2;
}

void RconLink::wake()
{
    if (m_wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite, &byte, 1);
    }
}

void RconLink::emitText(const QByteArray &text)
{
    qsizetype done = 0;
    while (done < text.size() && !m_stopping.load()) {
        const ssize_t n = ::write(m_outWrite, text.constData() + done, size_t(text.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The console is full: wait for the reader, or for stop().
            pollfd fds[2] = {{m_outWrite, POLLOUT, 0}, {m_wakeRead, POLLIN, 0}};
            ::poll(fds, 2, 100);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return; // nobody reads the console any more
        }
    }
}

void RconLink::loop()
{
    QByteArray answer;           // the datagrams of the answer now coming in
    qint64 answerLastMs = 0;     // when its last datagram came
    qint64 lastSentMs = nowMs(); // the first contact just sent a command
    qint64 lastKeepAliveMs = 0;
    qint64 quitSentMs = 0;

    while (!m_stopping.load()) {
        const qint64 now = nowMs();
        const bool quitting = m_quitSent.load();
        // After the quit the server is asked often whether it is still there, and has gone once it
        // stays silent for the short limit, counted from the quit or its last word, whichever is later.
        const qint64 limit = quitting ? m_timing.afterQuitSilenceMs : m_timing.silenceLimitMs;
        const qint64 keepAlive = quitting ? std::min(1000, m_timing.keepAliveMs) : m_timing.keepAliveMs;
        const qint64 silentSince = std::max(m_lastHeardMs.load(), quitSentMs);
        if (now - silentSince >= limit) {
            if (!answer.isEmpty())
                emitText(answer.endsWith('\n') ? answer : answer + '\n');
            if (quitting)
                emitText(QStringLiteral("\nThe server at %1 has quit.\n").arg(m_server.label()).toLatin1());
            else
                emitText(QStringLiteral("\nThe server at %1 has not answered for %2 seconds; the session is over.\n")
                             .arg(m_server.label())
                             .arg(limit / 1000)
                             .toLatin1());
            break;
        }

        // A whole answer: nothing more came for the quiet time.
        if (!answer.isEmpty() && now - answerLastMs >= m_timing.quietMs) {
            emitText(answer.endsWith('\n') ? answer : answer + '\n');
            answer.clear();
        }

        // The next command, once the server would take it.
        if (now - lastSentMs >= m_timing.spacingMs) {
            std::optional<QByteArray> command;
            {
                std::lock_guard lock(m_mutex);
                if (!m_queue.empty()) {
                    command = m_queue.front();
                    m_queue.pop_front();
                }
            }
            if (command) {
                if (!answer.isEmpty()) {
                    emitText(answer.endsWith('\n') ? answer : answer + '\n');
                    answer.clear();
                }
                emitText(']' + *command + '\n');
                sendDatagram(m_socket,
                             rcon::request(rcon::commandText(m_password, QString::fromLatin1(*command)), m_marked));
                lastSentMs = now;
                if (isQuitCommand(*command) && !m_quitSent.exchange(true))
                    quitSentMs = now;
            }
        }
        if (now - std::max(lastKeepAliveMs, m_lastHeardMs.load()) >= keepAlive && now - lastKeepAliveMs >= keepAlive) {
            sendDatagram(m_socket, rcon::request("getstatus", m_marked));
            lastKeepAliveMs = now;
        }

        // Sleep until a datagram, a command, or the next thing due.
        qint64 due = std::min(now + 1000, std::max(m_lastHeardMs.load(), quitSentMs) + limit);
        due = std::min(due, std::max(lastKeepAliveMs, m_lastHeardMs.load()) + keepAlive);
        if (!answer.isEmpty())
            due = std::min(due, answerLastMs + m_timing.quietMs);
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty())
                due = std::min(due, lastSentMs + m_timing.spacingMs);
        }
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        const int rc = ::poll(fds, 2, int(std::clamp<qint64>(due - nowMs(), 1, 1000)));
        if (rc < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (::read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & (POLLIN | POLLERR)) {
            while (const std::optional<QByteArray> datagram = receiveDatagram(m_socket)) {
                const std::optional<rcon::Answer> parsed = rcon::parseAnswer(*datagram);
                if (!parsed)
                    continue;
                m_lastHeardMs.store(nowMs());
                if (parsed->kind == rcon::Answer::Print) {
                    answer += parsed->text;
                    answerLastMs = nowMs();
                }
            }
        }
    }
    m_running.store(false);
    // The end of the console output: the reader sees it close.
    ::close(m_outWrite);
    m_outWrite = -1;
}

} // namespace yrl
