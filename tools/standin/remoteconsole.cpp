#include "remoteconsole.h"

#include "standinserver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yrl::standin {

namespace {

constexpr std::string_view kPrefix("\xff\xff\xff\xff", 4);
constexpr char kToServer = 0x02;
constexpr char kToClient = 0x01;
constexpr size_t kMaxRequest = 16384; // the engine's largest message; anything longer is not a request
constexpr size_t kMaxStatus = 16384;  // players that do not fit are left out of a status answer
constexpr size_t kMaxChallenge = 64;
constexpr int kBatch = 64;
constexpr size_t kMaxRateEntries = 4096;
constexpr int kSendTries = 3;
constexpr int kSendWaitMs = 200;
constexpr size_t kChunk = 1000;
constexpr size_t kSiblingChunk = 1007; // ioquake3's redirect buffer, 1008 bytes with its NUL
constexpr int kFloodBatch = 32;        // per client and loop turn, so requests and standard input keep theirs
constexpr size_t kMaxPeers = 1024;
constexpr size_t kMaxQueued = 4096; // datagrams waiting for one client; more are lost, as on a busy line

struct Request {
    enum class Kind {
        Status,
        Rcon
    } kind = Kind::Status;
    std::string word;    // the challenge of getstatus, the password of rcon
    std::string command; // rcon: the rest of the line, quotes kept
};

// ioquake3 checks the password as a word, quotes honoured, but runs what follows the first blank after it
// in the raw text: 4 characters for "rcon", then blanks, then anything up to a blank, then blanks. So
// `rcon "my pass" status` passes the check for the password "my pass" and then runs `pass" status`.
std::string_view siblingCommand(std::string_view line)
{
    line.remove_prefix(std::min<size_t>(4, line.size()));
    size_t at = 0;
    while (at < line.size() && line[at] == ' ')
        ++at;
    while (at < line.size() && line[at] != ' ')
        ++at;
    while (at < line.size() && line[at] == ' ')
        ++at;
    return line.substr(at);
}

bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// One word as the console reads it: in double quotes (an unterminated quote runs to the end) or up to a
// blank or a quote.
std::string_view nextWord(std::string_view &rest)
{
    while (!rest.empty() && isBlank(rest.front()))
        rest.remove_prefix(1);
    if (rest.empty())
        return {};
    if (rest.front() == '"') {
        rest.remove_prefix(1);
        const size_t end = std::min(rest.find('"'), rest.size());
        const std::string_view word = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return word;
    }
    size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end]) && rest[end] != '"')
        ++end;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
}

std::optional<Request> parseRequest(std::string_view datagram, bool noMarker, bool sibling)
{
    if (datagram.size() > kMaxRequest || datagram.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    datagram.remove_prefix(kPrefix.size());
    // Each dialect ignores the other's requests, so a client learns which one it talks to.
    const bool marked = !datagram.empty() && datagram.front() == kToServer;
    if (marked == noMarker)
        return std::nullopt;
    if (marked)
        datagram.remove_prefix(1);
    // A request is one line; whatever follows a line break or a NUL is no part of it.
    datagram = datagram.substr(0, datagram.find_first_of(std::string_view("\r\n\0", 3)));

    std::string_view rest = datagram;
    const std::string_view name = nextWord(rest);
    Request request;
    if (sameWord(name, "getstatus")) {
        request.kind = Request::Kind::Status;
        request.word = std::string(nextWord(rest).substr(0, kMaxChallenge));
    } else if (sameWord(name, "rcon")) {
        request.kind = Request::Kind::Rcon;
        request.word = std::string(nextWord(rest));
        while (!rest.empty() && isBlank(rest.front()))
            rest.remove_prefix(1);
        request.command = std::string(sibling ? siblingCommand(datagram) : rest);
    } else {
        return std::nullopt;
    }
    return request;
}

// A value of the info string; a backslash would start a key of its own, a line break end the string.
std::string infoValue(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f || c == '\\'; }, '?');
    return text;
}

