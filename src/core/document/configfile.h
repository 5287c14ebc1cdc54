#pragma once

#include "document/serversettings.h"

#include <QString>

namespace yrl {

// The start-up configuration of a run on `netPort`: "yrlmoh-PORT.cfg", the name the server's "+exec" is
// given, and its place "main/yrlmoh-PORT.cfg" below the game folder. Each port has a file of its own, so
// servers started together from one game folder never read each other's (see RunConfigFile).
QString serverConfigFileName(int netPort);
QString serverConfigPath(const QString &gameFolder, int netPort);

// Removes what could end a quoted console value early or start a new console line: double quotes and
// every control character (line breaks included). The server executes this file, so a settings
// document from someone else must not be able to smuggle commands into it.
QString quotedConfigValue(const QString &value);

// The complete text of the configuration file for these settings. productHost names the product's
// web site in the header.
QString serverConfigText(const ServerSettings &settings, const QString &productHost);

// The bytes the server reads: it reads an 8-bit file, so characters outside Latin-1 become '?'.
QByteArray serverConfigBytes(const QString &text);

} // namespace yrl
