#pragma once

#include <QString>

namespace yrl {

// Makes a text safe inside a "say" line: the console splits lines at ';' and at line breaks, so
// ';' becomes ',', '"' becomes '\'' and every control character (line breaks and tabs too) is dropped.
QString neutraliseSayText(const QString &text);

// The console line for what the administrator typed: "/cmd" is sent raw as "cmd", anything else
// is chat and becomes "say " plus the neutralised text.
QString adminInputLine(const QString &typed);

} // namespace yrl
