#pragma once

class MainWindow;
class ManagementWindow;
class PrefsPanel;
class DocController;
class LaunchController;
class MainController;
class ProgramState;
class ServersController;

// What every controller reaches: the windows (and through their ui members, the controls by
// objectName) and the other controllers.
struct Outlets {
    MainWindow *mainWindow = nullptr;
    ManagementWindow *managementWindow = nullptr;
    PrefsPanel *prefsPanel = nullptr;
    DocController *docController = nullptr;
    LaunchController *launchController = nullptr;
    MainController *mainController = nullptr;
    ProgramState *state = nullptr;
    ServersController *serversController = nullptr;
};
