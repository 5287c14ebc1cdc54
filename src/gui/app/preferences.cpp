#include "preferences.h"

#include <QUrl>

namespace Preferences {

QString productUrl()
{
    return QSettings().value("productURL", QString::fromLatin1(kDefaultProductUrl)).toString();
}

QString productHost()
{
    const QString host = QUrl(productUrl()).host();
    return host.isEmpty() ? QUrl(QString::fromLatin1(kDefaultProductUrl)).host() : host;
}

QString updateUrl()
{
    return QSettings().value("updateURL", QString::fromLatin1(kDefaultUpdateUrl)).toString();
}

} // namespace Preferences
