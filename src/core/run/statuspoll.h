#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <utility>

namespace yrl {

// The server prints bytes, which the console keeps one character per byte. A person reads them as
// UTF-8 where they are valid UTF-8 (a name typed on a newer client), otherwise as they are.
QString readableText(const QString &bytesAsLatin1);

// One row of the player table, five fields exactly as the server prints them:
// client number, ping or "bot", score, name (untrimmed), address.
// A row the administrator or auto-kick has kicked carries a mark that the administrator's table shows
// in place of the name. The mark is ours: the name field keeps the player's name, and nothing that
// goes to the server ever reads the mark.
struct PlayerEntry : std::array<QString, 5> {
    PlayerEntry() = default;
    PlayerEntry(QString client, QString ping, QString score, QString name, QString address)
        : std::array<QString, 5>{std::move(client), std::move(ping), std::move(score), std::move(name),
                                 std::move(address)}
    {
    }

    QString kickedMark; // empty, or "------- KICKED!" / "--- AUTOKICKED!"

    bool kicked() const { return !kickedMark.isEmpty(); }
    // The name column of the administrator's table.
    QString shownName() const { return kicked() ? kickedMark : readableText((*this)[3]); }
    bool operator==(const PlayerEntry &) const = default;
};

// The leading signed integer of the score field.
int entryScore(const PlayerEntry &e);

// The line the remote console writes in place of a status answer that did not arrive whole.
inline constexpr QStringView kIncompleteStatusNote = u"The answer to status did not arrive whole";

struct StatusPollResult {
    bool sawIncomplete = false; // the remote console's note that this poll's answer was dropped
    bool sawNotRunning = false; // "Server is not running." came before any "map: " line (walking back)
    bool foundStart = false;    // a "map: " line was found: the server answers
    bool rebuilt = false;       // a complete block was parsed: map, players and botCount are valid
    QString map;                // second piece of the start line split at ": "
    QList<PlayerEntry> players; // highest score first; equal scores: the later line first
    int botCount = 0;           // entries whose ping field is "bot"
};

// Reads the newest status block of the console text.
StatusPollResult parseStatusLog(const QString &consoleLog);

// "%d player(s) and %d bot(s)", in the window's language: for showing, never for reading back.
QString playerCountText(const StatusPollResult &r);

} // namespace yrl
