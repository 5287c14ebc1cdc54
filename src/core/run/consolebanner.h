#pragma once

#include <QString>

namespace yrl {

// What the console shows first at every launch: who runs the server, the product's host and a line
// saying whose program the dedicated server is.
QString serverConsoleBanner(const QString &productHost);

} // namespace yrl
