#pragma once

#include "run/statuspoll.h"

#include <QList>
#include <QString>

#include <span>

namespace yrl {

class HeadlessRunner;
struct HeadlessInput;

// What a local command takes after its name.
enum class HeadlessArgument {
    None,    // nothing
    Row,     // a row of the !players table, counted from 1: HeadlessInput::row
    MapName, // a map name as typed: HeadlessInput::text
    Count,   // a number as typed, checked where it is used: HeadlessInput::text
};

// One of the runner's own commands, a row of its table (HeadlessRunner::commands()). Parsing, the
// "!help" text and the runner's dispatch all follow from the rows, so a new command is one row and
// its handler.
struct HeadlessCommand {
    const char *name; // as matched, in lower case: "!kick"
    HeadlessArgument argument;
    bool needsServer; // answered "The server is not running" between runs
    const char *help; // its description in "!help", "\n" for a further line; empty: not listed
    void (HeadlessRunner::*handler)(const HeadlessInput &input);
};

using HeadlessCommands = std::span<const HeadlessCommand>;

// One line the administrator typed on standard input. "/cmd" and plain text go to the server as the
// management window's command field sends them; lines that begin with "!" are the runner's own.
struct HeadlessInput {
    enum class Kind {
        Empty,      // nothing typed: ignored
        ServerLine, // raw command or chat line: `text` as typed
        Command,    // a local command: `command`, its argument in `row` or `text`
        Invalid,    // a local command without a usable argument, or an unknown one: `text` says why
    };

    Kind kind = Kind::Empty;
    const HeadlessCommand *command = nullptr; // the table's row, for Kind::Command
    QString text;
    qsizetype row = -1; // index into the player list; the table and the commands count from 1

    // The typed server line asks the server to quit ("/quit"), which ends the run like the quit action.
    bool isServerQuit() const;
};

HeadlessInput parseHeadlessInput(const QString &line, HeadlessCommands commands);

// The "!help" answer: the commands of the table that have a help line, in its order.
QString headlessInputHelp(HeadlessCommands commands);

// The "!players" answer: one row per entry, numbered from 1, with the names and numbers trimmed,
// then the count in the management window's form.
QString playerTableText(const QList<PlayerEntry> &players);

} // namespace yrl
