#include "rconlink.h"

#include "history/runrecord.h"
#include "run/consolelog.h"
#include "run/serverprocess.h"
#include "run/statuspoll.h"

#include <QCoreApplication>
#include <QRandomGenerator>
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
#include <vector>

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

// The addresses of the server, each with a UDP socket connected to it: the kernel then passes on only
// datagrams from that address and port, so no other host can put words into the console.
struct Candidate {
    int fd = -1;
    QString address; // numeric
    bool refused = false;
};

// What the administrator is told comes translated for the windows. The console log of a session takes
// it in English, as it takes every line of ours.
QString worded(const char *text, bool translated)
{
    return translated ? QCoreApplication::translate("RconLink", text) : QString::fromLatin1(text);
}

QString passwordProblemText(const QString &password, bool translated)
{
    if (password.isEmpty())
        return worded(QT_TRANSLATE_NOOP("RconLink", "The rcon password is empty. The server takes remote commands only "
                                                    "with its password."),
                      translated);
    for (const QChar c : password) {
        if (c == u' ')
            return worded(QT_TRANSLATE_NOOP("RconLink",
                                            "The rcon password holds a blank. Servers of this engine family "
                                            "take the command to begin after the first blank, so part of "
                                            "the password would run as a command. Give the server a "
                                            "password without blanks."),
                          translated);
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f || c == u'"')
            return worded(
                QT_TRANSLATE_NOOP("RconLink", "The rcon password may hold only printable ASCII characters, and no \"."),
                translated);
    }
    return {};
}

std::vector<Candidate> openCandidates(const RemoteServer &server, QString *error, bool *hostNotFound, bool translated)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    const QByteArray host = (server.address.isEmpty() ? server.host : server.address).toUtf8();
    const QByteArray port = QByteArray::number(server.port);
    const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (rc != 0 || !found) {
        *hostNotFound = true;
        //: %1 is the host name, %2 the resolver's reason.
        *error = worded(QT_TRANSLATE_NOOP("RconLink", "The host name %1 could not be resolved (%2)."), translated)
                     .arg(server.host, QString::fromLocal8Bit(::gai_strerror(rc)));
        return {};
    }
    std::vector<Candidate> candidates;
    int lastErrno = 0;
    // A name with many addresses is tried on a handful; a server has one or two.
    constexpr size_t kMaxCandidates = 8;
    for (addrinfo *a = found; a && candidates.size() < kMaxCandidates; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            lastErrno = errno;
            ::close(fd);
            continue;
        }
        char numeric[NI_MAXHOST] = {};
        ::getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
        candidates.push_back({fd, QString::fromLatin1(numeric), false});
    }
    ::freeaddrinfo(found);
    if (candidates.empty())
        //: %1 is the server's host:port, %2 the system's reason.
        *error = worded(QT_TRANSLATE_NOOP("RconLink", "Cannot open a connection to %1: %2."), translated)
                     .arg(server.label(), QString::fromLocal8Bit(std::strerror(lastErrno)));
    return candidates;
}

void closeCandidates(std::vector<Candidate> &candidates, int keep = -1)
{
    for (Candidate &c : candidates) {
        if (c.fd >= 0 && c.fd != keep)
            ::close(c.fd);
        c.fd = -1;
    }
}

// Sends one datagram; false when the host has already refused the port (an ICMP refusal of an earlier
// datagram is reported here or at the next receive, whichever comes first). A lost datagram is the same
// as no answer: the caller waits for answers, not for this.
bool sendDatagram(int fd, const QByteArray &bytes)
{
    for (;;) {
        if (::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) >= 0)
            return true;
        if (errno != EINTR)
            return errno != ECONNREFUSED;
    }
}

enum class Received {
    Datagram,
    Nothing,
    Refused
};

// Reads one datagram into `buffer` (which then holds exactly it). An oversize datagram is not the
// game's: it is skipped, and reads as an empty one.
Received receiveDatagram(int fd, QByteArray &buffer)
{
    buffer.resize(kMaxDatagram + 1);
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), size_t(buffer.size()), MSG_TRUNC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == ECONNREFUSED ? Received::Refused : Received::Nothing;
        buffer.truncate(n > kMaxDatagram ? 0 : n);
        return Received::Datagram;
    }
}

qint64 msLeft(qint64 deadline)
{
    return std::max<qint64>(0, deadline - nowMs());
}