std::string printableName(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }, '?');
    return text;
}

// "\key\value..." on one line, then "SCORE PING "NAME"" per player; addresses stay private.
std::string statusBody(const StandinServer &server, const std::string &challenge)
{
    std::string body = "statusResponse\n";
    for (const char *key : {"sv_hostname", "mapname", "g_gametype", "sv_maxclients", "net_port"})
        body += std::string("\\") + key + "\\" + infoValue(server.cvarText(key));
    if (!challenge.empty())
        body += "\\challenge\\" + infoValue(challenge);
    body += '\n';
    for (const Client &client : server.clients()) {
        const std::string line = std::to_string(client.score) + " " + std::to_string(client.ping) + " \""
                                 + printableName(client.name) + "\"\n";
        if (body.size() + line.size() > kMaxStatus)
            break;
        body += line;
    }
    return body;
}

// Lines as the console shows them, `bytes` in all, the last one ended by the last byte.
std::string floodText(size_t bytes)
{
    std::string text;
    text.reserve(bytes);
    for (unsigned long line = 1; text.size() < bytes; ++line)
        text += "Flood " + std::to_string(line) + ": Bot_Sarge was gunned down by Kessler\n";
    text.resize(bytes);
    if (!text.empty())
        text.back() = '\n';
    return text;
}

uint64_t peerKey(const sockaddr_in &address)
{
    return (static_cast<uint64_t>(address.sin_addr.s_addr) << 16) | address.sin_port;
}

} // namespace

RemoteConsole::RemoteConsole(RemoteConsoleOptions options)
    : options_(options)
    , buffer_(65536)
{
    chunkBytes_ =
        std::clamp<size_t>(options_.chunkBytes.value_or(options_.siblingLayout ? kSiblingChunk : kChunk), 1, kMaxChunk);
    if (options_.floodBytes > 0)
        floodPacket_ = packet("print\n" + floodText(std::min(options_.floodBytes, kMaxChunk)));
}

RemoteConsole::~RemoteConsole()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RemoteConsole::open(const std::string &address, const std::string &port, std::string &error)
{
    const std::string where = address + ":" + port;
    char *end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end != '\0' || number < 1 || number > 65535) {
        error = "net_port " + port + " is no UDP port";
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(number));
    const std::string host = address == "localhost" ? "127.0.0.1" : address;
    if (::inet_pton(AF_INET, host.c_str(), &local.sin_addr) != 1) {
        error = "net_ip " + address + " is no IPv4 address";
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("couldn't open a UDP socket: ") + std::strerror(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        error = "couldn't listen on UDP " + where + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return true;
}

void RemoteConsole::receive(StandinServer &server)
{
    for (int taken = 0; fd_ >= 0 && taken < kBatch && !server.quitting(); ++taken) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC gives the datagram's whole length, so one larger than the buffer is known as such.
        const ssize_t got = ::recvfrom(fd_, buffer_.data(), buffer_.size(), MSG_TRUNC | MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr *>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return; // nothing more waiting, or an error reported for an earlier answer
        }
        if (options_.silent || static_cast<size_t>(got) > buffer_.size() || from.sin_family != AF_INET)
            continue;
        handle(server, std::string_view(buffer_.data(), static_cast<size_t>(got)), from);
    }
}

