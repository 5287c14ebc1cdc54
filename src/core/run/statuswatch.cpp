#include "statuswatch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <linux/errqueue.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yrl {

// Named, not anonymous: the watch's thread keeps these in its members.
namespace watching {

qint64 clockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A server of many addresses is asked on a few; one has one or two.
constexpr size_t kMaxAddresses = 4;
// Looks are paced so that many servers added at once do not answer in one burst: 200 a second.
constexpr int kLooksPerPace = 4;
constexpr qint64 kPaceMs = 20;
// A name is asked again now and then (its address may move), and sooner once the server misses a look.
constexpr qint64 kResolveAgainMs = 10 * 60 * 1000;
constexpr qint64 kResolveAfterMissMs = 60 * 1000;
// A datagram of the game never exceeds this; anything longer is not an answer of it.
constexpr int kMaxDatagram = 65535;
// Per turn of the loop and socket, so a peer that keeps sending cannot hold back the looks.
constexpr int kBatch = 64;
constexpr QByteArrayView kChallengePrefix("yrlw");

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;
    // In the look under way: the host refused the port (ICMP), or the datagram could not go out.
    bool refused = false;
    bool failed = false;

    const sockaddr *address() const { return reinterpret_cast<const sockaddr *>(&storage); }
    int family() const { return storage.ss_family; }
};

bool sameAddress(const sockaddr_storage &a, const sockaddr_storage &b)
{
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto &x = reinterpret_cast<const sockaddr_in &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in &>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto &x = reinterpret_cast<const sockaddr_in6 &>(a);
        const auto &y = reinterpret_cast<const sockaddr_in6 &>(b);
        return x.sin6_port == y.sin6_port && x.sin6_scope_id == y.sin6_scope_id
               && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

QString numericHost(const Address &address)
{
    char numeric[NI_MAXHOST] = {};
    ::getnameinfo(address.address(), address.length, numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST);
    return QString::fromLatin1(numeric);
}

// getaddrinfo for UDP; `flags` AI_NUMERICHOST never asks a name server. Empty with `error` when it fails.
std::vector<Address> resolveHost(const QByteArray &host, quint16 port, int flags, QString *error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found);
    std::vector<Address> addresses;
    if (rc != 0 || !found) {
        *error = QString::fromLocal8Bit(::gai_strerror(rc));
        return addresses;
    }
    for (addrinfo *a = found; a && addresses.size() < kMaxAddresses; a = a->ai_next) {
        if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        Address address;
        std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        const bool seen = std::any_of(addresses.begin(), addresses.end(), [&](const Address &other) {
            return sameAddress(other.storage, address.storage);
        });
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

// Host names are resolved on a thread of their own: a slow name server must hold up neither the window
// nor the looks at the other servers. Shared with that thread, which is never waited for: a lookup under
// way when the watch ends finishes on its own and finds nobody to tell.
struct Resolver {
    struct Job {
        quint64 entry = 0;
        QByteArray host;
        quint16 port = 0;
    };
    struct Result {
        quint64 entry = 0;
        std::vector<Address> addresses;
        QString error;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    std::deque<Result> results;
    bool stopping = false;
    bool started = false;
    const int readyFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); // the watch's loop polls it

    ~Resolver()
    {
        if (readyFd >= 0)
            ::close(readyFd);
    }

    static void run(const std::shared_ptr<Resolver> &self)
    {
        std::unique_lock lock(self->mutex);
        for (;;) {
            self->wake.wait(lock, [&] { return self->stopping || !self->jobs.empty(); });
            if (self->stopping)
                return;
            const Job job = self->jobs.front();
            self->jobs.pop_front();
            lock.unlock();
            Result result{job.entry, {}, {}};
            result.addresses = resolveHost(job.host, job.port, 0, &result.error);
            lock.lock();
            if (self->stopping)
                return;
            self->results.push_back(std::move(result));
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t n = ::write(self->readyFd, &one, sizeof one);
        }
    }
};

int openSocket(int family)
{
    const int fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    if (family == AF_INET6)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // An unconnected socket hears of a refused port only through its error queue, which names the address.
    const int recvErr = family == AF_INET6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_RECVERR, &on, sizeof on)
                                           : ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    if (recvErr != 0) {
        ::close(fd);
        return -1;
    }
    // Answers of many servers may arrive together.
    const int receiveBuffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    return fd;
}

QByteArray challengeText(quint64 entry, quint64 nonce)
{
    return kChallengePrefix.toByteArray() + QByteArray::number(entry, 36) + '-' + QByteArray::number(nonce, 36);
}

// The entry and nonce of a challenge of ours; false for anything else.
bool parseChallenge(const QByteArray &text, quint64 *entry, quint64 *nonce)
{
    if (!text.startsWith(kChallengePrefix))
        return false;
    const QByteArray rest = text.mid(kChallengePrefix.size());
    const qsizetype dash = rest.indexOf('-');
    if (dash <= 0)
        return false;
    bool entryOk = false;
    bool nonceOk = false;
    *entry = rest.left(dash).toULongLong(&entryOk, 36);
    *nonce = rest.mid(dash + 1).toULongLong(&nonceOk, 36);
    return entryOk && nonceOk && *nonce != 0;
}

bool sendDatagram(int fd, const Address &to, const QByteArray &bytes, int *error)
{
    // A refusal of an earlier datagram is also handed to the next send, which then sends nothing: once more.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::sendto(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL, to.address(), to.length) >= 0)
            return true;
        if (errno != EINTR && errno != ECONNREFUSED)
            break;
    }
    *error = errno;
    return false;
}

} // namespace watching

