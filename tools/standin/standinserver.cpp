/*
 * Plays a game server's console: text from the command line, standard input, scripts or the remote
 * console ends up as single commands in run(), which changes the cvars, the map or the roster and
 * prints what follows. Standard input goes through feed() and execute(), a remote request through
 * remoteCommand() and execute(), and a script goes back into execute() from exec(). Until a map is
 * loaded there is no status, kick or bot balancing; loadMap() sets running_ and starts the timers
 * that tick() works off. After quit() only a flag is set, and the loops that run commands stop
 * when they see it.
 */
#include "standinserver.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace yrl::standin {

namespace {

constexpr auto kScoreInterval = std::chrono::seconds(3);
constexpr auto kBotCheckInterval = std::chrono::seconds(10);
constexpr size_t kMaxLine = 1 << 20;
constexpr long kMaxConfigBytes = 1 << 20;
constexpr int kMaxExecDepth = 16;
constexpr int kMaxClients = 64;
constexpr size_t kShortPlayerLine = 20; // too short to hold the columns of a player line

std::string lower(std::string_view text)
{
    std::string result(text);
    // The characters go through unsigned char because std::tolower is undefined for negative
    // values, which bytes above 0x7f can be in a plain char.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Joins the words from index `from` on; when `from` is past the end the result is empty. Quotes
// are not put back, so the words "a" and "b c" come out as "a b c".
std::string joined(const std::vector<std::string> &words, size_t from, char separator)
{
    std::string text;
    for (size_t i = from; i < words.size(); ++i) {
        if (i > from)
            text += separator;
        text += words[i];
    }
    return text;
}

// The command line is echoed for people and tests; a line break in an argument must not forge a console line.
std::string printable(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](unsigned char c) { return c < ' ' || c == 0x7f; }, '?');
    return text;
}

// A script name stays inside the game's "main" folder.
bool safeScriptName(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    // Only a part that is exactly ".." is refused: "cfg/../x.cfg" fails, while "a..b.cfg" passes.
    std::stringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..")
            return false;
    }
    return true;
}

bool allDigits(const std::string &text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

} // namespace

// The roster is built from options_.players, the member, because the parameter has been moved from
// by then. This relies on options_ being declared before roster_ in the class.
StandinServer::StandinServer(ConsoleOutput &output, ServerOptions options)
    : output_(output)
    , options_(std::move(options))
    , roster_(options_.players)
    , random_(options_.seed)
{
    const std::pair<const char *, const char *> defaults[] = {
        {"sv_hostname", "noname"},
        {"sv_maxclients", "16"},
        {"bot_minplayers", "0"},
        {"g_gametype", "1"},
        {"net_port", "12203"},
        {"dedicated", "1"},
        {"sv_maplist", ""},
        {"rconPassword", ""},
        // Unlike the game, the remote console listens on the loopback only unless told otherwise.
        {"net_ip", "127.0.0.1"},
    };
    // running_ is still false here, so setting sv_maxclients and bot_minplayers does not touch the
    // roster yet.
    for (const auto &[name, value] : defaults)
        setCvar(name, value);
    if (!options_.recordPath.empty()) {
        // The record holds the commands of the configuration, the rcon password among them.
        recordFd_ = ::open(options_.recordPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        // A record file that can't be opened does not stop the server: recordFd_ stays negative
        // and record() then does nothing. The message goes to standard error to keep it out of the
        // console output.
        if (recordFd_ < 0) {
            const std::string message = "couldn't open the record file " + options_.recordPath + "\n";
            [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, message.data(), message.size());
        }
    }
}

StandinServer::~StandinServer()
{
    if (recordFd_ >= 0)
        ::close(recordFd_);
}

// The '|' keeps the argument borders visible: one argument gives "+set net_port 12203", three give
// "+set|net_port|12203".
void StandinServer::recordArguments(const std::vector<std::string> &args)
{
    record("argv: " + joined(args, 0, '|'));
}

void StandinServer::start(const std::vector<std::string> &args)
{
    print("vozar_lnxded stand-in 0.1 linux-x86_64");
    print(printable("Command line: " + joined(args, 0, ' ')));
    // Like the game, the command line is read as words: "+set net_port 12203" may come as one argument
    // or as three. A word that begins with '+' opens a command; the words after it are its arguments.
    std::vector<std::string> words;
    for (const std::string &arg : args) {
        size_t start = 0;
        while (start <= arg.size()) {
            const size_t blank = arg.find(' ', start);
            const size_t end = blank == std::string::npos ? arg.size() : blank;
            // Runs of blanks and empty arguments give no word, so word.front() below always has a
            // character to read.
            if (end > start)
                words.push_back(arg.substr(start, end - start));
            start = end + 1;
        }
    }
    std::vector<std::vector<std::string>> groups;
    for (const std::string &word : words) {
        if (word.front() == '+')
            groups.push_back({word.substr(1)});
        else if (!groups.empty())
            groups.back().push_back(word);
    }
    // The game puts the command line's "set" values in place before anything runs, so a configuration
    // that loads a map already sees the port; every group then runs in order as usual.
    for (const auto &group : groups) {
        if (group.size() >= 3 && lower(group.front()) == "set")
            setCvar(group[1], joined(group, 2, ' '));
    }
    starting_ = true;
    for (auto &group : groups) {
        if (quitting_)
            break;
        // A lone "+" opens a group with an empty name; there is nothing to run.
        if (group.front().empty())
            continue;
        ConsoleCommand command;
        // argsText has to be built before the group is moved into args.
        command.argsText = joined(group, 1, ' ');
        command.args = std::move(group);
        // The group goes straight to run(), not through execute(), so a value is not cut or
        // tokenized again.
        run(joined(command.args, 0, ' '), command);
    }
    starting_ = false;
}

// Input may arrive in pieces of any size: pending_ holds the unfinished line until its newline
// comes. Feeding "sta" and then "tus\nqu" runs "status" and keeps "qu".
void StandinServer::feed(std::string_view bytes)
{
    while (!bytes.empty() && !quitting_) {
        const size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            if (!discardingLine_)
                pending_.append(bytes);
            // An overlong line is dropped whole: what was kept is cleared, and discardingLine_
            // makes the rest be skipped up to the next newline, so its tail never runs as a
            // command of its own.
            if (pending_.size() > kMaxLine) {
                print("Console line too long, dropped");
                pending_.clear();
                discardingLine_ = true;
            }
            return;
        }
        if (discardingLine_) {
            discardingLine_ = false;
        } else {
            pending_.append(bytes.substr(0, newline));
            const std::string line = std::move(pending_);
            // A moved-from string has an unspecified value, so it is cleared before the next line
            // is gathered.
            pending_.clear();
            execute(line);
        }
        bytes.remove_prefix(newline + 1);
    }
}