QByteArray newChallenge(quint64 counter)
{
    // Unguessable, so a third party cannot end an answer early by echoing it first; a connected socket
    // already keeps other hosts out.
    return "yrl" + QByteArray::number(counter) + '-' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

bool echoes(const rcon::Answer &answer, const QByteArray &challenge)
{
    return answer.kind == rcon::Answer::StatusResponse && rcon::infoBytes(answer.text, "challenge") == challenge;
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
    // Host names and IPv6 addresses know no letter case: one server has one label, and one history.
    return RemoteServer{name.toLower(), quint16(port), {}};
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
    return passwordProblemText(password, true);
}

QByteArray commandWord(const QByteArray &command)
{
    return command.trimmed().split(' ').value(0).toLower();
}

QByteArray infoBytes(const QByteArray &statusText, const QByteArray &key)
{
    const QByteArray info = statusText.left(statusText.indexOf('\n'));
    const QList<QByteArray> fields = info.split('\\');
    // "\key\value...": the first field is empty.
    for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
        if (fields.at(i).compare(key, Qt::CaseInsensitive) == 0)
            return fields.at(i + 1);
    }
    return {};
}

QString infoValue(const QByteArray &statusText, const QByteArray &key)
{
    return QString::fromLatin1(infoBytes(statusText, key));
}

namespace {

struct StatusPlayerLine {
    QByteArray name;
    int ping = -1; // -1 when the line gives none
};

// The player lines of a getstatus answer: "SCORE PING \"NAME\"".
QList<StatusPlayerLine> statusPlayerLines(const QByteArray &statusText)
{
    QList<StatusPlayerLine> players;
    const QList<QByteArray> lines = statusText.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype open = line.indexOf('"');
        const qsizetype close = line.lastIndexOf('"');
        StatusPlayerLine player;
        if (open >= 0 && close > open)
            player.name = line.mid(open + 1, close - open - 1);
        bool ok = false;
        const int ping = line.left(open >= 0 ? open : line.size()).simplified().split(' ').value(1).toInt(&ok);
        if (ok)
            player.ping = ping;
        players.append(player);
    }
    return players;
}

} // namespace

QList<QByteArray> statusPlayerNames(const QByteArray &statusText)
{
    QList<QByteArray> names;
    for (const StatusPlayerLine &player : statusPlayerLines(statusText))
        names.append(player.name);
    return names;
}

int statusPlayerCount(const QByteArray &statusText)
{
    return int(statusPlayerNames(statusText).size());
}

namespace {

// A name without the colour codes ("^1") and the blanks that pad it.
QByteArray plainName(const QByteArray &padded)
{
    // Padding first: a name that ends in '^' is followed by blanks in one answer and by nothing in the other.
    const QByteArray name = padded.trimmed();
    QByteArray plain;
    plain.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.at(i) == '^' && i + 1 < name.size() && name.at(i + 1) != '^') {
            ++i;
            continue;
        }
        plain.append(name.at(i));
    }
    return plain.trimmed();
}

} // namespace

QString statusAnswerProblem(const QByteArray &answer, const QByteArray &statusText)
{
    const StatusPollResult block = parseStatusLog(QString::fromLatin1(answer));
    if (!block.rebuilt)
        return QStringLiteral("it is not a whole status block");
    const QList<QByteArray> expected = statusPlayerNames(statusText);
    // The same names: a line glued together from two players' halves carries one player's name only.
    // The sibling engines list a client that is leaving ("ZMB" for its ping) in status but not in getstatus.
    QList<QByteArray> shown;
    for (const PlayerEntry &entry : block.players) {
        if (entry[1].trimmed() != u"ZMB")
            shown.append(plainName(entry[3].toLatin1()));
    }
    if (shown.size() != expected.size())
        return QStringLiteral("%1 player lines where the server counts %2").arg(shown.size()).arg(expected.size());
    QList<QByteArray> counted;
    for (const QByteArray &name : expected)
        counted.append(plainName(name));
    std::sort(shown.begin(), shown.end());
    std::sort(counted.begin(), counted.end());
    if (shown != counted)
        return QStringLiteral("its player names differ from the server's count");
    return {};
}

} // namespace rcon

