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

inline constexpr const char *kRconTooShortTitle = "Your rcon password is too short";
inline constexpr const char *kRconTooShortMessage = "Please use a password of more than 6 characters.";

} // namespace yrl
