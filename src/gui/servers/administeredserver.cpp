/*
 * Keeps the connection to one server elsewhere: a first contact in the background, then a session
 * shown in a management window. connectWith stores the setup and starts the contact, whose answer
 * either reports a failure or goes on to startSession. Each connection gets a new session, while
 * the window and its view are made once and used again. Once a session is connected,
 * disconnectFromServer and quitServer only ask it to end, and its finished signal brings the ended
 * signal. A failed signal is followed by ended, so a listener can treat ended as the close of the
 * attempt.
 */
#include "administeredserver.h"

#include "admin/commandlineedit.h"
#include "aids/dialogs.h"
#include "app/managementwindow.h"
#include "program/programpreferences.h"
#include "run/session.h"
#include "run/supervisor.h"
#include "server/firstcontact.h"
#include "server/managementview.h"

AdministeredServer::AdministeredServer(const yrl::KeptServer &server, QObject *parent)
    : QObject(parent)
    , m_server(server)
{
}

AdministeredServer::~AdministeredServer()
{
    if (m_probeCancel)
        m_probeCancel->store(true);
    // The session's end is told to nobody now; the server elsewhere keeps running.
    if (m_session) {
        // Cut first, so that ending the session calls nothing on this half-destroyed object.
        m_session->disconnect(this);
        m_session->disconnectRemote();
        m_session.reset();
    }
    // The window has no parent, so it is deleted here. It goes after the session, whose console
    // and question signals are still connected to the view that writes into it.
    delete m_window;
}

bool AdministeredServer::isActive() const
{
    // During the first contact the new session does not exist yet, so m_probing has to stand in
    // for it.
    return m_probing || (m_session && m_session->isBusy());
}

void AdministeredServer::connectWith(const QString &password, const Setup &setup)
{
    if (isActive())
        return;
    m_setup = setup;
    // Both are checked before anything is started. If the host and the password are both unusable,
    // only the host is reported.
    const std::optional<yrl::RemoteServer> server = yrl::RemoteServer::fromParts(m_server.host, m_server.port);
    const QString passwordProblem = yrl::rcon::passwordProblem(password);
    if (!server || !passwordProblem.isEmpty()) {
        emit failed(!server ? tr("The host is not a usable name or address.") : passwordProblem);
        emit ended();
        return;
    }
    m_probing = true;
    // A fresh flag for each attempt: cancelling an earlier one leaves this one alone.
    m_probeCancel = std::make_shared<std::atomic<bool>>(false);
    probeInBackground(*server, password, m_probeCancel, m_alive, [this, password](const yrl::RconProbeResult &probe) {
        // Cleared before any signal, so a listener that hears of the failure finds isActive()
        // false and may connect again at once.
        m_probing = false;
        if (probe.outcome != yrl::RconProbeResult::Connected) {
            emit failed(probe.message());
            emit ended();
            return;
        }
        startSession(password, probe);
    });
}

