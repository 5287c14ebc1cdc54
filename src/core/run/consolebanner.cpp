/*
 * Builds the banner from fixed text around the given host, ending in a line break so later output
 * starts afresh.
 */
#include "consolebanner.h"

namespace yrl {

QString serverConsoleBanner(const QString &productHost)
{
    return QStringLiteral("Medal of Honor server run by Garvelon - Vozar.\n") + productHost
           + QStringLiteral("\n\nThe dedicated server is a program of its game's publisher; "
                            "this program only starts and watches it.\n");
}

} // namespace yrl
