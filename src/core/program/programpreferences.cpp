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

namespace {
constexpr const char *kNotifyServerEnded = "notifyServerEnded";
constexpr const char *kNotifyRestartGaveUp = "notifyRestartGaveUp";
constexpr const char *kNotifyAutoKick = "notifyAutoKick";
constexpr const char *kNotifyFirstPlayer = "notifyFirstPlayer";
} // namespace

NotificationSwitches ProgramPreferences::notificationSwitches()
{
    const QSettings store;
    NotificationSwitches s;
    s.serverEnded = store.value(QLatin1String(kNotifyServerEnded), true).toBool();
    s.restartGaveUp = store.value(QLatin1String(kNotifyRestartGaveUp), true).toBool();
    s.autoKick = store.value(QLatin1String(kNotifyAutoKick), true).toBool();
    s.firstPlayer = store.value(QLatin1String(kNotifyFirstPlayer), true).toBool();
    return s;
}

void ProgramPreferences::setNotificationSwitches(const NotificationSwitches &switches)
{
    QSettings store;
    store.setValue(QLatin1String(kNotifyServerEnded), switches.serverEnded);
    store.setValue(QLatin1String(kNotifyRestartGaveUp), switches.restartGaveUp);
    store.setValue(QLatin1String(kNotifyAutoKick), switches.autoKick);
    store.setValue(QLatin1String(kNotifyFirstPlayer), switches.firstPlayer);
}

} // namespace yrl
