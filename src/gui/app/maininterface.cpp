#include "maininterface.h"

#include "aids/maincontroller.h"
#include "aids/dialogs.h"
#include "appcontroller.h"
#include "mainwindow.h"
#include "managementwindow.h"
#include "prefspanel.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"
#include "terminationsignals.h"

#include <QCoreApplication>

MainInterface::MainInterface(QObject *parent)
    : QObject(parent)
{
    AppController::initialize();
    m_appController = new AppController(this);
    o.mainWindow = new MainWindow;
    o.managementWindow = new ManagementWindow;
    o.prefsPanel = new PrefsPanel(o.mainWindow);
    o.docController = new DocController(this);
    o.launchController = new LaunchController(this);
    o.mainController = new MainController(this);
    o.docController->setOutlets(o);
    o.launchController->setOutlets(o);
    o.mainController->setOutlets(o);
    o.launchController->awakeFromNib();

    // The window shows the defaults until a document says otherwise.
    o.docController->generalDefaults();
    o.docController->netWorkDefaults();
    o.docController->serverDefaults();
    o.docController->gameDefaults();

    connect(o.mainWindow->ui.quitMenuItem, &QAction::triggered, this, &MainInterface::requestQuit);
    connect(o.mainWindow, &MainWindow::closeRequested, this, &MainInterface::requestQuit);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainInterface::onAboutToQuit);

    m_signals = new yrl::TerminationSignals(this);
    connect(m_signals, &yrl::TerminationSignals::terminationRequested, this, &MainInterface::requestQuit);
}

MainInterface::~MainInterface()
{
    delete o.managementWindow;
    delete o.mainWindow;
}

void MainInterface::start()
{
    o.mainWindow->show();
    o.docController->applicationDidFinishLaunching();
}

void MainInterface::requestQuit()
{
    // A server is never left running without its supervisor: quit it first, then come back here.
    if (o.launchController->runInProgress()) {
        o.launchController->quitServerThenDo([this] { requestQuit(); });
        return;
    }
    o.docController->checkForChangedDocument();
    // From here on a dialog opened by code still on its way (a start-up check, say) must not hold
    // the program: it answers at once as if nothing had been chosen.
    Dialogs::setQuitting(true);
    // exit(), not quit(): quit() first closes the windows, and the main window's close comes back here.
    QCoreApplication::exit(0);
}

void MainInterface::onAboutToQuit()
{
    if (m_terminated)
        return;
    m_terminated = true;
    o.docController->applicationWillTerminate();
}
