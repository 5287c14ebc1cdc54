#include "settings/doccontroller.h"

#include "aids/logging.h"

#include "aids/dialogs.h"
#include "aids/maincontroller.h"
#include "app/mainwindow.h"
#include "app/prefspanel.h"
#include "app/preferences.h"
#include "app/programstate.h"
#include "document/fieldrules.h"
#include "document/recoverydocument.h"
#include "document/documentsnapshot.h"
#include "maps/maprotation.h"
#include "settings/recentdocumentsmenu.h"
#include "server/launchcontroller.h"
#include "servers/serverscontroller.h"
#include "settings/settingcontrols.h"
#include "document/settingdescription.h"
#include "document/settingsdocument.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <utility>

class DocController::DocumentState : public QObject
{
public:
    using QObject::QObject;

    yrl::DocumentSnapshot snapshot;
    RecentDocumentsMenu *recent = nullptr;
    // Set while the save question is open, so a quit arriving meanwhile does not ask a second time.
    bool askingToSave = false;
};

namespace {

const QString kUntitledTitle = QStringLiteral("YRL Vozar");
const QString kProposedName = QStringLiteral("Untitled Server.yrlmoh");
const QString kExtension = QStringLiteral(".yrlmoh");

QString fileFilter()
{
    //: The file panels' filter; the pattern in brackets stays as it is.
    return QCoreApplication::translate("DocController", "YRL server settings (*.yrlmoh)");
}

QString onlineHelpButton()
{
    return QCoreApplication::translate("DocController", "Online help");
}

// Every alert about a document comes after a beep; the button at `onlineHelp` (when given) opens the
// product page and then ends the alert like the other buttons.
int documentAlert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons,
                  int onlineHelp = -1)
{
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer = dialogs.alert(parent, title, message, buttons);
    if (onlineHelp >= 0 && answer == onlineHelp)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
    return answer;
}

// The file's name and its folder. A "[*]" in a file name must show as itself, not as the window's
// modified mark.
void showDocumentTitle(MainWindow *window, const QString &path)
{
    if (path.isEmpty()) {
        window->setWindowFilePath(QString());
        window->setWindowTitle(kUntitledTitle + QStringLiteral("[*]"));
        return;
    }
    const QFileInfo info(path);
    QString name = info.fileName();
    QString folder = info.absolutePath();
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    folder.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->setWindowFilePath(path);
    // "[*]" is where the window shows unsaved changes.
    window->setWindowTitle(name + QStringLiteral("[*] \u2014 ") + folder);
}

QString folderOf(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

// A rotation reaches the server's configuration and console, so a document may only bring one the
// rotation editor could have built. Answers why not, for the administrator; empty when usable.
QString rotationProblem(const QStringList &maps)
{
    if (maps.size() < yrl::MapRotation::kMinEntries || maps.size() > yrl::MapRotation::kMaxEntries)
        return QCoreApplication::translate("DocController",
                                           "Its map rotation holds %1 maps, where %2 to %3 are possible, so it was "
                                           "not loaded.")
            .arg(maps.size())
            .arg(yrl::MapRotation::kMinEntries)
            .arg(yrl::MapRotation::kMaxEntries);
    QStringList unsafe;
    for (const QString &map : maps) {
        if (yrl::isSafeMapName(map))
            continue;
        QString shown = map;
        for (QChar &c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = u'?';
        //: A map name quoted in a list of names.
        unsafe << QCoreApplication::translate("DocController", "\u201c%1\u201d").arg(shown);
    }
    if (unsafe.isEmpty())
        return {};
    //: %1 is a list of quoted map names.
    return QCoreApplication::translate("DocController", "Its map rotation names maps that could carry console "
                                                        "commands (%1), so it was not loaded.")
        .arg(unsafe.join(QStringLiteral(", ")));
}

} // namespace

void DocController::connectDocumentActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    documentState = new DocumentState(this);
    documentState->recent = new RecentDocumentsMenu(ui.fileRecentMenuItem, documentState);
    connect(documentState->recent, &RecentDocumentsMenu::documentChosen, this, &DocController::loadServerConfig);

    connect(ui.fileNewMenuItem, &QAction::triggered, this, &DocController::newFile);
    connect(ui.fileOpenMenuItem, &QAction::triggered, this, &DocController::loadFile);
    connect(ui.fileSaveMenuItem, &QAction::triggered, this, &DocController::saveFile);
    connect(ui.fileSaveAsMenuItem, &QAction::triggered, this, &DocController::saveAsFile);

    // Edits by hand of the controls the snapshot does not compare mark the document at once; the
    // title's unsaved-changes mark follows every setting as it changes.
    o.mainWindow->settings().connectChanges(
        this, [this] { documentEdited(); }, [this] { refreshModifiedMark(); });
}

