#pragma once

#include "document/serversettings.h"

#include <QString>

namespace yrl {

// Unsaved changes kept when the program is stopped by a signal, with no one there to answer the save
// question. They go to a document of their own under $XDG_STATE_HOME/yrlmoh (~/.local/state/yrlmoh),
// never over the original, and the next start offers to open them.
class RecoveryDocument
{
public:
    // $XDG_STATE_HOME/yrlmoh, or ~/.local/state/yrlmoh when the variable is unset or not absolute.
    static QString folder();
    static QString documentPath();

    // Writes the settings (mode 0600, in one step) and the path of the document they belong to (empty
    // for an untitled one) beside them.
    static bool write(const ServerSettings &settings, const QString &originalPath, QString *error = nullptr);

    static bool exists();
    // The document the changes belong to, as written; empty for an untitled one.
    static QString originalPath();
    static void discard();
};

} // namespace yrl