QString RconProbeResult::message() const
{
    switch (outcome) {
    case Connected:
        return {};
    case HostNotFound:
        //: %1 says that the host name could not be resolved, and why.
        return QCoreApplication::translate("RconLink", "%1 Check the spelling of the host.").arg(detail);
    case NoAnswer:
        return QCoreApplication::translate("RconLink",
                                           "The server did not answer within a few seconds. Check the host and the "
                                           "port, and that the server runs and its port is open.");
    case NoRemoteConsole:
        return QCoreApplication::translate("RconLink",
                                           "The server answers, but not to its remote console. Check the rcon "
                                           "password; the server may also be ignoring commands that come too fast.");
    case BadPassword:
        //: "Bad rconpassword." is the server's own answer: keep it as it is.
        return QCoreApplication::translate("RconLink", "The server refused the rcon password (\"Bad rconpassword.\").");
    case NoPasswordSet:
        return QCoreApplication::translate("RconLink",
                                           "The server has no rcon password set, so it takes no remote commands.");
    case BadPasswordText:
        return detail;
    case NothingListens:
        return QCoreApplication::translate("RconLink", "Nothing listens on that port: the host refused it at once. "
                                                       "Check the port, and that the server runs.");
    case Cancelled:
        return QCoreApplication::translate("RconLink", "Cancelled.");
    }
    return {};
}

namespace {

// What the probe waits for on its sockets.
struct ProbeWait {
    std::vector<Candidate> &candidates;
    const std::atomic<bool> *cancel;
    QByteArray buffer;

    bool cancelled() const { return cancel && cancel->load(); }
    bool allRefused() const
    {
        return std::all_of(candidates.begin(), candidates.end(), [](const Candidate &c) { return c.refused; });
    }

    // Waits until `deadline` (or a cancel, or every address refused) for datagrams; `take` sees each
    // answer with the index of its socket and returns true when the wait is over.
    template <typename Take>
    bool until(qint64 deadline, Take take)
    {
        std::vector<pollfd> fds;
        for (const Candidate &c : candidates)
            fds.push_back({c.fd, short(c.fd >= 0 && !c.refused ? POLLIN : 0), 0});
        // Cancelling is looked at every 50 ms.
        while (!cancelled() && !allRefused()) {
            const qint64 left = msLeft(deadline);
            if (left <= 0)
                return false;
            const int rc = ::poll(fds.data(), nfds_t(fds.size()), int(std::min<qint64>(left, 50)));
            if (rc < 0 && errno != EINTR)
                return false;
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLERR)))
                    continue;
                // A bounded batch: a peer that keeps sending cannot hold the wait past its deadline.
                for (int batch = 0; batch < 64; ++batch) {
                    const Received got = receiveDatagram(candidates[i].fd, buffer);
                    if (got == Received::Refused) {
                        candidates[i].refused = true;
                        fds[i].events = 0;
                        break;
                    }
                    if (got == Received::Nothing)
                        break;
                    if (const std::optional<rcon::Answer> answer = rcon::parseAnswer(buffer);
                        answer && take(i, *answer))
                        return true;
                }
            }
        }
        return false;
    }
};

// Datagrams get lost, and the server drops a command that follows another from the same address
// within half a second: each request goes out again, a few times within the time allowed.
constexpr int kProbeAttempts = 3;

int probeAttemptMs(int timeoutMs)
{
    return std::max(700, timeoutMs / kProbeAttempts);
}

struct StatusFound {
    size_t candidate = 0;
    rcon::Answer answer;
    qint64 roundTripMs = 0; // from the request that was answered
};

// Which address answers getstatus, in which dialect: both dialects at once, each server ignores the one
// it does not speak. The first address to answer wins.
std::optional<StatusFound> askStatus(ProbeWait &wait, int timeoutMs, const QByteArray &challenge)
{
    const qint64 deadline = nowMs() + timeoutMs;
    std::optional<StatusFound> found;
    for (int attempt = 0; attempt < kProbeAttempts && !found && msLeft(deadline) > 0; ++attempt) {
        const qint64 sentAt = nowMs();
        for (Candidate &c : wait.candidates) {
            if (c.refused)
                continue;
            c.refused = !sendDatagram(c.fd, rcon::request("getstatus " + challenge, true))
                        || !sendDatagram(c.fd, rcon::request("getstatus " + challenge, false));
        }
        wait.until(std::min(deadline, nowMs() + probeAttemptMs(timeoutMs)), [&](size_t i, const rcon::Answer &answer) {
            // A server that does not echo challenges still answers getstatus: only this probe asked.
            if (answer.kind != rcon::Answer::StatusResponse
                || !(echoes(answer, challenge) || rcon::infoBytes(answer.text, "challenge").isEmpty()))
                return false;
            found = StatusFound{i, answer, nowMs() - sentAt};
            return true;
        });
        if (wait.cancelled() || wait.allRefused())
            break;
    }
    return found;
}

} // namespace

