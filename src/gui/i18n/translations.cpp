#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace yrl {

namespace {
QLocale g_interfaceLocale = QLocale::c();
}

QLocale interfaceLocale()
{
    return g_interfaceLocale;
}

QString installTranslations(QCoreApplication &app, const QLocale &locale)
{
    auto *own = new QTranslator(&app);
    if (!own->load(locale, QStringLiteral("yrlmoh"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
        // English is the original: nothing to install, and Qt's dialogs stay English with it.
        delete own;
        g_interfaceLocale = QLocale::c();
        return {};
    }
    auto *qt = new QTranslator(&app);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    else
        delete qt;
    app.installTranslator(own);
    g_interfaceLocale = locale;
    return own->language().section(u'_', 0, 0);
}

} // namespace yrl
