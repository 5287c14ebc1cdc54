#pragma once

#include "run/statuspoll.h"

#include <QList>
#include <QString>

namespace yrl {

// One line the administrator typed on standard input. "/cmd" and plain text go to the server as the
// management window's command field sends them; lines that begin with "!" are the runner's own.
struct HeadlessInput {
    enum class Kind {
        Empty,      // nothing typed: ignored
        ServerLine, // raw command or chat line: `text` as typed
        Players,    // !players
        Kick,       // !kick N: `row`
        Ban,        // !ban N: `row`
        Map,        // !map NAME: `text`
        Bots,       // !bots N: `text`
        Quit,       // !quit
        Help,       // !help
        Invalid,    // a local command without a usable argument, or an unknown one: `text` says why
    };

    Kind kind = Kind::Empty;
    QString text;
    qsizetype row = -1; // index into the player list; the table and the commands count from 1

    // The typed server line asks the server to quit ("/quit"), which ends the run like the quit action.
    bool isServerQuit() const;
};

HeadlessInput parseHeadlessInput(const QString &line);

// The local commands, for "!help" and an unknown command.
QString headlessInputHelp();

// The "!players" answer: one row per entry, numbered from 1, with the names and numbers trimmed,
// then the count in the management window's form.
QString playerTableText(const QList<PlayerEntry> &players);

} // namespace yrl
