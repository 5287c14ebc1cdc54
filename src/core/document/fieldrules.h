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
// The alerts' texts are English here; a window shows them through
// QCoreApplication::translate("FieldRules", ...), the headless output as they are.
inline constexpr const char *kNetPortTitle = QT_TRANSLATE_NOOP("FieldRules", "The network port cannot be used");
QString netPortMessage(const QString &text);

// A new document's rcon password: 20 letters and digits from the system's random source, so that no
// two servers share one. Letters and digits pass the configuration file and the console unchanged.
QString newRconPassword();
// The password that earlier versions gave every new document; anyone who knows the program knows it.
bool isSampleRconPassword(const QString &password);
inline constexpr const char *kSampleRconTitle =
    QT_TRANSLATE_NOOP("FieldRules", "The rcon password is still the sample password");
inline constexpr const char *kSampleRconMessage = QT_TRANSLATE_NOOP(
    "FieldRules",
    "Every copy of this program once gave new documents this password, so anyone may know it, and with it "
    "control of the whole server. Please choose a password of your own in the Network settings.");

inline constexpr const char *kRconTooShortTitle = QT_TRANSLATE_NOOP("FieldRules", "Your rcon password is too short");
inline constexpr const char *kRconTooShortMessage =
    QT_TRANSLATE_NOOP("FieldRules", "Please use a password of more than 6 characters.");

} // namespace yrl
