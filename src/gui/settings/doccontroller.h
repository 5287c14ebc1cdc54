#pragma once

#include "app/outlets.h"
#include "serversettings.h"

#include <QObject>
#include <QStringList>

// The document side of the program and the application's delegate: the settings and their defaults,
// the preferences, and the start and end of the program.
class DocController : public QObject
{
    Q_OBJECT
public:
    explicit DocController(QObject *parent = nullptr);
    void setOutlets(const Outlets &outlets);

    // Application delegate
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Reset groups
    void generalDefaults();
    void netWorkDefaults();
    void serverDefaults();
    void gameDefaults();

    // Interlocks applied without marking the document edited
    void enableOnlineServerItems();
    void applyServMessInterlock();
    void applyAutoKickInterlock();

    ServerSettings currentSettings() const;
    void setBanListString();
    QString gameFolderPath() const;

    QStringList banListArray;
    QStringList availableMapArray;
    QStringList selectedMapArray;
    QString currentFileName;
    bool serverEdited = false;
    bool autoStartFile = false;
    bool appLaunchFinished = false;

    // --- Game folder and maps (maps/doccontroller_maps.cpp) ---

    // --- Ban list editor (admin/doccontroller_banlist.cpp) ---
    // Rebuilds the ban list from its one-string form (bans made during a run land there).
    void getBanlistFromBanlistString();

    // --- Documents and change tracking (settings/doccontroller_document.cpp) ---

public slots:
    void setNetworkDefaults();
    void setServerDefaults();
    void setGameDefaults();
    void showPrefs();
    void setCheckForUpdatePref();
    void setServMessEnabled();
    void setAutoKickEnabled();
    void setOnlineServersEnabled();

    // --- Slots: game folder and maps ---

    // --- Slots: ban list editor ---

    // --- Slots: documents and change tracking ---

private:
    void connectActions();
    // Each concern connects its own controls.
    void connectMapActions();
    void connectBanListActions();
    void connectDocumentActions();
    void restoreFrames();

    Outlets o;
};
