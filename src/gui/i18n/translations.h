#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

namespace yrl {

// Installs the translation of the window's texts for the first of the user's languages that has one
// (by default the languages of LANGUAGE, LC_ALL, LC_MESSAGES and LANG, in that order): the program's
// own, built into it, and Qt's for its standard dialogs when the system has it. English, or a language
// the program does not know, before it keeps the window English. Returns the language installed ("de"),
// or an empty string. Texts sent to a server, written to a file or logged never go through a translation.
QString installTranslations(QCoreApplication &app, const QStringList &uiLanguages = QLocale().uiLanguages());

// The locale whose day and month names the window shows beside its texts: the translation's, or plain
// English (C) while the window speaks English.
QLocale interfaceLocale();

} // namespace yrl
