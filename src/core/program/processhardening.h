#pragma once

#include <QString>

namespace yrl {

// Keeps the program's secrets (the rcon and join passwords of the open document, saved remote-console
// passwords) out of core dumps and away from other processes of the same user, as password managers
// do: the process is made non-dumpable (no core dump, no ptrace attach, /proc/PID/mem and environ
// closed to others) and its core-file limit is set to zero, soft and hard. The limit is inherited by
// every child, the game server among them; the non-dumpable flag is not, so the server's /proc entries
// stay readable. Called first thing in main(), in every mode. False with `error` if either step failed.
bool hardenProcess(QString *error = nullptr);

} // namespace yrl
