#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/singleinstance.h"
#include "headlessmain.h"
#include "i18n/translations.h"
#include "program/processhardening.h"
#include "program/programpreferences.h"
#include "settings/doccontroller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Before anything holds a password: no core dump of this program or of the server it starts.
    if (QString error; !yrl::hardenProcess(&error))
        qWarning("yrlmoh: core dumps could not be switched off: %s", qPrintable(error));
    // Help, version and the headless mode must work on a host without a display.
    if (yrl::runsWithoutDisplay(argc, argv))
        return yrl::mainWithoutDisplay(argc, argv);
    QApplication app(argc, argv);
    yrl::installTranslations(app);
    yrl::ProgramPreferences::identifyProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("yrlmoh"));

    // Documents named on the command line (the desktop passes a double-clicked file this way).
    QStringList documents;
    for (const QString &argument : app.arguments().mid(1))
        if (!argument.startsWith(u'-'))
            documents << QFileInfo(argument).absoluteFilePath();

    if (SingleInstance::handOver(documents, 1500))
        return 0;
    SingleInstance instance;
    instance.listen();

    MainInterface mainInterface;
    DocController *doc = mainInterface.outlets().docController;
    for (const QString &document : documents)
        doc->applicationOpenFile(document);
    // Queued: opening may ask a question, and the socket that brought the path must not be serving
    // its own signal meanwhile (it may close and go away inside the question).
    QObject::connect(&instance, &SingleInstance::openRequested, doc, &DocController::applicationOpenFile,
                     Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainInterface, [&mainInterface] {
        MainWindow *window = mainInterface.outlets().mainWindow;
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    });
    // Start-up runs inside the event loop, so a signal that arrives during a start-up alert is heard.
    QTimer::singleShot(0, &mainInterface, &MainInterface::start);
    return app.exec();
}