void StandinServer::endOfInput()
{
    // A last line without its line end is still a command.
    if (!discardingLine_ && !pending_.empty() && !quitting_) {
        const std::string line = std::move(pending_);
        execute(line);
    }
    pending_.clear();
}

void StandinServer::execute(std::string_view text)
{
    for (const std::string &piece : splitCommands(text)) {
        // Checked before each command, so what follows a "quit" on the same line or in the same
        // script is not run.
        if (quitting_)
            return;
        const ConsoleCommand command = tokenize(piece);
        if (!command.args.empty())
            run(piece, command);
    }
}

std::vector<std::string> StandinServer::remoteCommand(std::string_view text)
{
    // Cut as the console cuts a line, but only the first command runs: a request is never worth more
    // than one command, whatever a line break or ';' in it tries.
    text = text.substr(0, text.find_first_of("\r\n"));
    const std::vector<std::string> commands = splitCommands(text);
    std::vector<std::string> printed;
    if (commands.empty() || quitting_)
        return printed;
    // Capturing has to end before `printed` is handed back, since the output is given its address.
    // An "exec" counts as one command, but all its script's commands run with remote_ still set,
    // so their output is returned and they are recorded as "rcon: " too.
    output_.capture(&printed);
    remote_ = true;
    execute(commands.front());
    remote_ = false;
    output_.capture(nullptr);
    return printed;
}

std::string StandinServer::cvarText(const std::string &name) const
{
    const std::string *value = cvar(name);
    return value ? *value : std::string();
}

void StandinServer::run(const std::string &text, const ConsoleCommand &command)
{
    // The request's password never reaches the record, only the command it carried.
    record(remote_ ? "rcon: " + text : text);
    const std::string name = lower(command.args.front());
    if (name == "set" || name == "seta" || name == "sets" || name == "setu") {
        if (command.args.size() < 3) {
            print("usage: " + name + " <variable> <value>");
            return;
        }
        setCvar(command.args[1], joined(command.args, 2, ' '));
    } else if (name == "exec") {
        exec(command);
    } else if (name == "map") {
        loadMap(command);
    } else if (name == "status") {
        status();
    } else if (name == "say") {
        say(command);
    } else if (name == "clientkick") {
        clientKick(command);
    } else if (name == "quit") {
        quit();
    } else if (const std::string *value = cvar(command.args.front())) {
        if (command.args.size() == 1)
            print("\"" + cvars_.at(name).first + "\" is:\"" + *value + "\"");
        else
            setCvar(command.args.front(), joined(command.args, 1, ' '));
    } else {
        // ioquake3's game module says it so.
        printOr("Unknown command \"" + command.args.front() + "\"", "unknown command: " + command.args.front() + "\n");
    }
}

