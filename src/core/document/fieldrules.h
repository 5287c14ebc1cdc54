#pragma once

#include <QString>

namespace yrl {

// A numeric field left empty takes its setting's default back; any other text stays as typed.
QString refilledNumberText(const QString &text, const QString &refill);

// The server name, location and admin name without "?" and "&": the online server lists carry these
// texts in their queries, where both characters have a meaning of their own. Blanks around a removed
// character stay.
QString withoutQueryCharacters(const QString &text);

// The rcon password needs more than this many characters (counted as characters, not bytes).
inline constexpr int kRconPasswordMinimumExclusive = 6;
bool rconPasswordTooShort(const QString &password);

// The network port: digits only (blanks around them allowed), from 1 to 65535. 0 when the text is no
// such port; the server would otherwise be started on port 0, or on whatever a typo leaves.
int netPortNumber(const QString &text);
inline constexpr const char *kNetPortTitle = "The network port cannot be used";
QString netPortMessage(const QString &text);

inline constexpr const char *kRconTooShortTitle = "Your rcon password is too short";
inline constexpr const char *kRconTooShortMessage = "Please use a password of more than 6 characters.";

} // namespace yrl