void RemoteConsole::handle(StandinServer &server, std::string_view datagram, const sockaddr_in &from)
{
    const std::optional<Request> request = parseRequest(datagram, options_.noMarker, options_.siblingLayout);
    if (!request)
        return;
    const Clock::time_point now = Clock::now();
    Peer &to = peer(from);
    if (options_.chatterInterval.count() > 0 && !to.nextChatter)
        to.nextChatter = now + options_.chatterInterval;
    if (request->kind == Request::Kind::Status) {
        queue(to, statusBody(server, request->word), nextSlot(to, now));
        flushPeer(to, now);
        return;
    }
    if (!floodPacket_.empty() && !to.flooding) {
        to.flooding = true;
        ++flooders_;
    }
    // Every rcon counts, a wrong password too, so guessing goes no faster than the limit.
    if (!admitRcon(from.sin_addr.s_addr, now))
        return;
    const std::string password = server.cvarText("rconPassword");
    if (password.empty())
        print(to, {"No rconpassword set on the server.\n"}, now);
    else if (request->word != password)
        print(to, {"Bad rconpassword.\n"}, now);
    else
        print(to, server.remoteCommand(request->command), now);
    flushPeer(to, now);
}

bool RemoteConsole::admitRcon(uint32_t address, Clock::time_point now)
{
    const auto interval = options_.rconInterval;
    if (interval.count() <= 0)
        return true;
    const auto found = lastRcon_.find(address);
    if (found != lastRcon_.end() && now - found->second < interval)
        return false;
    if (lastRcon_.size() >= kMaxRateEntries) {
        std::erase_if(lastRcon_, [&](const auto &entry) { return now - entry.second >= interval; });
        // Still full: a crowd of senders; forgetting them all only loosens the limit for a moment.
        if (lastRcon_.size() >= kMaxRateEntries)
            lastRcon_.clear();
    }
    lastRcon_[address] = now;
    return true;
}

RemoteConsole::Peer &RemoteConsole::peer(const sockaddr_in &from)
{
    const uint64_t key = peerKey(from);
    if (const auto found = peers_.find(key); found != peers_.end())
        return found->second;
    if (peers_.size() >= kMaxPeers) {
        // A crowd of senders: forget those that wait for nothing first, then everybody.
        std::erase_if(peers_, [](const auto &entry) {
            return entry.second.outbox.empty() && !entry.second.flooding && !entry.second.nextChatter;
        });
        if (peers_.size() >= kMaxPeers)
            peers_.clear();
        flooders_ = static_cast<size_t>(
            std::count_if(peers_.begin(), peers_.end(), [](const auto &entry) { return entry.second.flooding; }));
    }
    Peer &added = peers_[key];
    added.address = from;
    return added;
}

std::vector<std::string> RemoteConsole::pieces(const std::vector<std::string> &printed) const
{
    std::vector<std::string> result;
    if (!options_.siblingLayout) {
        // Each piece is a whole "print" datagram of its own; the client joins them (no count, no end mark).
        // A command that printed nothing still gets one, empty.
        std::string text;
        for (const std::string &call : printed)
            text += call;
        size_t at = 0;
        do {
            result.push_back(text.substr(at, chunkBytes_));
            at += chunkBytes_;
        } while (at < text.size());
        return result;
    }
    // ioquake3 gathers print calls and sends what it has when the next call would not fit, and the rest at
    // the end (empty when nothing was printed). A call longer than a whole piece is cut here, where ioquake3
    // would send an empty piece and drop the call's end.
    std::string gathered;
    for (std::string_view call : printed) {
        if (gathered.size() + call.size() > chunkBytes_ && !gathered.empty()) {
            result.push_back(std::move(gathered));
            gathered.clear();
        }
        while (call.size() > chunkBytes_) {
            result.emplace_back(call.substr(0, chunkBytes_));
            call.remove_prefix(chunkBytes_);
        }
        gathered += call;
    }
    result.push_back(std::move(gathered));
    return result;
}

void RemoteConsole::print(Peer &to, const std::vector<std::string> &printed, Clock::time_point now)
{
    const std::vector<std::string> cut = pieces(printed);
    const Clock::time_point first = nextSlot(to, now);
    for (size_t index = 0; index < cut.size(); ++index) {
        // A lost piece still takes its turn on the way.
        if (index + 1 == options_.losePiece)
            continue;
        queue(to, "print\n" + cut[index], first + options_.pieceDelay * static_cast<int>(index));
    }
}

