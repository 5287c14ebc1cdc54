#pragma once

#include "app/outlets.h"

#include <QObject>

// Launches, watches and administers the dedicated server.
class LaunchController : public QObject
{
    Q_OBJECT
public:
    explicit LaunchController(QObject *parent = nullptr);
    void setOutlets(const Outlets &outlets);
    void awakeFromNib();

    // Builds main/yrlmoh.cfg from the window and writes it; on failure beeps and shows the alert.
    bool writeServerConfigFile();

    void applyRunningState();
    void applyIdleState();

public slots:
    void launchGame();

private:
    Outlets o;
};
