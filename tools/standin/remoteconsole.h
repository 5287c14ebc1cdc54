#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr_in;

namespace yrl::standin {

class StandinServer;

struct RemoteConsoleOptions {
    size_t chunkBytes = 1000;                         // text per "print" datagram, as the game sends it
    std::chrono::milliseconds rconInterval{500};      // per source address; 0: no limit
    bool noMarker = false;                            // the sibling engines' dialect: no 0x01/0x02 byte
    bool silent = false;                              // takes every datagram and answers none
};

// The game's connectionless UDP protocol: "getstatus" and "rcon PASSWORD COMMAND". A datagram runs at
// most one console command, and nothing in it can crash the server or run more.
class RemoteConsole {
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

private:
    void handle(StandinServer &server, std::string_view datagram, const sockaddr_in &from);
    bool admitRcon(uint32_t address, Clock::time_point now);
    void print(const sockaddr_in &to, std::string_view text);
    void send(const sockaddr_in &to, std::string_view body);

    RemoteConsoleOptions options_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::map<uint32_t, Clock::time_point> lastRcon_;
};

} // namespace yrl::standin
