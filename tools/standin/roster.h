#pragma once

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace yrl::standin {

struct Client {
    int number = -1;
    std::string name;
    std::string address; // "IP:port" for a human, "bot" for a bot
    int score = 0;
    int ping = 0;
    bool bot = false;
    // Added to satisfy bot_minplayers; only these bots come and go with it.
    bool managed = false;
};

// The simulated clients of the running map. Clients keep their numbers until they leave; a newcomer
// takes the lowest free slot, as the game does. Every method returns the console lines it causes.
class Roster
{
public:
    // Four humans with addresses from the documentation ranges; nobody has scored yet.
    static std::vector<Client> demoPlayers();

    // Lines "name<TAB>address<TAB>score<TAB>ping"; address "bot" makes a bot. Blank lines are skipped;
    // a line without an address is refused with its line number.
    static bool loadFile(const std::string &path, std::vector<Client> &players, std::string &error);
    // One line of that form; nothing when it has no address.
    static std::optional<Client> fromLine(std::string line);

    explicit Roster(std::vector<Client> arrivals);

    // Lets the players that have not joined yet in, as far as the slots below maxClients reach.
    std::vector<std::string> admitPlayers(int maxClients);
    std::vector<std::string> balanceBots(int minPlayers, int maxClients);
    std::optional<Client> remove(int number);
    // Lets a client in on the given slot, which must be free.
    std::vector<std::string> enter(Client client, int number);

    // One client scores or dies by his own hand; human pings wander a little.
    std::vector<std::string> playRound(std::mt19937 &random);
    void resetScores();

    // The clients' lines of a status answer, in slot order, each ended by "\n".
    std::string statusLines() const;
    static std::string statusLine(const Client &client);
    // A whole status answer in the columns of the sibling engine ioquake3, one element per print call it
    // makes (its remote console cuts between them). `shortFirstLine` breaks the first client line off early.
    static std::vector<std::string> siblingStatus(const std::string &map, const std::vector<Client> &clients,
                                                  bool shortFirstLine);
    const std::vector<Client> &clients() const { return clients_; }

private:
    int freeNumber(int maxClients) const;
    void insert(Client client);
    std::string nextBotName();

    std::vector<Client> arrivals_;
    std::vector<Client> clients_; // ordered by number
    unsigned botNames_ = 0;
};

} // namespace yrl::standin