RconProbeResult probeRemoteServer(const RemoteServer &server, const QString &password, int timeoutMs,
                                  const std::atomic<bool> *cancel)
{
    RconProbeResult result;
    result.detail = rcon::passwordProblem(password);
    if (!result.detail.isEmpty()) {
        result.outcome = RconProbeResult::BadPasswordText;
        return result;
    }
    bool hostNotFound = false;
    std::vector<Candidate> candidates = openCandidates(server, &result.detail, &hostNotFound, true);
    if (candidates.empty()) {
        result.outcome = hostNotFound ? RconProbeResult::HostNotFound : RconProbeResult::NoAnswer;
        return result;
    }
    ProbeWait wait{candidates, cancel, {}};
    const auto finish = [&](RconProbeResult::Outcome outcome, int keep = -1) {
        closeCandidates(candidates, keep);
        if (wait.cancelled())
            outcome = RconProbeResult::Cancelled;
        else if (outcome == RconProbeResult::NoAnswer && wait.allRefused())
            outcome = RconProbeResult::NothingListens;
        result.outcome = outcome;
        return result;
    };

    const int attemptMs = probeAttemptMs(timeoutMs);
    quint64 counter = 0;

    const std::optional<StatusFound> found = askStatus(wait, timeoutMs, newChallenge(++counter));
    if (!found)
        return finish(RconProbeResult::NoAnswer);
    const rcon::Answer &status = found->answer;
    const int fd = candidates[found->candidate].fd;
    result.address = candidates[found->candidate].address;
    result.marked = status.marked;
    result.hostName = rcon::infoValue(status.text, "sv_hostname");
    result.map = rcon::infoValue(status.text, "mapname");
    result.players = rcon::statusPlayerCount(status.text);
    std::vector<Candidate> chosen{candidates[found->candidate]};
    closeCandidates(candidates, fd);
    ProbeWait console{chosen, cancel, {}};

    // One command, framed as the session frames them: its answer ends with the echo of a challenge.
    const qint64 commandDeadline = nowMs() + timeoutMs;
    QByteArray printed;
    bool heardPrint = false;
    bool ended = false;
    for (int attempt = 0; attempt < kProbeAttempts && !ended && msLeft(commandDeadline) > 0; ++attempt) {
        const QByteArray echo = newChallenge(++counter);
        sendDatagram(fd, rcon::request(rcon::commandText(password, QStringLiteral("status")), result.marked));
        sendDatagram(fd, rcon::request("getstatus " + echo, result.marked));
        ended = console.until(std::min(commandDeadline, nowMs() + attemptMs), [&](size_t, const rcon::Answer &answer) {
            if (answer.kind == rcon::Answer::Print) {
                heardPrint = true;
                if (printed.size() < RconLink::kMaxAnswerBytes)
                    printed += answer.text;
                return false;
            }
            // The echo after a print: the answer is whole. An echo alone means the command was dropped.
            return heardPrint && echoes(answer, echo);
        });
        if (console.cancelled())
            break;
    }
    // Only the echo waits on the print: a server that does not echo is judged by what printed.
    closeCandidates(chosen);
    if (console.cancelled())
        return finish(RconProbeResult::Cancelled);
    if (!heardPrint)
        return finish(RconProbeResult::NoRemoteConsole);
    if (printed.contains("Bad rconpassword"))
        return finish(RconProbeResult::BadPassword);
    if (printed.contains("No rconpassword set"))
        return finish(RconProbeResult::NoPasswordSet);
    return finish(RconProbeResult::Connected);
}

QString ServerStatus::message() const
{
    switch (outcome) {
    case Answered:
        return {};
    case HostNotFound:
        return detail;
    case NoAnswer:
        return QCoreApplication::translate("RconLink", "No answer.");
    case NothingListens:
        return QCoreApplication::translate("RconLink", "Nothing listens on that port.");
    }
    return {};
}

