#pragma once

#include "app/outlets.h"
#include "document/serversettings.h"

#include <QObject>
#include <QStringList>

#include <memory>

// The document side of the program and the application's delegate: the settings and their defaults,
// the preferences, and the start and end of the program.
namespace yrl {
class BackgroundDiscovery;
struct MapDiscoveryResult;
} // namespace yrl
class ScheduleTableModel;

class DocController : public QObject
{
    Q_OBJECT
public:
    explicit DocController(QObject *parent = nullptr);
    void setOutlets(const Outlets &outlets);

    // Application delegate
    void applicationDidFinishLaunching();
    // A document handed over by the desktop, the command line or a second start. One that arrives
    // before start-up reads its document is that document; any other waits until the program is idle
    // (after a run, after an open question) and then opens with the usual save question.
    bool applicationOpenFile(const QString &path);
    void applicationWillTerminate();
    // The program was stopped by a signal: unsaved changes go to the recovery document, never over the
    // document itself and never through a question.
    void keepUnsavedChangesForRecovery();
    // A ban made during a run is kept at once, in the recovery document, until the document is saved:
    // a killed program loses none. Saving the document, or answering "No" to its save question, ends that.
    void keepBansForRecovery();
    // Offers the changes a signal stopped last time; they open as the edited, unsaved document.
    void offerRecovery();

    // Reset groups
    void generalDefaults();
    // Resets the network group (the capital W is the name the rest of the program knows it by).
    void netWorkDefaults();
    void serverDefaults();
    void gameDefaults();

    // Interlocks applied without marking the document edited
    // The online-server interlock: the two master-list checkboxes follow "Online server". The three
    // master-server fields are read-only in both states: their addresses come only with a document
    // (a new one leaves them empty), and a disabled field still keeps, saves and writes its text.
    void enableOnlineServerItems();
    void applyServMessInterlock();
    void applyAutoKickInterlock();

    ServerSettings currentSettings() const;
    // Writes the ban list's one-string form into the bannedListString field, which only shows it
    // (the name says "set" from the field's side: it sets the string, it reads nothing).
    void setBanListString();
    QString gameFolderPath() const;

    QStringList banListArray;
    QStringList availableMapArray;
    // The available maps' one-string form, which the launch fills the map pop-up from. It keeps the
    // last non-empty list: a game type without maps leaves the previous ones offered. The field
    // availableMapList only shows it.
    QString availableMapListString;
    QStringList selectedMapArray;
    QString currentFileName;
    bool serverEdited = false;
    bool bansKeptForRecovery = false; // the recovery document holds this session's bans
    bool autoStartFile = false;
    // Warns once per document, at its first save or launch, that it still holds the sample rcon password.
    void warnAboutSampleRconPassword();
    bool sampleRconWarned = false;
    bool appLaunchFinished = false;
    // Handed over before start-up read its document; the first is that document.
    QStringList startupDocuments;
    // The game folder passed its check; the launch and the rotation editor need that.
    bool gameFolderReady = false;

    // --- Game folder and maps (maps/doccontroller_maps.cpp) ---
    // Checks the game folder's executable and switches the window between ready and not ready; true
    // only when it was ready at the first look (never after a repair).
    bool checkCurrentGameFolder();
    // The folder typed into the preferences' field: stored and checked like a chosen one.
    void gameFolderTyped();
    void initMapArrays();
    // Appends the stock maps of the selected game type.
    void defaultMapArray(QStringList &maps) const;
    int selectedGameTypeTag() const;
    // Starts discovery in the background; the available maps change when it has finished. A discovery
    // under way is replaced.
    void getMapsFromDisk();
    // A discovery has started and its result has not been taken in yet.
    bool mapDiscoveryRunning() const;
    // Archives are still being listed (a finished result may wait to be taken in).
    bool mapDiscoveryListing() const;
    // The available maps are what a discovery would find now (same folder, type and archives), so a
    // launch need not wait for a discovery under way.
    bool availableMapsCurrent() const;
    // The Stop button of the status area: the maps of the archives listed so far are kept.
    void stopMapDiscovery();
    // Takes in a finished discovery's result now rather than when the program is next unwound: for a
    // launch that waited for it.
    void takeMapDiscoveryResult();
    // Drops a search under way and a result not yet taken in (the folder is no longer usable).
    void abandonMapDiscovery();
    // Preferences: "Forget cached map lists".
    void forgetCachedMapLists();
    void refreshAvailableTableTitle();
    void setDefaultRotation();
    void refreshSelectedTableTitle();
    // Shows the current state of the list behind one of the three tables.
    void reloadTable(class QTableView *table);
    // Archive listers to try instead of the standard ones (tests); empty for the standard ones.
    QStringList unzipToolsOverride;
    // The status line of the last discovery that went wrong, to be taken back once one succeeds.
    QString mapDiscoveryProblem;
    // The status line still shows that problem: nothing has been shown there since (a run, the folder).
    bool mapDiscoveryProblemShown = false;
    // Where the listing cache lives: null for the standard place, empty for none (tests).
    QString mapCachePath;

