#pragma once

#include "consoleoutput.h"
#include "consoleparser.h"
#include "roster.h"

#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace yrl::standin {

struct ServerOptions {
    std::vector<Client> players;
    bool liveScores = true; // somebody scores every few seconds, and kicked bots are replaced
    bool ignoreQuit = false;
    std::string recordPath;              // every command run is appended here when not empty
    std::optional<Client> joinAfterKick; // takes the slot of the first client kicked, as soon as he is gone
    int shortStatusFrom = 0; // from this status block on (the first is 1), a player line is cut short; 0: never
    bool shortStatusAfterKick = false; // so is every status block after the first kick
    // What the remote console gets reads as ioquake3's: its status columns and its unknown-command line.
    // Standard output keeps the game's.
    bool siblingRemoteAnswers = false;
    unsigned seed = 0;
    // The command line's "+exec" reads its file this much later, so a test can change the file between
    // the start and the reading. Later execs are not delayed.
    std::chrono::milliseconds execDelay{0};
};

// The console of the stand-in server: cvars, the map, the roster and the commands the launcher uses.
class StandinServer
{
public:
    using Clock = std::chrono::steady_clock;

    StandinServer(ConsoleOutput &output, ServerOptions options);
    ~StandinServer();
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    void recordArguments(const std::vector<std::string> &args);
    // Runs the "+command words..." groups of the command line, in order.
    void start(const std::vector<std::string> &args);

    // Bytes from standard input; every complete line is run as it arrives.
    void feed(std::string_view bytes);
    void endOfInput();
    void execute(std::string_view text);
    // A command that came over the remote console: its first command only, run as a console line would
    // be. Returns everything it printed, one element per print call; the same goes to standard output as
    // usual (in the game's layout where the remote answer reads as ioquake3's).
    std::vector<std::string> remoteCommand(std::string_view text);

    // The value of a cvar, empty when it was never set.
    std::string cvarText(const std::string &name) const;
    const std::vector<Client> &clients() const { return roster_.clients(); }

    void tick(Clock::time_point now);
    std::optional<Clock::time_point> nextWake() const;
    bool quitting() const { return quitting_; }

private:
    void run(const std::string &text, const ConsoleCommand &command);
    void record(std::string_view line);
    void print(std::string_view line) { output_.line(line); }
    // `line` on standard output; over the remote console in the sibling layout, `sibling` instead.
    void printOr(std::string_view line, std::string_view sibling);
    void printAll(const std::vector<std::string> &lines);

    void exec(const ConsoleCommand &command);
    void loadMap(const ConsoleCommand &command);
    void status();
    void say(const ConsoleCommand &command);
    void clientKick(const ConsoleCommand &command);
    void quit();
    void setCvar(const std::string &name, const std::string &value);
    const std::string *cvar(const std::string &name) const;
    int cvarInt(const std::string &name, int low, int high) const;
    void rebalance();

    ConsoleOutput &output_;
    ServerOptions options_;
    Roster roster_;
    std::mt19937 random_;
    int recordFd_ = -1;
    std::string pending_;
    bool discardingLine_ = false;
    int execDepth_ = 0;
    int statusBlocks_ = 0;
    bool kicked_ = false;
    bool quitting_ = false;
    bool running_ = false;
    bool starting_ = false; // the command line is being run
    bool remote_ = false;   // the commands running came over the remote console
    std::string mapName_;
    // Keyed by the lower-case name, as the game's cvars are case-insensitive; the value keeps the name as set.
    std::map<std::string, std::pair<std::string, std::string>> cvars_;
    Clock::time_point nextScore_;
    Clock::time_point nextBotCheck_;
};

} // namespace yrl::standin
