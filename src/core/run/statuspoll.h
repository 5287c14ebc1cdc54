#pragma once

#include <QList>
#include <QString>

#include <array>

namespace yrl {

// One row of the player table, five fields exactly as the server prints them:
// client number, ping or "bot", score, name (untrimmed), address.
using PlayerEntry = std::array<QString, 5>;

// The leading signed integer of the score field.
int entryScore(const PlayerEntry &e);

struct StatusPollResult {
    bool sawNotRunning = false; // "Server is not running." came before any "map: " line (walking back)
    bool foundStart = false;    // a "map: " line was found: the server answers
    bool rebuilt = false;       // a complete block was parsed: map, players and botCount are valid
    QString map;                // second piece of the start line split at ": "
    QList<PlayerEntry> players; // highest score first; equal scores: the later line first
    int botCount = 0;           // entries whose ping field is "bot"
};

// Reads the newest status block of the console text.
StatusPollResult parseStatusLog(const QString &consoleLog);

// "%d player(s) and %d bot(s)"
QString playerCountText(const StatusPollResult &r);

} // namespace yrl
