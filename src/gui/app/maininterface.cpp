#include "maininterface.h"

#include "aids/maincontroller.h"
#include "aids/dialogs.h"
#include "appcontroller.h"
#include "mainwindow.h"
#include "managementwindow.h"
#include "prefspanel.h"
#include "programstate.h"
#include "server/launchcontroller.h"
#include "servers/serverscontroller.h"
#include "settings/doccontroller.h"
#include "aids/logging.h"
#include "program/hangupsignal.h"
#include "program/terminationsignals.h"

#include <QCoreApplication>

MainInterface::MainInterface(QObject *parent)
    : QObject(parent)
{
    AppController::initialize();
    m_appController = new AppController(this);
    o.state = new ProgramState(this);
    o.mainWindow = new MainWindow;
    o.managementWindow = new ManagementWindow;
    o.prefsPanel = new PrefsPanel(o.mainWindow);
    o.docController = new DocController(this);
    o.launchController = new LaunchController(this);
    o.mainController = new MainController(this);
    o.serversController = new ServersController(this);
    o.docController->setOutlets(o);
    o.launchController->setOutlets(o);
    o.mainController->setOutlets(o);
    o.serversController->setOutlets(o);
    o.launchController->awakeFromNib();

    // The window shows the defaults until a document says otherwise.
    o.docController->generalDefaults();
    o.docController->netWorkDefaults();
    o.docController->serverDefaults();
    o.docController->gameDefaults();

    connect(o.mainWindow->ui.quitMenuItem, &QAction::triggered, this, &MainInterface::requestQuit);
    connect(o.mainWindow, &MainWindow::closeRequested, this, &MainInterface::onMainWindowClose);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainInterface::onAboutToQuit);

    m_signals = new yrl::TerminationSignals(this);
    connect(m_signals, &yrl::TerminationSignals::terminationRequested, this, &MainInterface::terminationRequested);
    m_hangup = new yrl::HangupSignal(this);
    connect(m_hangup, &yrl::HangupSignal::hangup, this, &MainInterface::hangupReceived);
}

MainInterface::~MainInterface()
{
    // Its sessions and windows go before the windows and controllers they reach.
    delete o.serversController;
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
    ProgramState &state = *o.state;
    if (state.quitting())
        return;
    // Asked from inside a question or a wait: it is taken once that is over.
    if (!state.unwound()) {
        state.setQuitPending();
        state.whenUnwound([this] { requestQuit(); });
        return;
    }
    // A server is never left running without its supervisor: quit it first, then come back here.
    if (o.launchController->runInProgress()) {
        o.launchController->quitServerThenDo([this] { requestQuit(); });
        return;
    }
    const bool goOn = o.docController->checkForChangedDocument();
    // A signal during the save question has taken over the quit.
    if (state.quitting())
        return;
    if (!goOn) {
        // The administrator kept the changes: the program stays.
        state.clearQuitPending();
        return;
    }
    // The Servers window's sessions end first, their servers left running; the window goes on meanwhile.
    if (o.serversController->hasSessions()) {
        o.serversController->endSessionsThenDo([this] { leave(); });
        return;
    }
    leave();
}

void MainInterface::onMainWindowClose()
{
    if (o.state->quitting())
        return;
    if (o.state->runActive()) {
        // A remote session only ends; the server elsewhere is not stopped, so there is nothing to ask.
        if (!o.launchController->isRemoteSession() && !o.launchController->confirmStopServer(o.mainWindow))
            return;
        o.launchController->quitServerThenDo([this] { requestQuit(); });
        return;
    }
    requestQuit();
}

void MainInterface::terminationRequested()
{
    ProgramState &state = *o.state;
    if (state.quitting()) {
        // A second signal: a server that does not quit is ended now; the end of its run then
        // finishes the program.
        if (o.launchController->runInProgress())
            o.launchController->endServerNow();
        return;
    }
    // From here on, open questions and waits end at once and nothing new starts; what start-up or a
    // question was about to do is dropped.
    state.setPhase(ProgramState::Phase::Quitting);
    state.whenUnwound([this] { endAfterTermination(); });
}

void MainInterface::hangupReceived()
{
    // A hang-up (the terminal it was started from closed) ends the window as it always has, but never
    // while a server of this host runs: that would leave it without its supervisor and its quit.
    if (o.launchController->runInProgress() && !o.launchController->isRemoteSession()) {
        qCInfo(lcRun) << "SIGHUP ignored: a server is running.";
        return;
    }
    m_hangup->actAsBefore();
}

void MainInterface::endAfterTermination()
{
    if (o.launchController->runInProgress()) {
        o.launchController->quitServerThenDo([this] { endAfterTermination(); });
        return;
    }
    if (o.serversController->hasSessions()) {
        o.serversController->endSessionsThenDo([this] { endAfterTermination(); });
        return;
    }
    o.docController->keepUnsavedChangesForRecovery();
    leave();
}

void MainInterface::leave()
{
    o.state->setPhase(ProgramState::Phase::Quitting);
    // The sessions of the Servers window end; their servers keep running.
    o.serversController->endSessions();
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
