#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yrl::standin {

class StandinServer;

// Each field is switched by the environment variable named beside it (read in main.cpp).
struct RemoteConsoleOptions {
    enum class Chatter {
        Print,
        Other
    };

    // STANDIN_RCON_CHUNK: text per "print" datagram, 1000 unless given, as the game sends it. In the sibling
    // layout the answer is packed print call by print call into pieces of at most this much, 1007 unless given.
    std::optional<size_t> chunkBytes;
    // STANDIN_RCON_RATE_MS: one rcon per this long per source address; 0: no limit.
    std::chrono::milliseconds rconInterval{500};
    // STANDIN_RCON_NO_MARKER=1: the sibling engines' dialect, without the 0x01/0x02 byte.
    bool noMarker = false;
    // STANDIN_RCON_SILENT=1: takes every datagram and answers none (nor floods, nor chatters).
    bool silent = false;

    // The network faults a client has to live with. Whatever one client is sent leaves in the order it was
    // made, answers, getstatus answers and chatter alike; only the flood runs beside that order.

    // STANDIN_RCON_LOSE_PIECE=k (k >= 1): piece k of every rcon answer that has at least k pieces is lost on
    // the way (never sent); shorter answers arrive whole. 0: nothing is lost.
    size_t losePiece = 0;
    // STANDIN_RCON_DELAY_PIECE_MS=ms: each piece of an rcon answer after the first leaves ms after the one
    // before it; everything sent to that client later (answers, getstatus answers, chatter) waits behind.
    std::chrono::milliseconds pieceDelay{0};
    // STANDIN_RCON_FLOOD_BYTES=n (up to kMaxChunk): from a client's first rcon request on, "print" datagrams of
    // n bytes of filler lines stream to it back to back, as fast as the socket takes them, until we end; a
    // batch per loop turn, so requests and standard input are still served. 0: no flood.
    size_t floodBytes = 0;
    // STANDIN_RCON_CHATTER_MS=ms: from a client's first request (getstatus or rcon) on, one stray datagram
    // every ms. STANDIN_RCON_CHATTER_KIND=print (the default) sends "print\nchatter N\n", other sends
    // "infoResponse\n\chatter\N", which is no print answer; N counts from 1 per client. 0: no chatter.
    std::chrono::milliseconds chatterInterval{0};
    Chatter chatterKind = Chatter::Print;
    // STANDIN_RCON_LAYOUT=sibling: answers over the remote console as the sibling engine ioquake3 gives them:
    // its status columns (standard output keeps the game's), its "unknown command: NAME", its way of finding
    // the command (the password is checked as a quoted word, but the command starts after the next blank in
    // the raw text), and pieces cut between its print calls when its 1008-byte buffer would overflow.
    bool siblingLayout = false;
};

// The game's connectionless UDP protocol: "getstatus" and "rcon PASSWORD COMMAND". A datagram runs at
// most one console command, and nothing in it can crash the server or run more.
class RemoteConsole
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr size_t kMaxChunk = 65000; // what still fits one datagram with its header

    explicit RemoteConsole(RemoteConsoleOptions options);
    ~RemoteConsole();
    RemoteConsole(const RemoteConsole &) = delete;
    RemoteConsole &operator=(const RemoteConsole &) = delete;

    // Listens on address:port (IPv4); false with the reason in `error` when it cannot.
    bool open(const std::string &address, const std::string &port, std::string &error);
    int fd() const { return fd_; }

    // Answers the datagrams waiting, a bounded batch at a time so standard input keeps its turn.
    void receive(StandinServer &server);

    // Sends what is due: queued datagrams, chatter, a batch of each flood. Never waits.
    void transmit(Clock::time_point now);
    // When transmit has something to do next, unless the socket must take more first (wantsToWrite).
    std::optional<Clock::time_point> nextWake() const;
    // The socket was full, or a flood runs: the main loop waits for it to take more (POLLOUT).
    bool wantsToWrite() const;
    // On the way out: what is due leaves, waiting a moment for a full socket; later pieces are dropped.
    void finish();

private:
    struct Datagram {
        Clock::time_point due;
        std::string packet;
    };
    // Everything we know about one client address and port.
    struct Peer {
        sockaddr_in address{};
        std::deque<Datagram> outbox; // in the order made; `due` never goes down
        bool flooding = false;
        std::optional<Clock::time_point> nextChatter;
        unsigned long long chatterCount = 0;
    };
    enum class Sent {
        Yes,
        Full,
        Lost
    };

    void handle(StandinServer &server, std::string_view datagram, const sockaddr_in &from);
    bool admitRcon(uint32_t address, Clock::time_point now);
    Peer &peer(const sockaddr_in &from);
    // An rcon answer, from what the command printed (one element per print call), cut into pieces.
    void print(Peer &to, const std::vector<std::string> &printed, Clock::time_point now);
    std::vector<std::string> pieces(const std::vector<std::string> &printed) const;
    // The earliest a datagram made now may leave: not before those made earlier.
    Clock::time_point nextSlot(const Peer &peer, Clock::time_point now) const;
    void queue(Peer &to, std::string_view body, Clock::time_point due);
    std::string packet(std::string_view body) const;
    // Sends the client's datagrams that are due, in order; false when the socket is full.
    bool flushPeer(Peer &peer, Clock::time_point now);
    Sent sendPacket(const Peer &peer, const std::string &packet);

    RemoteConsoleOptions options_;
    size_t chunkBytes_ = 1000;
    int fd_ = -1;
    bool full_ = false;   // the last send found the socket full; transmit waits for POLLOUT
    size_t flooders_ = 0; // clients being flooded
    std::vector<char> buffer_;
    std::string floodPacket_;
    std::map<uint32_t, Clock::time_point> lastRcon_;
    std::map<uint64_t, Peer> peers_;
};

} // namespace yrl::standin
