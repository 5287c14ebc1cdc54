#pragma once

#include <QString>
#include <QStringList>

struct ServerSettings;

namespace yrl {

// What an empty server-message field is refilled with.
inline constexpr const char *kServMessTimeRefill = "4";
inline constexpr const char *kServMessWaitRefill = "8";
inline constexpr const char *kServMessTextRefill = "Please enter messages here or disable server messages!";

// A field counts as empty only without any character: blanks stay as typed.
QString refillServMessTime(const QString &servMessTime);
QString refillServMessWait(const QString &servMessWait);

// The replacement table for one line: "://" is broken up so the server shows no link, and the
// currency and trade signs become plain ASCII.
QString replaceServerMessageSigns(const QString &line);

// What checkServMessNow does to servMessText: refilled when empty, empty lines dropped, the signs
// replaced, every line ended with "\n". Running it on its own result changes nothing.
QString normaliseServerMessages(const QString &text);

// checkServMessNow on the three server-message settings.
void checkServMessNow(ServerSettings &settings);

// The advert that ends every cycle of server messages.
QString serverAdvertLine(const QString &productHost);

// The lines one cycle of server messages sends: the text split at every "\n", then the advert line.
// The caller sends each as "say " + neutraliseSayText(line).
QStringList serverMessageLines(const QString &normalisedText, const QString &productHost);

} // namespace yrl
