// vozar_lnxded stand-in: honours the dedicated server's command line, runs console lines from standard
// input and answers "status" in the game's columns; on UDP it answers getstatus and rcon. Fault switches
// come from the environment, so a test or the demo can make it exit, crash, flood, fall silent, garble
// its status answer, refill a kicked player's slot at once, or shape its remote console and the faults
// of the network between it and a client.

#include "consoleoutput.h"
#include "remoteconsole.h"
#include "roster.h"
#include "standinserver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace yrl::standin;
using Clock = StandinServer::Clock;

namespace {

void complain(const std::string &message)
{
    const std::string line = "vozar_lnxded: " + message + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

std::optional<double> numberFromEnvironment(const char *name)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return std::nullopt;
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (*end != '\0' || !(value >= 0)) {
        complain(std::string("ignoring ") + name + "=" + text + ": not a number of 0 or more");
        return std::nullopt;
    }
    return value;
}

bool flagFromEnvironment(const char *name)
{
    const char *text = std::getenv(name);
    return text && std::strcmp(text, "1") == 0;
}

std::optional<long> wholeNumberFromEnvironment(const char *name, long low, long high)
{
    const std::optional<double> value = numberFromEnvironment(name);
    if (!value)
        return std::nullopt;
    if (*value < low || *value > high || *value != static_cast<double>(static_cast<long>(*value))) {
        complain(std::string("ignoring ") + name + ": not a whole number from " + std::to_string(low) + " to "
                 + std::to_string(high));
        return std::nullopt;
    }
    return static_cast<long>(*value);
}

std::optional<Clock::time_point> deadline(Clock::time_point start, const char *name)
{
    const std::optional<double> seconds = numberFromEnvironment(name);
    if (!seconds)
        return std::nullopt;
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*seconds));
}

// Console-looking lines, exactly `bytes` of them, written as fast as the reader takes them.
void flood(ConsoleOutput &output, long long bytes)
{
    std::string chunk;
    long long counter = 0;
    while (bytes > 0) {
        chunk.clear();
        while (bytes > 0 && chunk.size() < 65536) {
            char line[96];
            const int length =
                std::snprintf(line, sizeof line, "Flood %08lld: Bot_Sarge was gunned down by Kessler\n", ++counter);
            std::string piece(line, static_cast<size_t>(std::min<long long>(length, bytes)));
            piece.back() = '\n';
            bytes -= static_cast<long long>(piece.size());
            chunk += piece;
        }
        output.write(chunk);
    }
}