void DocController::applyProgramPhase()
{
    const bool running = o.state->runActive();
    if (running)
        mapDiscoveryProblemShown = false; // the status line belongs to the run now
    Ui::MainWindow &ui = o.mainWindow->ui;
    documentState->recent->setBlocked(running);
    ui.refreshButton->setEnabled(!running && gameFolderReady);
    ui.gameType->setEnabled(!running && gameFolderReady);
    o.prefsPanel->ui.browseButton->setEnabled(!running);
    o.prefsPanel->ui.gameFolder->setEnabled(!running);
}

void DocController::newFile()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    if (o.state->runActive()) {
        Dialogs::instance().beep();
        return;
    }
    if (!checkForChangedDocument() || o.state->quitting())
        return;
    ui.gameType->setCurrentIndex(0);
    setDefaultRotation();
    netWorkDefaults();
    serverDefaults();
    gameDefaults();
    generalDefaults();
    scheduleDefaults();
    setDocumentCurrentState();
    currentFileName.clear();
    serverEdited = false;
    sampleRconWarned = false;
    o.launchController->documentReplaced();
    showDocumentTitle(o.mainWindow, currentFileName);
    refreshModifiedMark();
}

void DocController::loadFile()
{
    loadServerConfig(QString());
}

void DocController::saveFile()
{
    saveServerConfig(false);
}

void DocController::saveAsFile()
{
    saveServerConfig(true);
}

void DocController::documentEdited()
{
    serverEdited = true;
    refreshModifiedMark();
}

bool DocController::saveServerConfig(bool saveAs)
{
    const QString previousFileName = currentFileName;
    if (saveAs || currentFileName.isEmpty()) {
        QString chosen =
            Dialogs::instance().saveFile(o.mainWindow, folderOf(currentFileName), kProposedName, fileFilter());
        if (chosen.isEmpty())
            return false;
        if (!chosen.endsWith(kExtension))
            chosen += kExtension;
        // The panel cannot ask about the name it never saw with the extension, so the question is ours.
        const QFileInfo target(chosen);
        if (target.exists() && target.absoluteFilePath() != currentFileName) {
            const int answer =
                //: %1 is a file name.
                documentAlert(o.mainWindow, tr("\u201c%1\u201d already exists").arg(target.fileName()),
                              tr("Do you want to replace it? Its current contents will be lost."),
                              {Dialogs::cancelButtonText(), tr("Replace")});
            if (answer != 1)
                return false;
        }
        // Taken before the write, so after a failed Save As the next Save tries the new path again.
        currentFileName = QFileInfo(chosen).absoluteFilePath();
    }

    QString error;
    if (!yrl::writeSettingsDocument(currentFileName, currentSettings(), &error)) {
        qCWarning(lcDocument, "%ls", qUtf16Printable(error));
        Dialogs::instance().beep();
        return false;
    }
    serverEdited = false;
    forgetBansKeptForRecovery();
    setDocumentCurrentState();
    showDocumentTitle(o.mainWindow, currentFileName);
    documentState->recent->add(currentFileName);
    o.launchController->documentSaved(currentFileName, previousFileName);
    warnAboutSampleRconPassword();
    return true;
}

void DocController::warnAboutSampleRconPassword()
{
    if (sampleRconWarned || !yrl::isSampleRconPassword(o.mainWindow->ui.setRconPass->text()))
        return;
    sampleRconWarned = true;
    documentAlert(o.mainWindow, QCoreApplication::translate("FieldRules", yrl::kSampleRconTitle),
                  QCoreApplication::translate("FieldRules", yrl::kSampleRconMessage), {tr("OK")});
}