class StatusWatch::Worker
{
public:
    Worker(StatusWatch *watch, Timing timing);
    ~Worker();

    struct Command {
        enum Kind {
            Watch,
            Unwatch,
            LookNow
        } kind = Watch;
        quint64 entry = 0;
        QString key;
        RemoteServer server;
        std::shared_ptr<RunObserver> observer;
    };
    void post(Command command);

private:
    // Everything the watch keeps of one server: a few hundred bytes.
    struct Watched {
        quint64 entry = 0;
        QString key;
        RemoteServer server;
        std::shared_ptr<RunObserver> observer;
        std::vector<watching::Address> addresses; // empty until resolved
        bool numeric = false;                     // no name to resolve
        bool resolving = false;
        qint64 resolvedMs = 0;
        QString resolveError;
        int answeringAddress = -1; // while it answers there, looks go there alone
        signed char marked = -1;   // the dialect, once known: 1 marked, 0 the sibling engines'
        // The look under way.
        bool looking = false;
        bool waitingForAddress = false;
        bool resent = false;
        qint64 sentMs[2] = {0, 0};
        quint64 challenge[2] = {0, 0}; // the first request's and the second's
        qint64 nextLookMs = 0;
        int missed = 0;
        bool answeredOnce = false;
        // It echoed a challenge once: from then on an answer without one is somebody else's.
        bool echoes = false;
        bool gone = false; // told the observer it stopped answering
    };

    void loop();
    void takeCommands(qint64 now);
    void takeResolved(qint64 now);
    qint64 serviceLooks(qint64 now);
    void startLook(Watched &w, qint64 now);
    void sendRequests(Watched &w, int attempt, qint64 now);
    static bool inLook(const Watched &w, size_t address);
    // Ends the look when none of the addresses it asks can answer any more.
    void endLookIfNowhere(Watched &w, int sendError);
    void finishLook(Watched &w, ServerStatus status);
    void finishUnanswered(Watched &w, ServerStatus::Outcome outcome, const QString &detail = QString());
    void resolve(Watched &w);
    void receive(int fd, qint64 now);
    void receiveErrors(int fd);
    void take(const sockaddr_storage &from, const QByteArray &datagram, qint64 now);
    Watched *byKey(const QString &key);

    StatusWatch *const m_watch;
    const Timing m_timing;
    int m_socket4 = -1;
    int m_socket6 = -1;
    const int m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::shared_ptr<watching::Resolver> m_resolver = std::make_shared<watching::Resolver>();

    std::mutex m_mutex; // guards m_commands and m_stopping
    std::vector<Command> m_commands;
    bool m_stopping = false;

    // The worker thread's own.
    std::map<quint64, Watched> m_servers; // by entry, which never comes again
    QHash<QString, quint64> m_entryOfKey;
    qint64 m_paceStartMs = 0;
    int m_pacedLooks = 0;
    QByteArray m_buffer;

    std::thread m_thread;
};

