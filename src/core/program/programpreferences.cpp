#include "programpreferences.h"

#include <QCoreApplication>
#include <QSettings>
#include <QUrl>

namespace yrl {

void ProgramPreferences::identifyProgram()
{
    QCoreApplication::setOrganizationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YRL_VERSION));
    QSettings::setDefaultFormat(QSettings::NativeFormat);
}

QString ProgramPreferences::gameFolder()
{
    const QSettings store;
    if (store.contains(QStringLiteral("gameAppPath")))
        return store.value(QStringLiteral("gameAppPath")).toString();
    return QString::fromLatin1(kDefaultGameFolder);
}

QString ProgramPreferences::productUrl()
{
    return QSettings().value(QStringLiteral("productURL"), QString::fromLatin1(kDefaultProductUrl)).toString();
}

QString ProgramPreferences::productHost()
{
    const QString host = QUrl(productUrl()).host();
    return host.isEmpty() ? QUrl(QString::fromLatin1(kDefaultProductUrl)).host() : host;
}

} // namespace yrl
