#pragma once

#include "outlets.h"

#include <QObject>

class AppController;
namespace yrl {
class TerminationSignals;
}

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
    // The Quit menu item, a closed main window, SIGTERM and SIGINT all end up here.
    void requestQuit();

private:
    void onAboutToQuit();

    Outlets o;
    AppController *m_appController = nullptr;
    yrl::TerminationSignals *m_signals = nullptr;
    bool m_terminated = false;
};
