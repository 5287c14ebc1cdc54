/*
 * Keeps the clients on the server in ascending order of number, each number held by one client,
 * and turns them into console lines and status tables. Players wait in arrivals_ until
 * admitPlayers finds them a number; balanceBots then adds or drops bots around them, and remove
 * and enter take out or put in single clients. Additions go through insert, which keeps the order
 * that freeNumber relies on to find gaps. The methods that change who is present mostly hand back
 * the lines to print, leaving the printing to the caller.
 */
#include "roster.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace yrl::standin {

namespace {

constexpr const char *kBotNames[] = {"Bot_Sarge",  "Bot_Dutch", "Bot_Hawk",  "Bot_Lefty", "Bot_Doc", "Bot_Tex",
                                     "Bot_Brooks", "Bot_Fritz", "Bot_Klaus", "Bot_Hans",  "Bot_Mac", "Bot_Riley"};
constexpr unsigned kBotNameCount = sizeof(kBotNames) / sizeof(kBotNames[0]);

// Empty fields are kept so that later columns hold their place: "a\t\tb" gives "a", "" and "b",
// and an empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    size_t begin = 0;
    for (;;) {
        const size_t tab = line.find('\t', begin);
        fields.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
        if (tab == std::string::npos)
            return fields;
        begin = tab + 1;
    }
}

// Held to what fits the status columns, so a wild value cannot shift the columns after it.
int numberField(const std::vector<std::string> &fields, size_t index, long low, long high)
{
    if (index >= fields.size())
        return 0;
    // Text that is no number reads as 0, and strtol saturates on overflow, so the clamp still
    // brings a huge value into range.
    const long value = std::strtol(fields[index].c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, low, high));
}

// ioquake3 pads a name by the characters that show: a colour code "^X" (X a letter or digit) takes no room.
size_t shownLength(const std::string &name)
{
    // A caret that starts no code counts as shown: "^1Al^" has length 3.
    size_t shown = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '^' && i + 1 < name.size() && std::isalnum(static_cast<unsigned char>(name[i + 1])))
            ++i;
        else
            ++shown;
    }
    return shown;
}

// The result must fit in 31 characters, because snprintf returns the length before truncation and
// that length is used to read the buffer. The formats used below need at most 12 for any int.
std::string formatted(const char *format, int value)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, format, value);
    return std::string(text, static_cast<size_t>(std::max(length, 0)));
}

} // namespace

// The number -1 means not placed yet; admitPlayers or enter replaces it before the client joins
// the table.
std::vector<Client> Roster::demoPlayers()
{
    return {
        {-1, "Pvt.Ryan", "192.0.2.15:12203", 0, 48, false, false},
        {-1, "Sgt_Barnes", "198.51.100.23:12203", 0, 75, false, false},
        {-1, "Lt.Moreau", "203.0.113.42:27960", 0, 112, false, false},
        {-1, "Kessler", "192.0.2.88:12204", 0, 31, false, false},
    };
}

bool Roster::loadFile(const std::string &path, std::vector<Client> &players, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "couldn't read roster " + path;
        return false;
    }
    // Parsed into a separate list so that a bad line leaves the caller's `players` as it was.
    std::vector<Client> loaded;
    std::string line;
    // Blank lines are skipped but still counted, so the number in an error matches what an editor
    // shows.
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::optional<Client> client = fromLine(line);
        if (!client) {
            error = "roster " + path + " line " + std::to_string(lineNumber) + ": no address";
            return false;
        }
        loaded.push_back(std::move(*client));
    }
    players = std::move(loaded);
    return true;
}

// Fields are name, address, score and ping, split by tabs. Only a missing or empty address rejects
// the line; "Al\tbot\t5" is a bot with score 5 and ping 0, and fields after the fourth are
// ignored.
std::optional<Client> Roster::fromLine(std::string line)
{
    // A NUL would cut the name short in the status line.
    std::replace(line.begin(), line.end(), '\0', '?');
    const std::vector<std::string> fields = splitTabs(line);
    if (fields.size() < 2 || fields[1].empty())
        return std::nullopt;
    Client client;
    client.name = fields[0];
    client.bot = fields[1] == "bot";
    client.address = fields[1];
    client.score = numberField(fields, 2, -9999, 99999);
    client.ping = numberField(fields, 3, 0, 9999);
    return client;
}

Roster::Roster(std::vector<Client> arrivals)
    : arrivals_(std::move(arrivals))
{
}