    // --- Ban list editor (admin/doccontroller_banlist.cpp) ---
    // Rebuilds the ban list from its one-string form (a ban made during a run hands it over).
    void getBanlistFromBanlistString(const QString &text);
    // After a change of the list: its one-string form, the table with the last row selected, the buttons.
    void showBanListChange();

    // --- Schedule (schedule/doccontroller_schedule.cpp) ---
    // The schedule's tasks, shown and edited by the Schedule tab's table; a save writes these.
    ScheduleTableModel *scheduleModel = nullptr;
    // Shows a loaded document's tasks; not an edit.
    void showSchedule(const QList<yrl::ScheduleTask> &tasks);
    // A new document's Schedule tab: no tasks, the default warnings and wait.
    void scheduleDefaults();
    // The buttons follow the selection; the line under the table names a task that cannot run.
    void refreshScheduleState();
    // The line under the warnings: what is wrong with them, or the lead times they give.
    void showRestartWarningsStatus();

    // --- Documents and change tracking (settings/doccontroller_document.cpp) ---
    // Loads a settings document; the empty text asks with the open panel.
    void loadServerConfig(const QString &path);
    // Writes the document; asks for a path when it is untitled or when saveAs is set.
    // True when the document was written.
    bool saveServerConfig(bool saveAs);
    // Asks whether unsaved changes are to be saved. There is no cancel: the caller always goes on.
    // Asks to save unsaved changes ("Yes", "No", "Cancel"). True when it is fine to go on: nothing
    // changed, the changes were saved, or "No". Cancel, a cancelled save panel or a failed save: false.
    bool checkForChangedDocument();
    // Shows in the window's title whether the document has unsaved changes.
    void refreshModifiedMark();
    // Takes the snapshot of the tracked settings.
    void setDocumentCurrentState();
    // Marks the document edited when a tracked setting differs from its snapshot; answers serverEdited.
    bool checkDocumentEdited();
    void forgetBansKeptForRecovery();
    // The snapshot, the Open Recent menu and the open save question.
    class DocumentState;
    DocumentState *documentState = nullptr;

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
    void browseForGameFolder();
    void addMap();
    void removeMap();
    void moveMapUp();
    void moveMapDown();
    void refreshMaps();
    void defaultMaps();
    void selectGameType();

    // --- Slots: ban list editor ---
    void addIP();
    void removeIP();

    // --- Slots: schedule ---
    void addTask();
    void editTask();
    void removeTask();
    void moveTaskUp();
    void moveTaskDown();

    // --- Slots: documents and change tracking ---
    void newFile();
    void loadFile();
    void saveFile();
    void saveAsFile();
    // Reports an edit of a control the snapshot does not track.
    void documentEdited();

private:
    void applyDiscoveryResult(const yrl::MapDiscoveryResult &result);
    void showDiscoveryProgress(int current, int total);

    yrl::BackgroundDiscovery *m_discovery = nullptr;
    // The game type's index now and before its last change, for a change taken back (selectGameType).
    int m_currentGameType = -1;
    int m_previousGameType = -1;
    struct PendingDiscovery;
    std::shared_ptr<PendingDiscovery> m_pendingResult; // finished, not yet taken in
    QString m_runningSignature;                        // what the discovery under way looks at
    QString m_availableSignature;                      // what the available maps were found for
    quint64 m_discoveryCount = 0;                      // discoveries started
    bool m_progressDue = false; // the discovery under way has taken long enough to show its progress
    int m_discoveryCurrent = 0; // the archive the discovery under way took up last, of how many
    int m_discoveryTotal = 0;

    // Enables what may change the document or the game folder only while no server runs.
    void applyProgramPhase();
    void connectActions();
    // Each concern connects its own controls.
    void connectMapActions();
    void connectBanListActions();
    void connectScheduleActions();
    // The row the schedule's table has selected; -1 for none.
    int selectedTaskRow() const;
    void selectTaskRow(int row);
    void connectDocumentActions();
    void restoreFrames();

    Outlets o;
};