RemoteConsole::Clock::time_point RemoteConsole::nextSlot(const Peer &peer, Clock::time_point now) const
{
    return peer.outbox.empty() ? now : std::max(now, peer.outbox.back().due);
}

void RemoteConsole::queue(Peer &to, std::string_view body, Clock::time_point due)
{
    if (to.outbox.size() >= kMaxQueued)
        return;
    to.outbox.push_back({due, packet(body)});
}

std::string RemoteConsole::packet(std::string_view body) const
{
    std::string whole(kPrefix);
    if (!options_.noMarker)
        whole += kToClient;
    whole += body;
    return whole;
}

bool RemoteConsole::flushPeer(Peer &peer, Clock::time_point now)
{
    while (!peer.outbox.empty() && peer.outbox.front().due <= now) {
        if (sendPacket(peer, peer.outbox.front().packet) == Sent::Full) {
            full_ = true;
            return false;
        }
        peer.outbox.pop_front();
    }
    return true;
}

RemoteConsole::Sent RemoteConsole::sendPacket(const Peer &peer, const std::string &packet)
{
    for (;;) {
        const ssize_t sent = ::sendto(fd_, packet.data(), packet.size(), 0,
                                      reinterpret_cast<const sockaddr *>(&peer.address), sizeof peer.address);
        if (sent >= 0)
            return Sent::Yes;
        if (errno == EINTR)
            continue;
        // UDP: anything but a full send buffer loses the datagram, as on the wire.
        return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Full : Sent::Lost;
    }
}

void RemoteConsole::transmit(Clock::time_point now)
{
    if (fd_ < 0)
        return;
    full_ = false;
    for (auto &[key, peer] : peers_) {
        if (!peer.nextChatter || now < *peer.nextChatter)
            continue;
        ++peer.chatterCount;
        const std::string number = std::to_string(peer.chatterCount);
        queue(peer,
              options_.chatterKind == RemoteConsoleOptions::Chatter::Print ? "print\nchatter " + number + "\n"
                                                                           : "infoResponse\n\\chatter\\" + number,
              nextSlot(peer, now));
        *peer.nextChatter += options_.chatterInterval;
        if (*peer.nextChatter <= now) // fell behind (a stopped process, a busy machine): no burst to catch up
            peer.nextChatter = now + options_.chatterInterval;
    }
    for (auto &[key, peer] : peers_) {
        if (!flushPeer(peer, now))
            return;
    }
    if (flooders_ == 0)
        return;
    for (auto &[key, peer] : peers_) {
        for (int sent = 0; peer.flooding && sent < kFloodBatch; ++sent) {
            if (sendPacket(peer, floodPacket_) == Sent::Full) {
                full_ = true;
                return;
            }
        }
    }
}

std::optional<RemoteConsole::Clock::time_point> RemoteConsole::nextWake() const
{
    std::optional<Clock::time_point> wake;
    auto consider = [&wake](Clock::time_point when) {
        if (!wake || when < *wake)
            wake = when;
    };
    for (const auto &[key, peer] : peers_) {
        if (peer.nextChatter)
            consider(*peer.nextChatter);
        // Held up by a full socket, what is due waits for POLLOUT instead of a timer.
        if (!peer.outbox.empty() && !full_)
            consider(peer.outbox.front().due);
    }
    return wake;
}

bool RemoteConsole::wantsToWrite() const
{
    return fd_ >= 0 && (full_ || flooders_ > 0);
}

void RemoteConsole::finish()
{
    for (int tries = 0; fd_ >= 0 && tries < kSendTries; ++tries) {
        const Clock::time_point now = Clock::now();
        full_ = false;
        for (auto &[key, peer] : peers_) {
            if (!flushPeer(peer, now))
                break;
        }
        if (!full_)
            return;
        pollfd out{fd_, POLLOUT, 0};
        ::poll(&out, 1, kSendWaitMs);
    }
}

} // namespace yrl::standin