void DocController::loadServerConfig(const QString &path)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    if (o.state->runActive()) {
        documentAlert(o.mainWindow, tr("Cannot open this file"),
                      tr("You cannot open a file while the server is running."), {tr("OK"), onlineHelpButton()}, 1);
        return;
    }
    if (!checkForChangedDocument() || o.state->quitting())
        return;

    QString chosen = path;
    if (chosen.isEmpty())
        chosen = Dialogs::instance().openFile(o.mainWindow, folderOf(currentFileName), fileFilter());
    if (o.state->quitting())
        return;
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || !info.exists() || info.isDir())
        return;

    const yrl::DocumentReadResult read = yrl::readSettingsDocumentFile(chosen, currentSettings());
    if (read.status != yrl::DocumentReadResult::Ok) {
        qCWarning(lcDocument, "Settings document not loaded: %ls", qUtf16Printable(read.problem));
        documentAlert(o.mainWindow, tr("This file is damaged"), tr("The file cannot be opened."),
                      {Dialogs::cancelButtonText(), onlineHelpButton()}, 1);
        return;
    }
    currentFileName = info.absoluteFilePath();
    sampleRconWarned = false;
    o.launchController->documentReplaced();

    // Each key the document holds sets its control; keys are applied in the document's table order.
    const ServerSettings &s = read.settings;
    QString rotationRefused;
    for (const QString &key : read.appliedKeys) {
        const yrl::SettingDescription *setting = yrl::settingDescription(key);
        if (!setting)
            continue;
        if (setting->list == &ServerSettings::banList) {
            banListArray = s.banList;
            setBanListString();
            reloadTable(ui.bannedList);
        } else if (setting->list == &ServerSettings::selectedMaps) {
            rotationRefused = rotationProblem(s.selectedMaps);
            if (rotationRefused.isEmpty())
                selectedMapArray = s.selectedMaps;
        } else if (setting->kind == yrl::SettingKind::Schedule) {
            showSchedule(s.schedule);
        } else {
            o.mainWindow->settings().show(*setting, s);
        }
    }
    ui.serverNameLabel->setText(ui.serverName->text());

    // All three, so the enabled states always agree with the loaded options.
    enableOnlineServerItems();
    applyServMessInterlock();
    applyAutoKickInterlock();
    refreshSelectedTableTitle();

    serverEdited = false;
    setDocumentCurrentState();
    // Settings the document held in an unusable form kept their values, so the file on disk no longer
    // matches the window.
    if (read.unexpectedValues || !rotationRefused.isEmpty())
        serverEdited = true;
    showDocumentTitle(o.mainWindow, currentFileName);
    refreshModifiedMark();
    documentState->recent->add(currentFileName);
    autoStartFile = currentFileName.toLower().contains(QStringLiteral("autostart.yrlmoh"));

    // One alert for the load: the older version, the rotation left out, or both.
    //: %1 says why the map rotation of the file was not loaded.
    const QString keptRotation =
        rotationRefused.isEmpty() ? QString() : tr("%1 The previous rotation is kept.").arg(rotationRefused);
    if (!read.versionCurrent) {
        serverEdited = true;
        QString message = tr("Missing settings will be set to current values.");
        if (!keptRotation.isEmpty()) {
            //: %1 says why the map rotation of the file was not loaded, and that the previous one is kept.
            message = tr("Missing settings will be set to current values. %1").arg(keptRotation);
        }
        documentAlert(o.mainWindow, tr("This file was saved with an older YRL version"), message,
                      {tr("OK"), onlineHelpButton()}, 1);
    } else if (!keptRotation.isEmpty()) {
        documentAlert(o.mainWindow, tr("The map rotation of this file was not loaded"), keptRotation,
                      {tr("OK"), onlineHelpButton()}, 1);
    }
    o.mainController->checkRconPass();
}

bool DocController::checkForChangedDocument()
{
    // Asked again while the question is open: nothing may go on before it is answered.
    if (documentState->askingToSave)
        return false;
    if (!checkDocumentEdited())
        return true;
    documentState->askingToSave = true;
    const int answer =
        documentAlert(o.mainWindow, tr("Server configuration changed"), tr("Would you like to save your changes?"),
                      {tr("Yes"), tr("No"), Dialogs::cancelButtonText()});
    // A save that was cancelled in its panel or failed keeps the changes, and nothing goes on.
    const bool goOn = answer == 1 || (answer == 0 && saveServerConfig(false));
    documentState->askingToSave = false;
    // "No": the bans go with the rest of the changes.
    if (answer == 1)
        forgetBansKeptForRecovery();
    return goOn;
}

