#pragma once

#include "run/statuspoll.h"

#include <QCoreApplication>
#include <QStringList>

namespace yrl {

// The console lines for one kick, in the order to send them, and the name for "AUTOKICKED: %@".
struct AutoKickAction {
    QString sayLine;
    QString kickLine;
    QString statusName;
    QString address; // the banned address, as the status answer gave it
};

// Shown in place of the name of an entry auto-kick has kicked, until the next poll rebuilds the list.
// English here; the entry carries it through QCoreApplication::translate("AutoKick", ...).
inline constexpr const char *kAutoKickedMarker = QT_TRANSLATE_NOOP("AutoKick", "--- AUTOKICKED!");

// "clientkick N" with the bare client number of field 0, or an empty text when field 0 holds
// anything but blanks followed by digits (such an entry cannot be kicked).
QString clientKickLine(const PlayerEntry &e);

// Finds the players whose address is banned, marks the entries it kicks and returns the actions.
QList<AutoKickAction> autoKickPlan(QList<PlayerEntry> &players, const QStringList &banList);

} // namespace yrl