StatusWatch::Worker::Worker(StatusWatch *watch, Timing timing)
    : m_watch(watch)
    , m_timing(timing)
{
    m_socket4 = watching::openSocket(AF_INET);
    m_socket6 = watching::openSocket(AF_INET6); // -1 where the machine has no IPv6
    m_thread = std::thread(&Worker::loop, this);
}

StatusWatch::Worker::~Worker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    {
        std::lock_guard lock(m_resolver->mutex);
        m_resolver->stopping = true;
    }
    m_resolver->wake.notify_all();
    for (const int fd : {m_socket4, m_socket6, m_wakeFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void StatusWatch::Worker::post(Command command)
{
    {
        std::lock_guard lock(m_mutex);
        m_commands.push_back(std::move(command));
    }
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

StatusWatch::Worker::Watched *StatusWatch::Worker::byKey(const QString &key)
{
    const auto id = m_entryOfKey.constFind(key);
    if (id == m_entryOfKey.constEnd())
        return nullptr;
    const auto found = m_servers.find(*id);
    return found == m_servers.end() ? nullptr : &found->second;
}

void StatusWatch::Worker::takeCommands(qint64 now)
{
    std::vector<Command> commands;
    {
        std::lock_guard lock(m_mutex);
        commands.swap(m_commands);
    }
    for (Command &command : commands) {
        switch (command.kind) {
        case Command::Watch: {
            if (const auto old = m_entryOfKey.constFind(command.key); old != m_entryOfKey.constEnd())
                m_servers.erase(*old);
            Watched w;
            w.entry = command.entry;
            w.key = command.key;
            w.server = command.server;
            w.observer = std::move(command.observer);
            w.nextLookMs = now;
            // An address needs no name server: it is taken here, and a name goes to the resolver at the first look.
            const QByteArray host = (w.server.address.isEmpty() ? w.server.host : w.server.address).toUtf8();
            QString error;
            w.addresses = watching::resolveHost(host, w.server.port, AI_NUMERICHOST, &error);
            w.numeric = !w.addresses.empty();
            m_entryOfKey.insert(command.key, command.entry);
            m_servers.emplace(command.entry, std::move(w));
            break;
        }
        case Command::Unwatch:
            if (const auto old = m_entryOfKey.constFind(command.key); old != m_entryOfKey.constEnd()) {
                m_servers.erase(*old);
                m_entryOfKey.erase(old);
            }
            break;
        case Command::LookNow:
            if (Watched *w = byKey(command.key); w && !w->looking)
                startLook(*w, now);
            break;
        }
    }
}

void StatusWatch::Worker::resolve(Watched &w)
{
    w.resolving = true;
    bool start = false;
    {
        std::lock_guard lock(m_resolver->mutex);
        m_resolver->jobs.push_back({w.entry, w.server.host.toUtf8(), w.server.port});
        start = !std::exchange(m_resolver->started, true);
    }
    if (start)
        std::thread(&watching::Resolver::run, m_resolver).detach();
    else
        m_resolver->wake.notify_one();
}

void StatusWatch::Worker::takeResolved(qint64 now)
{
    quint64 count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_resolver->readyFd, &count, sizeof count);
    std::deque<watching::Resolver::Result> results;
    {
        std::lock_guard lock(m_resolver->mutex);
        results.swap(m_resolver->results);
    }
    for (watching::Resolver::Result &result : results) {
        const auto found = m_servers.find(result.entry);
        if (found == m_servers.end())
            continue; // unwatched or replaced meanwhile
        Watched &w = found->second;
        w.resolving = false;
        w.resolvedMs = now;
        w.resolveError = result.error;
        // A name server that fails for a while leaves the addresses known before.
        if (!result.addresses.empty()) {
            const bool same = result.addresses.size() == w.addresses.size()
                              && std::equal(result.addresses.begin(), result.addresses.end(), w.addresses.begin(),
                                            [](const watching::Address &a, const watching::Address &b) {
                                                return watching::sameAddress(a.storage, b.storage);
                                            });
            if (!same) {
                w.addresses = std::move(result.addresses);
                w.answeringAddress = -1;
            }
        }
        if (w.looking && w.waitingForAddress) {
            w.waitingForAddress = false;
            if (w.addresses.empty())
                finishUnanswered(
                    w, ServerStatus::HostNotFound,
                    //: %1 is the host name, %2 the resolver's reason.
                    QCoreApplication::translate("StatusWatch", "The host name %1 could not be resolved (%2).")
                        .arg(w.server.host, w.resolveError));
            else
                sendRequests(w, 0, now);
        }
    }
}

void StatusWatch::Worker::startLook(Watched &w, qint64 now)
{
    w.looking = true;
    w.resent = false;
    w.nextLookMs = now + m_timing.intervalMs;
    for (watching::Address &a : w.addresses)
        a.refused = a.failed = false;
    const bool resolveAgain = !w.numeric && !w.resolving
                              && (w.addresses.empty() || now - w.resolvedMs >= watching::kResolveAgainMs
                                  || (w.missed > 0 && now - w.resolvedMs >= watching::kResolveAfterMissMs));
    if (resolveAgain)
        resolve(w);
    if (w.addresses.empty()) {
        w.waitingForAddress = true;
        return;
    }
    sendRequests(w, 0, now);
}

void StatusWatch::Worker::sendRequests(Watched &w, int attempt, qint64 now)
{
    w.sentMs[attempt] = now;
    w.challenge[attempt] = QRandomGenerator::system()->generate64() | 1;
    const QByteArray text = "getstatus " + watching::challengeText(w.entry, w.challenge[attempt]);
    // Both dialects until the server has shown which it speaks: each server ignores the other one.
    QByteArray requests[2];
    int count = 0;
    if (w.marked != 0)
        requests[count++] = rcon::request(text, true);
    if (w.marked != 1)
        requests[count++] = rcon::request(text, false);
    int error = 0;
    for (size_t i = 0; i < w.addresses.size(); ++i) {
        watching::Address &to = w.addresses[i];
        if ((w.answeringAddress >= 0 && int(i) != w.answeringAddress) || to.refused || to.failed)
            continue;
        const int fd = to.family() == AF_INET6 ? m_socket6 : m_socket4;
        if (fd < 0) {
            to.failed = true;
            error = EAFNOSUPPORT;
            continue;
        }
        for (int r = 0; r < count && !to.failed; ++r) {
            // A full socket buffer loses the datagram as the network would: the second request covers it.
            if (!watching::sendDatagram(fd, to, requests[r], &error) && error != EAGAIN && error != ENOBUFS)
                to.failed = true;
        }
    }
    endLookIfNowhere(w, error);
}

bool StatusWatch::Worker::inLook(const Watched &w, size_t address)
{
    return w.answeringAddress < 0 || int(address) == w.answeringAddress;
}

void StatusWatch::Worker::endLookIfNowhere(Watched &w, int sendError)
{
    bool anyRefused = false;
    for (size_t i = 0; i < w.addresses.size(); ++i) {
        const watching::Address &a = w.addresses[i];
        if (!inLook(w, i))
            continue;
        if (!a.refused && !a.failed)
            return;
        anyRefused = anyRefused || a.refused;
    }
    if (anyRefused)
        finishUnanswered(w, ServerStatus::NothingListens);
    else
        finishUnanswered(w, ServerStatus::NoAnswer,
                         QStringLiteral("Cannot send to %1: %2.")
                             .arg(w.server.label(), QString::fromLocal8Bit(std::strerror(sendError))));
}

void StatusWatch::Worker::finishUnanswered(Watched &w, ServerStatus::Outcome outcome, const QString &detail)
{
    ServerStatus status;
    status.outcome = outcome;
    status.detail = detail;
    finishLook(w, std::move(status));
}

void StatusWatch::Worker::finishLook(Watched &w, ServerStatus status)
{
    const qint64 wallMs = QDateTime::currentMSecsSinceEpoch();
    w.looking = false;
    w.waitingForAddress = false;
    if (status.outcome == ServerStatus::Answered) {
        w.missed = 0;
        w.answeredOnce = true;
        const bool back = std::exchange(w.gone, false);
        if (w.observer) {
            if (back)
                w.observer->eventHappened(RunEvent{wallMs, RunEventKind::Start, {}});
            PollSample sample;
            sample.timeMs = wallMs;
            sample.humans = status.players - status.bots;
            sample.bots = status.bots;
            sample.map = status.map;
            sample.complete = true;
            sample.humanNames = status.humanNames;
            w.observer->sampleTaken(sample);
        }
    } else {
        ++w.missed;
        // The address that answered may be the one that went: the next look asks all of them.
        w.answeringAddress = -1;
        if (w.answeredOnce && !w.gone && w.missed >= m_timing.missesUntilGone) {
            w.gone = true;
            if (w.observer)
                w.observer->eventHappened(RunEvent{wallMs, RunEventKind::Crash, QStringLiteral("stopped answering")});
        }
    }
    WatchReport report{w.key, std::move(status), wallMs, w.missed};
    QMetaObject::invokeMethod(
        m_watch, [watch = m_watch, entry = w.entry, report = std::move(report)] { watch->deliver(entry, report); },
        Qt::QueuedConnection);
}

qint64 StatusWatch::Worker::serviceLooks(qint64 now)
{
    constexpr qint64 never = std::numeric_limits<qint64>::max();
    if (now - m_paceStartMs >= watching::kPaceMs) {
        m_paceStartMs = now;
        m_pacedLooks = 0;
    }
    qint64 due = never;
    for (auto &[entry, w] : m_servers) {
        if (!w.looking && now >= w.nextLookMs) {
            if (m_pacedLooks >= watching::kLooksPerPace) {
                due = std::min(due, m_paceStartMs + watching::kPaceMs);
                continue;
            }
            ++m_pacedLooks;
            startLook(w, now);
        }
        if (w.looking && !w.waitingForAddress) {
            const qint64 deadline = w.sentMs[0] + m_timing.answerTimeoutMs;
            const qint64 resendAt = w.sentMs[0] + m_timing.answerTimeoutMs / 2;
            if (now >= deadline) {
                finishUnanswered(w, ServerStatus::NoAnswer);
            } else if (!w.resent && now >= resendAt) {
                w.resent = true;
                sendRequests(w, 1, now);
            }
        }
        if (!w.looking)
            due = std::min(due, w.nextLookMs);
        else if (!w.waitingForAddress)
            due = std::min(due, w.resent ? w.sentMs[0] + m_timing.answerTimeoutMs
                                         : w.sentMs[0] + m_timing.answerTimeoutMs / 2);
    }
    return due;
}

void StatusWatch::Worker::receive(int fd, qint64 now)
{
    for (int batch = 0; batch < watching::kBatch; ++batch) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t n = ::recvfrom(fd, m_buffer.data(), size_t(m_buffer.size()), MSG_TRUNC,
                                     reinterpret_cast<sockaddr *>(&from), &length);
        if (n < 0) {
            // A refusal is also reported here once; the error queue tells whom it concerns.
            if (errno == EINTR || errno == ECONNREFUSED)
                continue;
            return;
        }
        if (n <= watching::kMaxDatagram)
            take(from, QByteArray::fromRawData(m_buffer.constData(), qsizetype(n)), now);
    }
}

void StatusWatch::Worker::receiveErrors(int fd)
{
    for (int batch = 0; batch < watching::kBatch; ++batch) {
        sockaddr_storage destination{};
        char payload[256];
        alignas(cmsghdr) char control[512];
        iovec part{payload, sizeof payload};
        msghdr message{};
        message.msg_name = &destination;
        message.msg_namelen = sizeof destination;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (::recvmsg(fd, &message, MSG_ERRQUEUE) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bool refused = false;
        for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
                || (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
                sock_extended_err error;
                std::memcpy(&error, CMSG_DATA(c), sizeof error);
                refused = refused || error.ee_errno == ECONNREFUSED;
            }
        }
        if (!refused)
            continue;
        // The error names the address the request went to; every look under way there hears of it.
        for (auto &[entry, w] : m_servers) {
            if (!w.looking || w.waitingForAddress)
                continue;
            bool concerned = false;
            for (size_t i = 0; i < w.addresses.size(); ++i) {
                if (inLook(w, i) && watching::sameAddress(w.addresses[i].storage, destination)) {
                    w.addresses[i].refused = true;
                    concerned = true;
                }
            }
            if (concerned)
                endLookIfNowhere(w, ECONNREFUSED);
        }
    }
}

void StatusWatch::Worker::take(const sockaddr_storage &from, const QByteArray &datagram, qint64 now)
{
    const std::optional<rcon::Answer> answer = rcon::parseAnswer(datagram);
    if (!answer || answer->kind != rcon::Answer::StatusResponse)
        return;
    const auto addressOf = [&](const Watched &w) {
        for (size_t i = 0; i < w.addresses.size(); ++i) {
            if (watching::sameAddress(w.addresses[i].storage, from))
                return int(i);
        }
        return -1;
    };
    Watched *answered = nullptr;
    int address = -1;
    int attempt = -1;
    const QByteArray challenge = rcon::infoBytes(answer->text, "challenge");
    if (!challenge.isEmpty()) {
        // Ours, for a look under way of that server, and from one of its addresses: anything else is dropped.
        quint64 entry = 0;
        quint64 nonce = 0;
        if (!watching::parseChallenge(challenge, &entry, &nonce))
            return;
        const auto found = m_servers.find(entry);
        if (found == m_servers.end() || !found->second.looking || found->second.waitingForAddress)
            return;
        Watched &w = found->second;
        if (nonce == w.challenge[0])
            attempt = 0;
        else if (w.resent && nonce == w.challenge[1])
            attempt = 1;
        address = addressOf(w);
        if (attempt < 0 || address < 0)
            return;
        answered = &w;
        w.echoes = true;
    } else {
        // A server that does not echo challenges: its address alone says which look it answers.
        for (auto &[entry, w] : m_servers) {
            if (!w.looking || w.waitingForAddress || w.echoes)
                continue;
            address = addressOf(w);
            if (address >= 0) {
                answered = &w;
                attempt = w.resent ? 1 : 0;
                break;
            }
        }
        if (!answered)
            return;
    }
    ServerStatus status = serverStatusFromAnswer(answer->text);
    status.outcome = ServerStatus::Answered;
    status.address = watching::numericHost(answered->addresses[size_t(address)]);
    status.roundTripMs = now - answered->sentMs[attempt];
    answered->marked = answer->marked ? 1 : 0;
    answered->answeringAddress = address;
    finishLook(*answered, std::move(status));
}

void StatusWatch::Worker::loop()
{
    m_buffer.resize(watching::kMaxDatagram + 1);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
        takeCommands(watching::clockMs());
        const qint64 due = serviceLooks(watching::clockMs());
        pollfd fds[4] = {
            {m_wakeFd, POLLIN, 0}, {m_resolver->readyFd, POLLIN, 0}, {m_socket4, POLLIN, 0}, {m_socket6, POLLIN, 0}};
        const int timeout = due == std::numeric_limits<qint64>::max()
                                ? -1
                                : int(std::clamp<qint64>(due - watching::clockMs(), 0, 24 * 3600 * 1000));
        if (::poll(fds, 4, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &count, sizeof count);
        }
        if (fds[1].revents & POLLIN)
            takeResolved(watching::clockMs());
        for (const pollfd &p : {fds[2], fds[3]}) {
            if (p.revents & POLLERR)
                receiveErrors(p.fd);
            if (p.revents & POLLIN)
                receive(p.fd, watching::clockMs());
        }
    }
}

