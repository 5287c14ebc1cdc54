#pragma once

#include "outlets.h"

#include <QObject>

class AppController;
namespace yrl {
class HangupSignal;
class TerminationSignals;
} // namespace yrl

// Loads the main interface: the windows, the four application classes and their connections.
class MainInterface : public QObject
{
    Q_OBJECT
public:
    explicit MainInterface(QObject *parent = nullptr);
    ~MainInterface() override;

    const Outlets &outlets() const { return o; }
    AppController *appController() const { return m_appController; }

    // Shows the main window and runs the start-up sequence.
    void start();

public slots:
    // The Quit menu item: asks about unsaved changes, then leaves.
    void requestQuit();
    // SIGTERM or SIGINT: quits without waiting for a person. A running server is quit first; unsaved
    // changes go to a recovery document.
    void terminationRequested();
    // SIGHUP: ignored while a server of this host runs; otherwise it ends the program as it did before.
    void hangupReceived();

private:
    void onMainWindowClose();
    void endAfterTermination();
    // Leaves the event loop; only ever reached with no server run and no nested loop left.
    void leave();
    void onAboutToQuit();

    Outlets o;
    AppController *m_appController = nullptr;
    yrl::TerminationSignals *m_signals = nullptr;
    yrl::HangupSignal *m_hangup = nullptr;
    bool m_terminated = false;
};
