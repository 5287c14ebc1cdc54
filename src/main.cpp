#include "app/maininterface.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationName(QStringLiteral("yrlmoh"));
    QCoreApplication::setApplicationVersion(QStringLiteral(YRL_VERSION));
    QSettings::setDefaultFormat(QSettings::NativeFormat);

    MainInterface mainInterface;
    mainInterface.start();
    return app.exec();
}