StatusWatch::StatusWatch(QObject *parent)
    : StatusWatch(Timing(), parent)
{
}

StatusWatch::StatusWatch(Timing timing, QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<yrl::WatchReport>();
    timing.intervalMs = std::max(1, timing.intervalMs);
    timing.answerTimeoutMs = std::max(2, timing.answerTimeoutMs);
    timing.missesUntilGone = std::max(1, timing.missesUntilGone);
    m_worker = std::make_unique<Worker>(this, timing);
}

StatusWatch::~StatusWatch()
{
    // Reports still queued for this object go with it.
    m_worker.reset();
}

void StatusWatch::watch(const QString &key, const RemoteServer &server, std::shared_ptr<RunObserver> observer)
{
    const quint64 entry = ++m_lastEntry;
    m_entries.insert(key, entry);
    m_worker->post({Worker::Command::Watch, entry, key, server, std::move(observer)});
}

void StatusWatch::unwatch(const QString &key)
{
    if (m_entries.remove(key) > 0)
        m_worker->post({Worker::Command::Unwatch, 0, key, {}, {}});
}

void StatusWatch::lookNow(const QString &key)
{
    if (m_entries.contains(key))
        m_worker->post({Worker::Command::LookNow, 0, key, {}, {}});
}

QStringList StatusWatch::keys() const
{
    QStringList keys = m_entries.keys();
    keys.sort();
    return keys;
}

void StatusWatch::deliver(quint64 entry, const WatchReport &report)
{
    // Queued before an unwatch() or a new watch() of its key: that entry is no longer watched.
    if (m_entries.value(report.key) == entry)
        emit reported(report);
}

} // namespace yrl