int milliseconds(Clock::time_point now, Clock::time_point then)
{
    if (then <= now)
        return 0;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(then - now).count() + 1;
    return static_cast<int>(std::min<long long>(wait, 24 * 3600 * 1000));
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that has gone shows up as EPIPE on the next write, and we end quietly there.
    std::signal(SIGPIPE, SIG_IGN);
    const Clock::time_point started = Clock::now();
    const std::vector<std::string> args(argv + 1, argv + argc);

    ServerOptions options;
    options.players = Roster::demoPlayers();
    options.ignoreQuit = flagFromEnvironment("STANDIN_IGNORE_QUIT");
    options.seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid());
    if (const char *record = std::getenv("STANDIN_RECORD"))
        options.recordPath = record;
    const char *rosterFile = std::getenv("STANDIN_ROSTER");
    if (rosterFile && *rosterFile) {
        // A table given by a test stays still unless asked otherwise.
        options.liveScores = false;
        std::string error;
        if (!Roster::loadFile(rosterFile, options.players, error)) {
            complain(error + "; starting without players");
            options.players.clear();
        }
    }
    // Milliseconds the command line's "+exec" waits before it reads its file.
    if (const auto delay = wholeNumberFromEnvironment("STANDIN_EXEC_DELAY_MS", 0, 24L * 3600 * 1000))
        options.execDelay = std::chrono::milliseconds(*delay);
    if (const char *changes = std::getenv("STANDIN_SCORE_CHANGES"))
        options.liveScores = std::strcmp(changes, "1") == 0;
    // A roster line, "name<TAB>address[<TAB>score<TAB>ping]".
    if (const char *newcomer = std::getenv("STANDIN_JOIN_AFTER_KICK"); newcomer && *newcomer) {
        options.joinAfterKick = Roster::fromLine(newcomer);
        if (!options.joinAfterKick)
            complain(std::string("ignoring STANDIN_JOIN_AFTER_KICK=") + newcomer + ": no address");
    }
    // "kick": every answer after the first kick, whenever that comes.
    if (const char *from = std::getenv("STANDIN_SHORT_STATUS_FROM"); from && std::strcmp(from, "kick") == 0) {
        options.shortStatusAfterKick = true;
    } else if (const std::optional<double> from = numberFromEnvironment("STANDIN_SHORT_STATUS_FROM")) {
        if (*from >= 1 && *from <= 1e6 && *from == static_cast<int>(*from))
            options.shortStatusFrom = static_cast<int>(*from);
        else
            complain("ignoring STANDIN_SHORT_STATUS_FROM: not a whole number from 1 on");
    }

    // The meaning of each STANDIN_RCON_ switch is told where RemoteConsoleOptions is declared.
    constexpr long kDay = 24L * 3600 * 1000;
    RemoteConsoleOptions remoteOptions;
    remoteOptions.noMarker = flagFromEnvironment("STANDIN_RCON_NO_MARKER");
    remoteOptions.silent = flagFromEnvironment("STANDIN_RCON_SILENT");
    if (const auto chunk = wholeNumberFromEnvironment("STANDIN_RCON_CHUNK", 1, RemoteConsole::kMaxChunk))
        remoteOptions.chunkBytes = static_cast<size_t>(*chunk);
    if (const auto interval = wholeNumberFromEnvironment("STANDIN_RCON_RATE_MS", 0, kDay))
        remoteOptions.rconInterval = std::chrono::milliseconds(*interval);
    if (const auto piece = wholeNumberFromEnvironment("STANDIN_RCON_LOSE_PIECE", 0, 1000000))
        remoteOptions.losePiece = static_cast<size_t>(*piece);
    if (const auto delay = wholeNumberFromEnvironment("STANDIN_RCON_DELAY_PIECE_MS", 0, kDay))
        remoteOptions.pieceDelay = std::chrono::milliseconds(*delay);
    if (const auto bytes = wholeNumberFromEnvironment("STANDIN_RCON_FLOOD_BYTES", 0, RemoteConsole::kMaxChunk))
        remoteOptions.floodBytes = static_cast<size_t>(*bytes);
    if (const auto interval = wholeNumberFromEnvironment("STANDIN_RCON_CHATTER_MS", 0, kDay))
        remoteOptions.chatterInterval = std::chrono::milliseconds(*interval);
    if (const char *kind = std::getenv("STANDIN_RCON_CHATTER_KIND"); kind && *kind) {
        if (std::strcmp(kind, "other") == 0)
            remoteOptions.chatterKind = RemoteConsoleOptions::Chatter::Other;
        else if (std::strcmp(kind, "print") != 0)
            complain(std::string("ignoring STANDIN_RCON_CHATTER_KIND=") + kind + ": neither print nor other");
    }
    if (const char *layout = std::getenv("STANDIN_RCON_LAYOUT"); layout && *layout) {
        if (std::strcmp(layout, "sibling") == 0)
            remoteOptions.siblingLayout = true;
        else if (std::strcmp(layout, "game") != 0)
            complain(std::string("ignoring STANDIN_RCON_LAYOUT=") + layout + ": neither game nor sibling");
    }
    options.siblingRemoteAnswers = remoteOptions.siblingLayout;

    ConsoleOutput output;
    StandinServer server(output, options);
    server.recordArguments(args);
    if (flagFromEnvironment("STANDIN_EXIT_AT_ONCE")) {
        complain("exiting at once (STANDIN_EXIT_AT_ONCE)");
        return 1;
    }

    const std::optional<Clock::time_point> exitAt = deadline(started, "STANDIN_EXIT_AFTER");
    const std::optional<Clock::time_point> crashAt = deadline(started, "STANDIN_CRASH_AFTER");
    std::optional<Clock::time_point> closeOutputAt = deadline(started, "STANDIN_CLOSE_OUTPUT_AFTER");

    server.start(args);
    // Opened once the command line has run, so its net_port and net_ip count. A port in use (another
    // server, a test running beside us) leaves the console on standard input working.
    RemoteConsole remote(remoteOptions);
    std::string remoteError;
    if (!server.quitting()) {
        if (remote.open(server.cvarText("net_ip"), server.cvarText("net_port"), remoteError))
            complain("remote console on UDP " + server.cvarText("net_ip") + ":" + server.cvarText("net_port"));
        else
            complain(remoteError + "; no remote console");
    }
    if (const std::optional<double> bytes = numberFromEnvironment("STANDIN_FLOOD_BYTES"); bytes && !server.quitting())
        flood(output, static_cast<long long>(*bytes));

    bool inputOpen = true;
    bool watchOutput = true;
    while (!server.quitting()) {
        const Clock::time_point now = Clock::now();
        if (crashAt && now >= *crashAt) {
            complain("crashing on purpose (STANDIN_CRASH_AFTER)");
            std::abort();
        }
        if (exitAt && now >= *exitAt) {
            output.line("----- Server Shutdown (STANDIN_EXIT_AFTER) -----");
            remote.finish();
            return 0;
        }
        if (closeOutputAt && now >= *closeOutputAt) {
            output.detach();
            closeOutputAt.reset();
        }
        server.tick(now);
        remote.transmit(now);

        std::optional<Clock::time_point> wake = server.nextWake();
        for (const auto &timer : {exitAt, crashAt, closeOutputAt, remote.nextWake()}) {
            if (timer && (!wake || *timer < *wake))
                wake = timer;
        }
        // Standard output is watched for errors only: a pipe whose reader has gone reports one.
        pollfd fds[3];
        nfds_t count = 0;
        int inputIndex = -1;
        int outputIndex = -1;
        int remoteIndex = -1;
        if (inputOpen) {
            inputIndex = static_cast<int>(count);
            fds[count++] = {STDIN_FILENO, POLLIN, 0};
        }
        if (watchOutput) {
            outputIndex = static_cast<int>(count);
            fds[count++] = {STDOUT_FILENO, 0, 0};
        }
        if (remote.fd() >= 0) {
            // POLLOUT only while a flood runs or the socket was full: a writable socket would wake us at once.
            remoteIndex = static_cast<int>(count);
            fds[count++] = {remote.fd(), static_cast<short>(POLLIN | (remote.wantsToWrite() ? POLLOUT : 0)), 0};
        }
        const int ready = ::poll(fds, count, wake ? milliseconds(now, *wake) : -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            complain(std::string("poll failed: ") + std::strerror(errno));
            return 1;
        }
        if (outputIndex >= 0 && fds[outputIndex].revents) {
            if (fds[outputIndex].revents & POLLNVAL)
                watchOutput = false;
            else
                return 0;
        }
        // Datagrams before standard input: what was sent before a console line is run before it.
        if (remoteIndex >= 0 && (fds[remoteIndex].revents & ~POLLOUT))
            remote.receive(server);
        if (inputIndex >= 0 && fds[inputIndex].revents && !server.quitting()) {
            char buffer[4096];
            const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (got > 0) {
                server.feed(std::string_view(buffer, static_cast<size_t>(got)));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
                // Like a server whose console was closed, keep running without it until quit or a signal.
                server.endOfInput();
                inputOpen = false;
            }
        }
    }
    remote.finish();
    return 0;
}
