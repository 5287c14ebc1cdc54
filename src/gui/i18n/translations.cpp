/*
 * Walks the user's languages in order, installs the first translation that loads and keeps its
 * locale for interfaceLocale(). English or C ends the search with nothing installed.
 */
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

QString installTranslations(QCoreApplication &app, const QStringList &uiLanguages)
{
    // Reset first, so a call that finds no translation leaves the plain English locale.
    g_interfaceLocale = QLocale::c();
    for (const QString &name : uiLanguages) {
        const QLocale locale(name);
        // English is the original: a user who names it before another language gets it.
        if (locale.language() == QLocale::English || locale.language() == QLocale::C)
            return {};
        auto *own = new QTranslator(&app);
        if (!own->load(locale, QStringLiteral("yrlmoh"), QStringLiteral("_"), QStringLiteral(":/i18n"))) {
            delete own;
            continue;
        }
        auto *qt = new QTranslator(&app);
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app.installTranslator(qt);
        else
            delete qt;
        // Installed after Qt's, so it is searched first.
        app.installTranslator(own);
        g_interfaceLocale = locale;
        // Keeps only the part before the underscore: "pt_BR" gives "pt".
        return own->language().section(u'_', 0, 0);
    }
    return {};
}

} // namespace yrl