std::vector<std::string> Roster::admitPlayers(int maxClients)
{
    std::vector<std::string> lines;
    while (!arrivals_.empty()) {
        const int number = freeNumber(maxClients);
        // The server is full: the rest keep their order in arrivals_ and get their chance on a
        // later call.
        if (number < 0)
            break;
        Client client = std::move(arrivals_.front());
        arrivals_.erase(arrivals_.begin());
        client.number = number;
        lines.push_back(client.name + " entered the game");
        insert(std::move(client));
    }
    return lines;
}

// Clients that are not managed, bots included, count toward the target but are never removed here.
// With minPlayers 6, maxClients 4 and 3 such clients, the target is 4 and one managed bot is
// wanted.
std::vector<std::string> Roster::balanceBots(int minPlayers, int maxClients)
{
    std::vector<std::string> lines;
    const int target = std::min(minPlayers, maxClients);
    const int fixed =
        static_cast<int>(std::count_if(clients_.begin(), clients_.end(), [](const Client &c) { return !c.managed; }));
    int managed = static_cast<int>(clients_.size()) - fixed;
    const int wanted = std::max(0, target - fixed);
    while (managed > wanted) {
        // The newest managed bot leaves first.
        auto newest = std::find_if(clients_.rbegin(), clients_.rend(), [](const Client &c) { return c.managed; });
        lines.push_back(newest->name + " disconnected");
        // A reverse iterator's base() points one element further on, so it is advanced first to
        // make base() land on the bot itself.
        clients_.erase(std::next(newest).base());
        --managed;
    }
    while (managed < wanted) {
        const int number = freeNumber(maxClients);
        if (number < 0)
            break;
        Client bot{number, nextBotName(), "bot", 0, 0, true, true};
        lines.push_back(bot.name + " entered the game");
        insert(std::move(bot));
        ++managed;
    }
    return lines;
}

std::optional<Client> Roster::remove(int number)
{
    auto it = std::find_if(clients_.begin(), clients_.end(), [number](const Client &c) { return c.number == number; });
    if (it == clients_.end())
        return std::nullopt;
    Client client = std::move(*it);
    clients_.erase(it);
    return client;
}

// An empty result means the number was taken and the client was not added. No upper limit is
// checked, so the caller must pick a number in range.
std::vector<std::string> Roster::enter(Client client, int number)
{
    const bool taken =
        std::any_of(clients_.begin(), clients_.end(), [number](const Client &c) { return c.number == number; });
    if (taken)
        return {};
    client.number = number;
    std::vector<std::string> lines{client.name + " entered the game"};
    insert(std::move(client));
    return lines;
}

std::vector<std::string> Roster::playRound(std::mt19937 &random)
{
    std::vector<std::string> lines;
    for (Client &client : clients_) {
        // A human's ping drifts by at most 6 a round: 48 becomes 42 to 54. One loaded as 9999
        // drops to 400 at once.
        if (!client.bot)
            client.ping = std::clamp(client.ping + std::uniform_int_distribution<int>(-6, 6)(random), 5, 400);
    }
    if (clients_.empty())
        return lines;
    std::uniform_int_distribution<size_t> pick(0, clients_.size() - 1);
    Client &killer = clients_[pick(random)];
    // A lone client must take this branch, since the search for a different victim below would
    // never end. With more clients it happens one time in eight.
    if (clients_.size() == 1 || std::uniform_int_distribution<int>(0, 7)(random) == 0) {
        --killer.score;
        lines.push_back(killer.name + " took himself out of commission");
        return lines;
    }
    size_t victim = pick(random);
    while (&clients_[victim] == &killer)
        victim = pick(random);
    ++killer.score;
    lines.push_back(clients_[victim].name + " was gunned down by " + killer.name);
    return lines;
}

void Roster::resetScores()
{
    for (Client &client : clients_)
        client.score = 0;
}

std::string Roster::statusLines() const
{
    std::string text;
    for (const Client &client : clients_) {
        text += statusLine(client);
        text += '\n';
    }
    return text;
}

