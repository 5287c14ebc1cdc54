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
constexpr size_t kMaxRequest = 16384;  // the engine's largest message; anything longer is not a request
constexpr size_t kMaxStatus = 16384;   // players that do not fit are left out of a status answer
constexpr size_t kMaxChallenge = 64;
constexpr int kBatch = 64;
constexpr size_t kMaxRateEntries = 4096;
constexpr int kSendTries = 3;
constexpr int kSendWaitMs = 200;

struct Request {
    enum class Kind { Status, Rcon } kind = Kind::Status;
    std::string word;    // the challenge of getstatus, the password of rcon
    std::string command; // rcon: the rest of the line, quotes kept
};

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

std::optional<Request> parseRequest(std::string_view datagram, bool noMarker)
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
        request.command = std::string(rest);
    } else {
        return std::nullopt;
    }
    return request;
}

// A value of the info string; a backslash would start a key of its own, a line break end the string.
std::string infoValue(std::string text)
{
    std::replace_if(text.begin(), text.end(),
                    [](unsigned char c) { return c < ' ' || c == 0x7f || c == '\\'; }, '?');
    return text;
}

std::string printableName(std::string text)
{
    std::replace_if(text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }, '?');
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
        const std::string line = std::to_string(client.score) + " " + std::to_string(client.ping) + " \"" +
                                 printableName(client.name) + "\"\n";
        if (body.size() + line.size() > kMaxStatus)
            break;
        body += line;
    }
    return body;
}

} // namespace

RemoteConsole::RemoteConsole(RemoteConsoleOptions options) : options_(options), buffer_(65536)
{
    options_.chunkBytes = std::clamp<size_t>(options_.chunkBytes, 1, kMaxChunk);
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
    const std::optional<Request> request = parseRequest(datagram, options_.noMarker);
    if (!request)
        return;
    if (request->kind == Request::Kind::Status) {
        send(from, statusBody(server, request->word));
        return;
    }
    // Every rcon counts, a wrong password too, so guessing goes no faster than the limit.
    if (!admitRcon(from.sin_addr.s_addr, Clock::now()))
        return;
    const std::string password = server.cvarText("rconPassword");
    if (password.empty()) {
        print(from, "No rconpassword set on the server.\n");
        return;
    }
    if (request->word != password) {
        print(from, "Bad rconpassword.\n");
        return;
    }
    print(from, server.remoteCommand(request->command));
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

void RemoteConsole::print(const sockaddr_in &to, std::string_view text)
{
    // Each piece is a whole "print" datagram of its own; the client joins them (no count, no end mark).
    // A command that printed nothing still gets one, empty.
    do {
        const std::string_view piece = text.substr(0, options_.chunkBytes);
        send(to, "print\n" + std::string(piece));
        text.remove_prefix(piece.size());
    } while (!text.empty());
}

void RemoteConsole::send(const sockaddr_in &to, std::string_view body)
{
    std::string packet(kPrefix);
    if (!options_.noMarker)
        packet += kToClient;
    packet += body;
    for (int tries = 0; tries < kSendTries;) {
        if (::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) >= 0)
            return;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return; // UDP: an answer that cannot leave is lost, as on the wire
        // A long answer can fill the socket's send buffer; give it a moment to drain.
        pollfd out{fd_, POLLOUT, 0};
        ::poll(&out, 1, kSendWaitMs);
        ++tries;
    }
}

} // namespace yrl::standin