// `line` gets its line end here, while `sibling` must bring its own.
void StandinServer::printOr(std::string_view line, std::string_view sibling)
{
    if (!remote_ || !options_.siblingRemoteAnswers) {
        print(line);
        return;
    }
    std::string whole(line);
    whole += '\n';
    output_.writeConsoleOnly(whole);
    output_.captureOnly(sibling);
}

void StandinServer::record(std::string_view line)
{
    if (recordFd_ < 0)
        return;
    std::string whole(line);
    whole += '\n';
    const char *data = whole.data();
    size_t left = whole.size();
    // write() may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; on another error the rest of the line is given up.
    while (left > 0) {
        const ssize_t written = ::write(recordFd_, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

void StandinServer::printAll(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines)
        print(line);
}

void StandinServer::exec(const ConsoleCommand &command)
{
    if (command.args.size() < 2) {
        print("exec <filename> : execute a script file");
        return;
    }
    const std::string &name = command.args[1];
    // A script that runs itself gets 16 levels deep; the 17th exec is refused, which ends the
    // recursion.
    if (execDepth_ >= kMaxExecDepth) {
        print("exec " + name + ": scripts nested too deep");
        return;
    }
    // The wait comes before the file is looked at, so a change made meanwhile is read. starting_
    // holds until the last group is done, so scripts run by other scripts during the start wait
    // too.
    if (starting_ && options_.execDelay.count() > 0) {
        print("waiting " + std::to_string(options_.execDelay.count()) + " ms before reading " + name);
        std::this_thread::sleep_for(options_.execDelay);
    }
    const std::string path = "main/" + name;
    struct stat info {};
    std::ifstream in;
    // Requiring a regular file keeps the open from blocking on a pipe. A refused name, a missing
    // file and one above 1 MiB all give the same answer.
    if (safeScriptName(name) && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size <= kMaxConfigBytes)
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
        print("couldn't exec " + name);
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    print("execing " + name);
    ++execDepth_;
    execute(text.str());
    --execDepth_;
}

// Any non-empty name loads, as no map file is looked for. Later loads keep the clients and restart
// both timers.
void StandinServer::loadMap(const ConsoleCommand &command)
{
    const std::string name = command.args.size() > 1 ? command.args[1] : std::string();
    if (name.empty()) {
        print("Can't find map maps/" + name + ".bsp");
        return;
    }
    const bool first = !running_;
    print("------ Server Initialization ------");
    print("Server: " + name);
    // Shown for the first map only. Both pointers are valid because the constructor sets these
    // cvars and no code removes one.
    if (first)
        print("Opening IP socket: " + *cvar("net_ip") + ":" + *cvar("net_port"));
    print("==== InitGame ====");
    print("Loading map maps/" + name + ".bsp");
    print("-----------------------------------");
    mapName_ = name;
    setCvar("mapname", name);
    running_ = true;
    if (!first && options_.liveScores)
        roster_.resetScores();
    // Waiting players enter before the bots are balanced; the other way round, new bots could take
    // the slots they need.
    printAll(roster_.admitPlayers(cvarInt("sv_maxclients", 1, kMaxClients)));
    rebalance();
    const auto now = Clock::now();
    nextScore_ = now + kScoreInterval;
    nextBotCheck_ = now + kBotCheckInterval;
}

void StandinServer::status()
{
    if (!running_) {
        print("Server is not running.");
        return;
    }
    std::string block = "map: " + mapName_ + "\n";
    block += "num score ping name            lastmsg address               qport rate\n";
    block += "--- ----- ---- --------------- ------- --------------------- ----- -----\n";
    std::string players = roster_.statusLines();
    // Only answers of a running server count. With shortStatusFrom at 2, the first block is whole
    // and every later one is cut.
    ++statusBlocks_;
    const bool shortLine = (options_.shortStatusFrom > 0 && statusBlocks_ >= options_.shortStatusFrom)
                           || (options_.shortStatusAfterKick && kicked_);
    if (shortLine) {
        // The first player line breaks off early, as when other output cuts into the answer.
        const size_t end = players.find('\n');
        // The newline stays: a first line of 70 characters loses 50 and keeps 20. With no players,
        // or a line of 20 characters or fewer, nothing is cut.
        if (end != std::string::npos && end > kShortPlayerLine)
            players.erase(kShortPlayerLine, end - kShortPlayerLine);
    }
    block += players;
    block += '\n';
    // One write, so a reader never finds half an answer.
    if (!remote_ || !options_.siblingRemoteAnswers) {
        output_.write(block);
        return;
    }
    output_.writeConsoleOnly(block);
    for (const std::string &piece : Roster::siblingStatus(mapName_, roster_.clients(), shortLine))
        output_.captureOnly(piece);
}

void StandinServer::say(const ConsoleCommand &command)
{
    if (command.args.size() < 2)
        return;
    // A single quoted argument is shown without its quotes; anything else as it was typed.
    const bool singleQuoted = command.args.size() == 2 && !command.argsText.empty() && command.argsText.front() == '"';
    print("console: " + (singleQuoted ? command.args[1] : command.argsText));
}

void StandinServer::clientKick(const ConsoleCommand &command)
{
    if (command.args.size() != 2) {
        print("Usage: clientkick <client number>");
        return;
    }
    if (!running_) {
        print("Server is not running.");
        return;
    }
    const std::string &slot = command.args[1];
    if (!allDigits(slot)) {
        print("Bad slot number: " + slot);
        return;
    }
    const int maxClients = cvarInt("sv_maxclients", 1, kMaxClients);
    // The length is tested first because std::stoi throws when a number doesn't fit an int; six
    // digits do. With sv_maxclients at 16, "3x" is a bad slot number, "16" a bad client slot, and
    // "5" is looked up in the roster.
    if (slot.size() > 6 || std::stoi(slot) >= maxClients) {
        print("Bad client slot: " + slot);
        return;
    }
    const int number = std::stoi(slot);
    const std::optional<Client> kicked = roster_.remove(number);
    if (!kicked) {
        print("Client " + std::to_string(number) + " is not active");
        return;
    }
    print(kicked->name + " was kicked");
    // Stays set for good. A kicked bot is not replaced here but at the next rebalance(), from
    // tick(), a map load or a cvar change.
    kicked_ = true;
    if (options_.joinAfterKick) {
        Client newcomer = std::move(*options_.joinAfterKick);
        // Moving out of an optional leaves it engaged, so without the reset the next kick would
        // let in a moved-from client. The slot was freed just above, as enter() requires.
        options_.joinAfterKick.reset();
        printAll(roster_.enter(std::move(newcomer), number));
    }
}

void StandinServer::quit()
{
    if (options_.ignoreQuit) {
        print("Server is busy, quit ignored");
        return;
    }
    print("----- Server Shutdown (Server quit) -----");
    quitting_ = true;
}

void StandinServer::setCvar(const std::string &name, const std::string &value)
{
    const std::string key = lower(name);
    cvars_[key] = {name, value};
    // The new value must be stored first, as rebalance() reads it back from cvars_.
    if (running_ && (key == "bot_minplayers" || key == "sv_maxclients"))
        rebalance();
}

// Null when the cvar was never set. The pointer leads into cvars_, so a later setCvar() of the
// same name changes the text behind it.
const std::string *StandinServer::cvar(const std::string &name) const
{
    const auto found = cvars_.find(lower(name));
    return found == cvars_.end() ? nullptr : &found->second.second;
}

// Text that isn't a number, and an unset cvar, count as 0 before clamping, so sv_maxclients "abc"
// gives 1. "16x" gives 16, "100" gives 64, and a number too big for long ends at `high`.
int StandinServer::cvarInt(const std::string &name, int low, int high) const
{
    const std::string *value = cvar(name);
    const long number = value ? std::strtol(value->c_str(), nullptr, 10) : 0;
    return static_cast<int>(std::clamp<long>(number, low, high));
}

void StandinServer::rebalance()
{
    printAll(roster_.balanceBots(cvarInt("bot_minplayers", 0, kMaxClients), cvarInt("sv_maxclients", 1, kMaxClients)));
}

void StandinServer::tick(Clock::time_point now)
{
    if (!running_ || !options_.liveScores)
        return;
    if (now >= nextScore_) {
        printAll(roster_.playRound(random_));
        // Counted from now, not from the missed time, so a tick that comes 10 seconds late plays
        // one round, not several.
        nextScore_ = now + kScoreInterval;
    }
    if (now >= nextBotCheck_) {
        rebalance();
        nextBotCheck_ = now + kBotCheckInterval;
    }
}

// The condition must match the one in tick(): otherwise a caller would be given a time that tick()
// never moves on. The time may already have passed.
std::optional<StandinServer::Clock::time_point> StandinServer::nextWake() const
{
    if (!running_ || !options_.liveScores)
        return std::nullopt;
    return std::min(nextScore_, nextBotCheck_);
}

} // namespace yrl::standin
