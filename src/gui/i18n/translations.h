#pragma once

#include <QLocale>

class QCoreApplication;

namespace yrl {

// Installs the translations of the window's texts for the given locale (by default the user's, from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG): Qt's own, for its standard dialogs, when the system has them,
// and the program's, built into it. Returns the program's language that was installed ("de"), or an empty
// string when the texts stay in English. Texts sent to a server, written to a file or logged never go
// through a translation.
QString installTranslations(QCoreApplication &app, const QLocale &locale = QLocale());

// The locale whose day and month names the window shows beside its texts: the translation's, or plain
// English (C) while the window speaks English.
QLocale interfaceLocale();

} // namespace yrl