std::string Roster::statusLine(const Client &client)
{
    // The columns the game prints; a bot with a name of up to 16 characters gives exactly 72 characters.
    constexpr const char *format = "%3d %5d %4d %-16s%7d %21s %5d %5d";
    const int lastMessage = client.bot ? 0 : 50;
    // Derived from the number so that it stays the same between status calls: client 3 gets 1024 +
    // 12297 = 13321. The remainder keeps it within five digits.
    const int qport = client.bot ? 0 : 1024 + (client.number * 4099) % 60000;
    const int rate = client.bot ? 16384 : 25000;
    const char *address = client.bot ? "bot" : client.address.c_str();
    // The first pass only measures, so a long name or address widens the line instead of being
    // cut.
    const int length = std::snprintf(nullptr, 0, format, client.number, client.score, client.ping, client.name.c_str(),
                                     lastMessage, address, qport, rate);
    // One extra byte for the NUL that snprintf writes; the resize below drops it again.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, client.number, client.score, client.ping, client.name.c_str(),
                  lastMessage, address, qport, rate);
    line.resize(static_cast<size_t>(length));
    return line;
}

// Returns one element per print call, not per line, because the remote console's sibling layout
// cuts its pieces between calls. That is why each padding blank is an element of its own.
std::vector<std::string> Roster::siblingStatus(const std::string &map, const std::vector<Client> &clients,
                                               bool shortFirstLine)
{
    // Captured from ioq3 1.36 (OpenArena 0.8.8) with bots; the human's address is "IP:port" there too:
    //   map: oa_dm1
    //   cl score ping name            address                                 rate
    //   -- ----- ---- --------------- --------------------------------------- -----
    //    0     0    0 Sarge           ^7bot                                     16384
    // The column title line ends in a blank; name and address take at least one blank after them.
    std::vector<std::string> calls{
        "map: " + map + "\n",
        "cl score ping name            address                                 rate \n",
        "-- ----- ---- --------------- --------------------------------------- -----\n",
    };
    bool first = true;
    for (const Client &client : clients) {
        std::vector<std::string> line{formatted("%2i ", client.number), formatted("%5i ", client.score),
                                      formatted("%4i ", client.ping), client.name};
        const size_t shown = shownLength(client.name);
        // "Sarge" shows 5 characters and gets 11 blanks; a name showing 16 or more still gets one.
        line.insert(line.end(), shown < 16 ? 16 - shown : 1, " ");
        const std::string address = client.bot ? "bot" : client.address;
        line.push_back("^7" + address);
        line.insert(line.end(), address.size() < 39 ? 39 - address.size() : 1, " ");
        line.push_back(formatted(" %5i", client.bot ? 16384 : 25000));
        if (first && shortFirstLine) {
            // Cut as the game's own layout is cut: too short to hold the columns.
            size_t left = 20;
            for (std::string &call : line) {
                call.resize(std::min(call.size(), left));
                left -= call.size();
            }
            // Calls cut down to nothing are dropped, so they don't count as print calls; the
            // newline is added after the cut and survives it.
            std::erase(line, std::string());
        }
        line.push_back("\n");
        calls.insert(calls.end(), line.begin(), line.end());
        first = false;
    }
    calls.push_back("\n");
    return calls;
}

// Finds the lowest unused number by walking the sorted table until a number is skipped: 0, 1, 3
// gives 2. With maxClients 2 the same table gives -1, for full.
int Roster::freeNumber(int maxClients) const
{
    int number = 0;
    for (const Client &client : clients_) {
        if (client.number != number)
            break;
        ++number;
    }
    return number < maxClients ? number : -1;
}

// The client's number must already be set and unused; it goes before the first higher number, or
// at the end.
void Roster::insert(Client client)
{
    auto at =
        std::find_if(clients_.begin(), clients_.end(), [&client](const Client &c) { return c.number > client.number; });
    clients_.insert(at, std::move(client));
}

std::string Roster::nextBotName()
{
    // Walk the name list round and round, skipping names in use, so a bot that was kicked comes
    // back under another name and the table shows the change.
    for (unsigned tries = 0; tries < 4 * kBotNameCount; ++tries) {
        // The counter carries on between calls. Indexes 0 to 11 give the plain names, and 12
        // starts the second round with "Bot_Sarge2".
        const unsigned index = botNames_++;
        std::string name = kBotNames[index % kBotNameCount];
        if (index >= kBotNameCount)
            name += std::to_string(index / kBotNameCount + 1);
        const bool used =
            std::any_of(clients_.begin(), clients_.end(), [&name](const Client &c) { return c.name == name; });
        if (!used)
            return name;
    }
    return "Bot_" + std::to_string(botNames_++);
}

} // namespace yrl::standin
