#pragma once

#include "run/statuspoll.h"

#include <QStringList>

namespace yrl {

// The complete console lines ("say ---- ...") that announce the leading and the last players.
QStringList leaderLines(const QList<PlayerEntry> &players);

} // namespace yrl