ServerStatus queryServerStatus(const RemoteServer &server, int timeoutMs)
{
    ServerStatus result;
    bool hostNotFound = false;
    std::vector<Candidate> candidates = openCandidates(server, &result.detail, &hostNotFound, true);
    if (candidates.empty()) {
        result.outcome = hostNotFound ? ServerStatus::HostNotFound : ServerStatus::NoAnswer;
        return result;
    }
    ProbeWait wait{candidates, nullptr, {}};
    const std::optional<StatusFound> found = askStatus(wait, timeoutMs, newChallenge(1));
    const bool refused = wait.allRefused();
    closeCandidates(candidates);
    if (!found) {
        result.outcome = refused ? ServerStatus::NothingListens : ServerStatus::NoAnswer;
        return result;
    }
    result = serverStatusFromAnswer(found->answer.text);
    result.outcome = ServerStatus::Answered;
    result.address = candidates[found->candidate].address;
    result.roundTripMs = found->roundTripMs;
    return result;
}

ServerStatus serverStatusFromAnswer(const QByteArray &statusText)
{
    ServerStatus status;
    status.hostName = rcon::infoValue(statusText, "sv_hostname");
    status.map = rcon::infoValue(statusText, "mapname");
    status.maxPlayers = std::max(0, rcon::infoValue(statusText, "sv_maxclients").toInt());
    for (const rcon::StatusPlayerLine &player : rcon::statusPlayerLines(statusText)) {
        ++status.players;
        if (player.ping == 0)
            ++status.bots;
        else
            status.humanNames.append(printableLine(QString::fromLatin1(player.name)));
    }
    return status;
}

RconLink::RconLink(const RemoteServer &server, const QString &password, bool marked, Timing timing)
    : m_server(server)
    , m_password(password)
    , m_marked(marked)
    , m_timing(timing)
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
    // Said in the console log: English.
    const QString problem = passwordProblemText(m_password, false);
    if (!problem.isEmpty()) {
        m_error = problem;
        return false;
    }
    if (m_outWrite < 0 || m_wakeWrite < 0) {
        m_error = QStringLiteral("Cannot open the console of the remote session.");
        return false;
    }
    bool hostNotFound = false;
    // The address that answered the first contact when it is known, otherwise the name's first.
    std::vector<Candidate> candidates = openCandidates(m_server, &m_error, &hostNotFound, false);
    if (candidates.empty())
        return false;
    m_socket = candidates.front().fd;
    candidates.front().fd = -1;
    closeCandidates(candidates);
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

int RconLink::commandSpacingMs() const
{
    // The sibling engines allow each address a burst of ten requests, then one a second, for rcon and
    // getstatus together; a command with its echo is two.
    return m_marked ? m_timing.spacingMs : std::max(m_timing.spacingMs, m_timing.siblingSpacingMs);
}