void AdministeredServer::startSession(const QString &password, const yrl::RconProbeResult &probe)
{
    const yrl::RemoteServer server = *yrl::RemoteServer::fromParts(m_server.host, m_server.port);
    // Replacing the session drops the old one's connections with it, so those below are made each
    // time. The window's own connections sit inside the check for a missing window, or a second
    // session would make each click act twice.
    m_session = std::make_unique<yrl::Session>(m_setup.clock);
    m_session->setOptions(m_setup.options);
    m_session->setBannedListString(m_setup.bannedListString);
    if (!m_window) {
        m_window = new ManagementWindow();
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        m_view = new ManagementView(m_window, this);
        m_window->ui.disconnectButton->show();
        connect(m_window->ui.disconnectButton, &QPushButton::clicked, this, &AdministeredServer::disconnectFromServer);
        connect(m_window->ui.manQuitButton, &QPushButton::clicked, this, &AdministeredServer::quitServer);
        // Closing the window of a session leaves the server as it is.
        connect(m_window, &ManagementWindow::closeRequested, this, &AdministeredServer::disconnectFromServer);
        // Read from m_setup when asked, so a later connection's maximum applies without setting
        // this again.
        m_view->setMaxPlayers([this] { return m_setup.maxPlayers; });
        // Placed before it is first shown, so the window manager takes the place as asked.
        if (m_placement)
            m_window->move(*m_placement);
    }
    m_window->setWindowTitle(QStringLiteral("%1 \u2014 %2").arg(m_server.name, server.label()));
    m_view->setSession(m_session.get());
    connect(m_session.get(), &yrl::Session::stateChanged, this, [this] {
        m_view->showState(m_session->state());
        emit stateChanged(m_session->state());
    });
    connect(m_session.get(), &yrl::Session::consoleChanged, m_view, &ManagementView::consoleChanged);
    connect(m_session.get(), &yrl::Session::questionAsked, m_view,
            [this](const yrl::SessionQuestion &question) { m_view->answerQuestion(question); });
    connect(m_session.get(), &yrl::Session::banListChanged, this, &AdministeredServer::banListChanged);
    connect(m_session.get(), &yrl::Session::botsChanged, this,
            [this](const QString &, const QString &shown) { m_window->ui.manSetBotsLabel->setText(shown); });
    connect(m_session.get(), &yrl::Session::finished, this, [this] {
        // The session object stays after its end; only the next connection or the destructor
        // replaces it.
        for (QPushButton *button : {m_window->ui.disconnectButton, m_window->ui.manQuitButton})
            button->setEnabled(false);
        emit ended();
    });

    m_view->prepareControls(m_setup.maps);
    // The open document's timed messages go to its own server only: nothing to show here.
    m_window->ui.currentServMess->hide();
    m_window->ui.currentServMessCaption->hide();
    m_window->ui.manSetBotsLabel->clear();
    m_window->ui.rconCommandText->clear();
    m_window->ui.rconCommandText->clearHistory();
    for (QPushButton *button : {m_window->ui.disconnectButton, m_window->ui.manQuitButton})
        button->setEnabled(true);
    m_session->prepareRun(QStringLiteral("Connected to %1 over its remote console. Commands and answers travel as "
                                         "clear text.\n")
                              .arg(server.label()));
    // Replaces the whole text, so the last session's console does not run on into this one.
    m_view->consoleChanged(m_session->consoleText(), true);

    yrl::LaunchParameters parameters;
    // A probe that answers "Night Base" for host:port gives "Night Base (host:port)"; without a
    // host name the kept server's own name takes its place.
    parameters.serverName = probe.hostName.isEmpty() ? QStringLiteral("%1 (%2)").arg(m_server.name, server.label())
                                                     : QStringLiteral("%1 (%2)").arg(probe.hostName, server.label());
    parameters.remoteLabel = server.label();
    parameters.productHost = yrl::ProgramPreferences::productHost();
    parameters.observer = m_setup.observer;
    yrl::RemoteServer answered = server;
    // The link uses the address found by the probe, while the labels keep the host as it was
    // entered.
    answered.address = probe.address;
    if (!m_session->connectRemote(std::make_shared<yrl::RconLink>(answered, password, probe.marked), parameters)) {
        emit failed(tr("The remote console could not be opened."));
        emit ended();
        return;
    }
    // Reached only once the link is open, so a failed connection does not bring the window
    // forward.
    m_view->present();
    emit connected();
}

void AdministeredServer::disconnectFromServer()
{
    if (m_probing) {
        // There is no session to report the end yet, so ended is sent from here.
        m_probing = false;
        m_probeCancel->store(true);
        emit ended();
        return;
    }
    // With the session already over, closing the window only hides it.
    if (!m_session || !m_session->isBusy()) {
        if (m_window)
            m_window->hide();
        return;
    }
    Ui::ManagementWindow &man = m_window->ui;
    // The session is ending: nothing more may be sent to the server meanwhile.
    for (QPushButton *button : {man.disconnectButton, man.kickButton, man.banButton, man.manQuitButton,
                                man.mapSelectorButton, man.changeBotsButton, man.rconSendButton})
        button->setEnabled(false);
    m_session->disconnectRemote();
}

void AdministeredServer::quitServer()
{
    if (!m_session || !m_session->isBusy())
        return;
    // A server elsewhere goes down for everybody on it: only ever on an explicit answer.
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer =
        dialogs.alert(m_window, tr("Quit the server?"),
                      //: %1: the server's host:port.
                      tr("The server at %1 stops for everybody on it, and it cannot be started from here. "
                         "Disconnect instead to leave it running.")
                          .arg(key()),
                      {Dialogs::cancelButtonText(), tr("Quit Server")});
    // Button 0 is Cancel and 1 is Quit Server. The session is checked again because it can end
    // while the question is open.
    if (answer != 1 || !m_session || !m_session->isBusy())
        return;
    m_session->requestQuit();
}

void AdministeredServer::present()
{
    // Before the first session there is no view, and the call does nothing.
    if (m_view)
        m_view->present();
}

void AdministeredServer::setBannedListString(const QString &text)
{
    // Kept for the next connection as well as handed to the present session.
    m_setup.bannedListString = text;
    if (m_session)
        m_session->setBannedListString(text);
}

void AdministeredServer::setOptions(const yrl::RunOptions &options)
{
    m_setup.options = options;
    if (m_session)
        m_session->setOptions(options);
}