void DocController::setDocumentCurrentState()
{
    documentState->snapshot = o.mainWindow->settings().trackedState(currentSettings());
    refreshModifiedMark();
}

void DocController::refreshModifiedMark()
{
    if (!documentState)
        return;
    const ServerSettings settings = currentSettings();
    // Asks without marking: a change typed and taken back is no change (the save question agrees).
    o.mainWindow->setWindowModified(serverEdited
                                    || o.mainWindow->settings().trackedState(settings) != documentState->snapshot);
    // A run reads its options and the ban list from the document as it stands.
    if (o.launchController)
        o.launchController->settingsChanged(settings);
    if (o.serversController)
        o.serversController->settingsChanged(yrl::runOptions(settings), settings.banList.join(u' '));
}

bool DocController::checkDocumentEdited()
{
    if (o.mainWindow->settings().trackedState(currentSettings()) != documentState->snapshot)
        serverEdited = true;
    return serverEdited;
}

void DocController::keepUnsavedChangesForRecovery()
{
    // Before start-up has read its document there is nothing of the administrator's to keep.
    if (!appLaunchFinished || !checkDocumentEdited())
        return;
    QString error;
    if (yrl::RecoveryDocument::write(currentSettings(), currentFileName, &error))
        qCInfo(lcDocument, "Unsaved changes kept in %ls", qUtf16Printable(yrl::RecoveryDocument::documentPath()));
    else
        qCWarning(lcDocument, "Unsaved changes could not be kept: %ls", qUtf16Printable(error));
}

void DocController::keepBansForRecovery()
{
    QString error;
    if (!checkDocumentEdited())
        return;
    // Changes an earlier start kept and nobody has opened yet are not written over.
    if (!bansKeptForRecovery && yrl::RecoveryDocument::exists()) {
        qCWarning(lcDocument,
                  "The ban is kept once the document is saved: the recovery document %ls holds "
                  "changes of an earlier start.",
                  qUtf16Printable(yrl::RecoveryDocument::documentPath()));
        return;
    }
    if (yrl::RecoveryDocument::write(currentSettings(), currentFileName, &error))
        bansKeptForRecovery = true;
    else
        qCWarning(lcDocument, "The ban could not be kept until the document is saved: %ls", qUtf16Printable(error));
}

void DocController::forgetBansKeptForRecovery()
{
    if (std::exchange(bansKeptForRecovery, false))
        yrl::RecoveryDocument::discard();
}

void DocController::offerRecovery()
{
    if (!yrl::RecoveryDocument::exists() || o.state->runActive())
        return;
    const QString original = yrl::RecoveryDocument::originalPath();
    //: Stands for %1 in "The program was stopped with unsaved changes to %1."
    const QString name = original.isEmpty() ? tr("an untitled document") : QFileInfo(original).fileName();
    const int answer =
        documentAlert(o.mainWindow, tr("Unsaved changes were kept"),
                      //: %1 is a file name, or "an untitled document".
                      tr("The program was stopped with unsaved changes to %1. Would you like to open them?").arg(name),
                      //: A button: open the kept changes now.
                      {tr("Open"), tr("Later"), tr("Discard")});
    if (answer == 2)
        yrl::RecoveryDocument::discard();
    if (answer != 0 || o.state->quitting())
        return;

    const QString recovered = yrl::RecoveryDocument::documentPath();
    loadServerConfig(recovered);
    if (currentFileName != QFileInfo(recovered).absoluteFilePath())
        return; // not loaded (damaged, or the save question's answer led elsewhere): kept for later
    // The changes belong to the original document; saving them goes there, not to the recovery file.
    documentState->recent->remove(currentFileName);
    currentFileName = original;
    serverEdited = true;
    showDocumentTitle(o.mainWindow, currentFileName);
    refreshModifiedMark();
    yrl::RecoveryDocument::discard();
}