int RconLink::answerWaitMs() const
{
    // Commands queued before the poll go out first, one per spacing; then the answer, confirmed or not.
    return 3 * (commandSpacingMs() + m_timing.answerTimeoutMs) + m_timing.answerTimeoutMs + 500;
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

struct RconLink::OpenAnswer {
    QByteArray command;
    QByteArray challenge;
    qint64 sentMs = 0;
    QByteArray text;
    bool cut = false;
    bool printed = false; // a piece came, even an empty one
};

bool RconLink::takeFromBudget(qsizetype bytes, qint64 now)
{
    if (now - m_budgetWindowMs >= 60000) {
        m_budgetWindowMs = now;
        m_budgetUsed = 0;
        m_budgetNoted = false;
    }
    if (m_budgetUsed + bytes > kConsoleBytesPerMinute)
        return false;
    m_budgetUsed += bytes;
    return true;
}

void RconLink::closeAnswer(OpenAnswer &answer, const QByteArray *echo)
{
    const qint64 now = nowMs();
    QByteArray text = answer.text;
    if (!text.isEmpty() && !text.endsWith('\n'))
        text += '\n';
    // The server prints at least an empty answer to every command it takes: an answer without a
    // single piece means the command was dropped (a rate limit, or lost on the way).
    const bool nothing = !answer.printed;
    if (rcon::commandWord(answer.command) == "status") {
        // The poll reads this block, and kicks by it: it goes out whole and confirmed, or not at all.
        QString problem;
        if (nothing)
            problem = QStringLiteral("no answer came");
        else if (!echo)
            problem = QStringLiteral("its end was not confirmed");
        else if (answer.cut)
            problem = QStringLiteral("it is longer than the link takes");
        else if (answer.text.size() >= ConsoleLog::kBound)
            problem = QStringLiteral("it is longer than the console keeps");
        else
            problem = rcon::statusAnswerProblem(answer.text, *echo);
        if (!problem.isEmpty()) {
            // The note is the poll's signal: it goes out whatever the budget says.
            emitText((kIncompleteStatusNote.toString() + QStringLiteral(" (%1); this poll is skipped.\n").arg(problem))
                         .toLatin1());
            return;
        }
    } else if (nothing) {
        emitText("[No answer came: the server did not take this command, or its answer was lost.]\n");
        return;
    } else {
        if (answer.cut)
            text += QStringLiteral("[The answer was cut at %1 KB.]\n").arg(kMaxAnswerBytes / 1024).toLatin1();
        if (!echo)
            text += "[The end of this answer was not confirmed: a piece of it may be missing.]\n";
    }
    if (takeFromBudget(text.size(), now)) {
        emitText(text);
    } else if (!m_budgetNoted) {
        m_budgetNoted = true;
        emitText("[The server sends more than the console shows: its answers are left out for the rest of "
                 "this minute.]\n");
    }
}

void RconLink::loop()
{
    std::optional<OpenAnswer> open; // the command whose answer is coming in
    QByteArray stray;               // print text that no command asked for
    qint64 strayLastMs = 0;
    qint64 strayWindowMs = 0;
    qsizetype strayTaken = 0;
    qint64 strayDropped = 0;
    qint64 lastSentMs = nowMs(); // the first contact just sent a command
    qint64 lastKeepAliveMs = 0;
    QByteArray keepAliveChallenge;
    bool keepAliveOutstanding = false;
    QByteArray lastClosedChallenge; // of the last answer closed without its echo
    qint64 quitSentMs = 0;
    QByteArray buffer;
    const qint64 spacing = commandSpacingMs();

    const auto addStray = [&](const QByteArray &text, qint64 now) {
        if (now - strayWindowMs >= 60000) {
            strayWindowMs = now;
            strayTaken = 0;
        }
        const QByteArray taken = text.left(std::max<qsizetype>(0, kStrayBytesPerMinute - strayTaken));
        stray += taken;
        strayTaken += taken.size();
        strayDropped += text.size() - taken.size();
        strayLastMs = now;
    };
    // Unasked text is marked line by line: a late piece of a status answer must never read as a status
    // block of its own to the poll.
    const auto flushStray = [&] {
        if (stray.isEmpty())
            return;
        QByteArray marked;
        for (const QByteArray &line : stray.split('\n')) {
            if (!line.isEmpty())
                marked += "(unasked) " + line + '\n';
        }
        emitText(marked);
        stray.clear();
    };

    while (!m_stopping.load()) {
        qint64 now = nowMs();
        const bool quitting = m_quitSent.load();
        // After the quit the server is asked often whether it is still there, and has gone once it
        // stays silent for the short limit, counted from the quit or its last word, whichever is later.
        const qint64 limit = quitting ? m_timing.afterQuitSilenceMs : m_timing.silenceLimitMs;
        const qint64 keepAlive = quitting ? std::min(1000, m_timing.keepAliveMs) : m_timing.keepAliveMs;
        const qint64 silentSince = std::max(m_lastHeardMs.load(), quitSentMs);
        if (now - silentSince >= limit) {
            if (open)
                closeAnswer(*open, nullptr);
            flushStray();
            if (quitting)
                emitText(QStringLiteral("\nThe server at %1 has quit.\n").arg(m_server.label()).toLatin1());
            else
                emitText(QStringLiteral("\nThe server at %1 has not answered for %2 seconds; the session is over.\n")
                             .arg(m_server.label())
                             .arg(limit / 1000)
                             .toLatin1());
            break;
        }

        if (open && now - open->sentMs >= m_timing.answerTimeoutMs) {
            lastClosedChallenge = open->challenge;
            closeAnswer(*open, nullptr);
            open.reset();
        }
        if (!stray.isEmpty() && now - strayLastMs >= 200)
            flushStray();
        if (strayDropped > 0 && now - strayWindowMs >= 60000) {
            emitText(
                QStringLiteral("[%1 bytes the server sent unasked were left out.]\n").arg(strayDropped).toLatin1());
            strayDropped = 0;
        }
        // Lost once an answer would have come by now; a late echo of it is still told apart by its challenge.
        if (keepAliveOutstanding && now - lastKeepAliveMs >= m_timing.answerTimeoutMs)
            keepAliveOutstanding = false;

        // The next command, once the server would take it and the last answer is in. A command never
        // follows a keep-alive that is still unanswered, so every getstatus answer during an answer is
        // the one that ends it, also from a server that does not echo challenges.
        if (!open && !keepAliveOutstanding && now - lastSentMs >= spacing) {
            std::optional<QByteArray> command;
            {
                std::lock_guard lock(m_mutex);
                if (!m_queue.empty()) {
                    command = m_queue.front();
                    m_queue.pop_front();
                }
            }
            if (command) {
                flushStray();
                emitText(']' + *command + '\n');
                open = OpenAnswer{*command, newChallenge(++m_challengeCounter), now, {}, false};
                sendDatagram(m_socket,
                             rcon::request(rcon::commandText(m_password, QString::fromLatin1(*command)), m_marked));
                sendDatagram(m_socket, rcon::request("getstatus " + open->challenge, m_marked));
                lastSentMs = now;
                if (isQuitCommand(*command) && !m_quitSent.exchange(true))
                    quitSentMs = now;
            }
        }
        if (!open && now - std::max(lastKeepAliveMs, m_lastHeardMs.load()) >= keepAlive
            && now - lastKeepAliveMs >= keepAlive) {
            keepAliveChallenge = newChallenge(++m_challengeCounter);
            sendDatagram(m_socket, rcon::request("getstatus " + keepAliveChallenge, m_marked));
            lastKeepAliveMs = now;
            keepAliveOutstanding = true;
        }

        // Sleep until a datagram, a command, or the next thing due.
        qint64 due = std::min(now + 1000, std::max(m_lastHeardMs.load(), quitSentMs) + limit);
        due = std::min(due, std::max(lastKeepAliveMs, m_lastHeardMs.load()) + keepAlive);
        if (open)
            due = std::min(due, open->sentMs + m_timing.answerTimeoutMs);
        if (!stray.isEmpty())
            due = std::min(due, strayLastMs + 200);
        {
            std::lock_guard lock(m_mutex);
            if (!m_queue.empty())
                due = std::min(due, lastSentMs + spacing);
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
        if (!(fds[0].revents & (POLLIN | POLLERR)))
            continue;
        // A bounded batch per turn: a server that never stops sending cannot hold back the commands,
        // the keep-alive or the end of an answer.
        for (int batch = 0; batch < 64; ++batch) {
            if (receiveDatagram(m_socket, buffer) != Received::Datagram)
                break;
            const std::optional<rcon::Answer> parsed = rcon::parseAnswer(buffer);
            if (!parsed || parsed->kind == rcon::Answer::Other)
                continue; // not an answer of the game's: it says nothing about the server being there
            now = nowMs();
            m_lastHeardMs.store(now);
            if (parsed->kind == rcon::Answer::StatusResponse) {
                if (echoes(*parsed, keepAliveChallenge)) {
                    keepAliveOutstanding = false;
                } else if (open && !lastClosedChallenge.isEmpty() && echoes(*parsed, lastClosedChallenge)) {
                    // The late end of the command before, which timed out: what came so far was its.
                    addStray(open->text, now);
                    open->text.clear();
                    open->printed = false;
                    open->cut = false;
                } else if (open
                           && (echoes(*parsed, open->challenge)
                               || rcon::infoBytes(parsed->text, "challenge").isEmpty())) {
                    closeAnswer(*open, &parsed->text);
                    open.reset();
                }
                continue;
            }
            if (open) {
                open->printed = true;
                const qsizetype room = kMaxAnswerBytes - open->text.size();
                if (parsed->text.size() > room)
                    open->cut = true;
                open->text += parsed->text.left(std::max<qsizetype>(0, room));
                continue;
            }
            // Unasked: a late piece of an answer already closed, or a peer that chatters.
            addStray(parsed->text, now);
        }
    }
    m_running.store(false);
    // The end of the console output: the reader sees it close.
    ::close(m_outWrite);
    m_outWrite = -1;
}

} // namespace yrl
