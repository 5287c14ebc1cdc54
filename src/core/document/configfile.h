#pragma once

#include "document/serversettings.h"

#include <QString>

namespace yrl {

// The game's start-up configuration, "main/yrlmoh.cfg" below the game folder.
QString serverConfigPath(const QString &gameFolder);

// Removes what could end a quoted console value early or start a new console line: double quotes and
// every control character (line breaks included). The server executes this file, so a settings
// document from someone else must not be able to smuggle commands into it.
QString quotedConfigValue(const QString &value);

// The complete text of the configuration file for these settings. productHost names the product's
// web site in the header.
QString serverConfigText(const ServerSettings &settings, const QString &productHost);

// Writes the text atomically (temporary file beside it, then one rename) with mode 0600, since it
// holds the rcon password. The folder is not created. Returns false and leaves nothing behind on failure.
bool writeServerConfig(const QString &path, const QString &text, QString *error = nullptr);

// Deletes the file; a missing file or a failed deletion is not an error for anyone.
void removeServerConfig(const QString &gameFolder);

} // namespace yrl
