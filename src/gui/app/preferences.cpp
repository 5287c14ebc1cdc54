/*
 * Reads the update address from the settings, falling back to a built-in default.
 */
#include "preferences.h"

namespace Preferences {

QString updateUrl()
{
    return QSettings().value("updateURL", QString::fromLatin1(kDefaultUpdateUrl)).toString();
}

} // namespace Preferences
