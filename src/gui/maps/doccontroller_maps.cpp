#include "settings/doccontroller.h"

#include "aids/dialogs.h"
#include "aids/statusline.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "app/prefspanel.h"
#include "app/programstate.h"
#include "maps/gamefolder.h"
#include "maps/backgrounddiscovery.h"
#include "maps/mapdiscovery.h"
#include "maps/maplistingcache.h"
#include "maps/maprotation.h"
#include "maps/listtablemodel.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>
#include <QLabel>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <memory>

using yrl::GameFolder;

namespace {

// A discovery this short shows no progress at all.
constexpr int kProgressDelayMs = 500;

ListTableModel *modelOf(const QTableView *table)
{
    return qobject_cast<ListTableModel *>(table->model());
}

void installModel(QTableView *table, const QStringList *list, const QString &headerTitle)
{
    table->setModel(new ListTableModel(list, headerTitle, table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionsClickable(false); // rows keep the list's order; nothing sorts them
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
}

QList<int> selectedRows(const QTableView *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void selectRows(QTableView *table, const QList<int> &rows)
{
    QItemSelection selection;
    for (int row : rows) {
        const QModelIndex index = table->model()->index(row, 0);
        selection.select(index, index);
    }
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void scrollToRow(QTableView *table, int row)
{
    if (row >= 0 && row < table->model()->rowCount())
        table->scrollTo(table->model()->index(row, 0));
}

// The launch controls and the rotation editor work only with a usable game folder.
void setFolderControlsEnabled(Ui::MainWindow &ui, bool on)
{
    ui.launchButton->setEnabled(on);
    ui.launchMenuItem->setEnabled(on);
    const QList<QWidget *> editor{ui.addButton, ui.downButton,    ui.gameType,     ui.removeButton,
                                  ui.upButton,  ui.refreshButton, ui.defaultButton};
    for (QWidget *control : editor)
        control->setEnabled(on);
}

void openOnlineHelp()
{
    Dialogs::instance().openUrl(QUrl(Preferences::productUrl()));
}

QWidget *alertParent(const Outlets &o)
{
    if (o.prefsPanel->isVisible())
        return o.prefsPanel;
    return o.mainWindow;
}

} // namespace

void DocController::connectMapActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    installModel(ui.availableMaps, &availableMapArray, yrl::availableMapsHeader(0));
    installModel(ui.selectedMaps, &selectedMapArray, yrl::rotationHeader(0));
    //: The column header of the ban list's table.
    installModel(ui.bannedList, &banListArray, tr("Banned IP addresses"));

    // Archive names reach the status line; they must never be taken for markup.
    ui.statusMessage->setTextFormat(Qt::PlainText);
    o.prefsPanel->ui.gameFolderText->setTextFormat(Qt::PlainText);
    // Typed or chosen, every change of the folder is stored and checked.
    connect(o.prefsPanel->ui.gameFolder, &QLineEdit::editingFinished, this, &DocController::gameFolderTyped);
    connect(o.prefsPanel->ui.browseButton, &QPushButton::clicked, this, &DocController::browseForGameFolder);
    connect(ui.addButton, &QPushButton::clicked, this, &DocController::addMap);
    connect(ui.removeButton, &QPushButton::clicked, this, &DocController::removeMap);
    connect(ui.upButton, &QPushButton::clicked, this, &DocController::moveMapUp);
    connect(ui.downButton, &QPushButton::clicked, this, &DocController::moveMapDown);
    connect(ui.refreshButton, &QPushButton::clicked, this, &DocController::refreshMaps);
    connect(ui.defaultButton, &QPushButton::clicked, this, &DocController::defaultMaps);
    connect(o.prefsPanel->ui.forgetMapCacheButton, &QPushButton::clicked, this, &DocController::forgetCachedMapLists);
    // Only the administrator's choice replaces the rotation; a loaded document sets the index quietly.
    // The index before a change is kept for a choice taken back.
    connect(ui.gameType, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_previousGameType = std::exchange(m_currentGameType, index); });
    m_currentGameType = ui.gameType->currentIndex();
    connect(ui.gameType, &QComboBox::activated, this, &DocController::selectGameType);
}

void DocController::reloadTable(QTableView *table)
{
    if (ListTableModel *model = modelOf(table))
        model->reload();
}

// --- Game folder check ---

void DocController::browseForGameFolder()
{
    // The folder holds the running server and its configuration file.
    if (o.state->runActive()) {
        Dialogs::instance().beep();
        return;
    }
    QLineEdit *field = o.prefsPanel->ui.gameFolder;
    const QString remembered = field->text();
    const QString chosen = Dialogs::instance().chooseFolder(o.prefsPanel, remembered);
    if (o.state->quitting() || o.state->runActive())
        return;
    if (!chosen.isEmpty()) {
        field->setText(chosen);
        Preferences::setGameFolder(chosen);
    } else {
        field->setText(remembered);
    }
    checkCurrentGameFolder();
}

void DocController::gameFolderTyped()
{
    QLineEdit *field = o.prefsPanel->ui.gameFolder;
    const QString stored = Preferences::gameFolder();
    QString typed = field->text().trimmed();
    if (!typed.isEmpty())
        typed = QDir::cleanPath(QFileInfo(typed).absoluteFilePath());
    if (typed == stored) {
        field->setText(stored);
        return;
    }
    // The folder holds the running server and its configuration file.
    if (typed.isEmpty() || o.state->runActive()) {
        Dialogs::instance().beep();
        field->setText(stored);
        return;
    }
    field->setText(typed);
    Preferences::setGameFolder(typed);
    checkCurrentGameFolder();
}

bool DocController::checkCurrentGameFolder()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    QLabel *caption = o.prefsPanel->ui.gameFolderText;
    Dialogs &dialogs = Dialogs::instance();
    const GameFolder folder(gameFolderPath());

    const auto enterReadyState = [&] {
        gameFolderReady = true;
        setStatusLine(caption, GameFolder::captionText(GameFolder::State::Ready), StatusColour::Black);
        setFolderControlsEnabled(ui, true);
        setStatusLine(ui.statusMessage, GameFolder::statusText(GameFolder::State::Ready), StatusColour::Black);
        mapDiscoveryProblem.clear();
        mapDiscoveryProblemShown = false;
        getMapsFromDisk();
    };

    const GameFolder::State state = folder.state();
    if (state == GameFolder::State::Ready) {
        enterReadyState();
        return true;
    }

    // The window shows the problem before the alert asks about it. A search of the folder chosen before
    // has nothing more to say.
    abandonMapDiscovery();
    gameFolderReady = false;
    setStatusLine(caption, GameFolder::captionText(state), StatusColour::Red);
    setFolderControlsEnabled(ui, false);
    setStatusLine(ui.statusMessage, GameFolder::statusText(state), StatusColour::Red);
    mapDiscoveryProblemShown = false;
    availableMapArray.clear();
    refreshAvailableTableTitle();
    dialogs.beep();

    QWidget *parent = alertParent(o);
    if (state == GameFolder::State::ExecutableMissing) {
        if (dialogs.alert(parent, tr("Dedicated server executable missing"),
                          tr("The dedicated server executable \"vozar_lnxded\" is not in the selected game folder."),
                          {tr("Online help"), Dialogs::cancelButtonText()})
            == 0)
            openOnlineHelp();
        return false;
    }

    const int answer =
        dialogs.alert(parent, tr("vozar_server is not executable"), tr("Would you like YRL to try and fix this?"),
                      {tr("Yes"), tr("No"), tr("Online help")});
    if (answer == 2)
        openOnlineHelp();
    if (answer != 0 || o.state->quitting())
        return false;

    if (folder.repairPermission()) {
        dialogs.beep();
        dialogs.alert(parent, tr("The fix worked"), tr("Your vozar_server is now executable."), {tr("OK")});
        if (!o.state->quitting())
            enterReadyState();
    } else {
        dialogs.beep();
        if (dialogs.alert(parent, tr("The fix failed"), tr("Please consult our online help."),
                          {tr("Online help"), Dialogs::cancelButtonText()})
            == 0)
            openOnlineHelp();
    }
    // A repaired folder is ready, but an autostart document still waits for the administrator.
    return false;
}

// --- Map discovery ---

void DocController::initMapArrays()
{
    availableMapArray.clear();
    selectedMapArray.clear();
    Ui::MainWindow &ui = o.mainWindow->ui;
    modelOf(ui.availableMaps)->setHeaderTitle(yrl::availableMapsHeader(0));
    modelOf(ui.selectedMaps)->setHeaderTitle(yrl::rotationHeader(0));
    reloadTable(ui.availableMaps);
    reloadTable(ui.selectedMaps);
}

int DocController::selectedGameTypeTag() const
{
    return o.mainWindow->ui.gameType->currentData().toInt();
}

void DocController::defaultMapArray(QStringList &maps) const
{
    yrl::defaultMapArray(maps, selectedGameTypeTag());
}

struct DocController::PendingDiscovery {
    yrl::MapDiscoveryResult result;
    QString signature;
};

void DocController::getMapsFromDisk()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    yrl::MapDiscoveryOptions options = yrl::MapDiscoveryOptions::standard();
    if (!unzipToolsOverride.isEmpty())
        options.unzipTools = unzipToolsOverride;
    if (!m_discovery) {
        m_discovery = new yrl::BackgroundDiscovery(this);
        connect(m_discovery, &yrl::BackgroundDiscovery::progressed, this, &DocController::showDiscoveryProgress);
        connect(m_discovery, &yrl::BackgroundDiscovery::finished, this, [this](const yrl::MapDiscoveryResult &result) {
            // The maps change only where no question is open; the result waits for that, in order
            // (a launch waiting for it takes it at once).
            m_pendingResult = std::make_shared<PendingDiscovery>(PendingDiscovery{result, m_runningSignature});
            o.state->whenUnwound([this] { takeMapDiscoveryResult(); });
        });
        connect(ui.stopDiscoveryButton, &QPushButton::clicked, this, &DocController::stopMapDiscovery);
        connect(o.state, &ProgramState::quitStarted, m_discovery, &yrl::BackgroundDiscovery::stop);
    }
    m_runningSignature = yrl::discoverySignature(gameFolderPath(), selectedGameTypeTag(), options.unzipTools);
    m_discoveryCurrent = m_discoveryTotal = 0;
    m_progressDue = false;
    ui.discoveryProgress->hide();
    ui.stopDiscoveryButton->hide();
    ui.stopDiscoveryButton->setEnabled(true);
    // Shown once the discovery has taken a moment, whether or not an archive was taken up since.
    const quint64 discovery = ++m_discoveryCount;
    QTimer::singleShot(kProgressDelayMs, this, [this, discovery] {
        if (discovery != m_discoveryCount)
            return;
        m_progressDue = true;
        showDiscoveryProgress(0, 0);
    });
    m_discovery->start(gameFolderPath(), selectedGameTypeTag(), options,
                       mapCachePath.isNull() ? yrl::MapListingCache::defaultPath() : mapCachePath);
}

bool DocController::mapDiscoveryRunning() const
{
    return m_discovery && (m_discovery->running() || m_pendingResult);
}

bool DocController::mapDiscoveryListing() const
{
    return m_discovery && m_discovery->running();
}

void DocController::takeMapDiscoveryResult()
{
    const std::shared_ptr<PendingDiscovery> pending = std::exchange(m_pendingResult, nullptr);
    if (!pending || o.state->quitting())
        return;
    // Only a whole list stands for the folder; a stopped or failed one is searched again by a launch.
    const yrl::MapDiscoveryResult &result = pending->result;
    m_availableSignature = result.ok() && !result.cancelled ? pending->signature : QString();
    applyDiscoveryResult(result);
}

bool DocController::availableMapsCurrent() const
{
    const QStringList tools =
        unzipToolsOverride.isEmpty() ? yrl::MapDiscoveryOptions::standard().unzipTools : unzipToolsOverride;
    return !m_availableSignature.isEmpty()
           && m_availableSignature == yrl::discoverySignature(gameFolderPath(), selectedGameTypeTag(), tools);
}

void DocController::stopMapDiscovery()
{
    if (m_discovery)
        m_discovery->stop();
    o.mainWindow->ui.stopDiscoveryButton->setEnabled(false);
}

void DocController::abandonMapDiscovery()
{
    if (m_discovery)
        m_discovery->abandon();
    m_pendingResult.reset();
    m_availableSignature.clear();
    ++m_discoveryCount;
    o.mainWindow->ui.discoveryProgress->hide();
    o.mainWindow->ui.stopDiscoveryButton->hide();
}

void DocController::forgetCachedMapLists()
{
    // A search under way must not write back what it loaded before.
    if (m_discovery)
        m_discovery->forgetCache();
    QString error;
    QLabel *text = o.prefsPanel->ui.mapCacheText;
    text->setTextFormat(Qt::PlainText);
    if (yrl::MapListingCache::clear(mapCachePath.isNull() ? yrl::MapListingCache::defaultPath() : mapCachePath, &error))
        text->setText(tr("Forgotten: the next search lists every archive again."));
    else
        //: %1 is the reason, as the system gives it.
        text->setText(tr("The cached map lists could not be removed: %1").arg(error));
}

void DocController::showDiscoveryProgress(int current, int total)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    if (current > 0) {
        m_discoveryCurrent = current;
        m_discoveryTotal = total;
    }
    // A short discovery shows nothing; a long one its progress and the Stop button.
    if (!m_discovery || !m_discovery->running() || !m_progressDue)
        return;
    //: %1 is the number of the add-on archive being listed, %2 how many there are.
    ui.discoveryProgress->setText(
        tr("Finding maps: add-on archive %1 of %2").arg(m_discoveryCurrent).arg(m_discoveryTotal));
    ui.discoveryProgress->show();
    // Enabled when the discovery began; a Stop already pressed leaves it off.
    ui.stopDiscoveryButton->show();
}

void DocController::applyDiscoveryResult(const yrl::MapDiscoveryResult &result)
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ui.discoveryProgress->hide();
    ui.stopDiscoveryButton->hide();
    availableMapArray = result.maps;
    ui.availableMaps->clearSelection();
    refreshAvailableTableTitle();

    QString problem = result.problem;
    if (problem.isEmpty() && result.cancelled)
        problem = tr("Map discovery was stopped: maps of the remaining add-on archives are not listed.");
    // The status line belongs to the run while one is under way.
    if (o.state->runActive()) {
        mapDiscoveryProblem = problem;
    } else if (!problem.isEmpty()) {
        setStatusLine(ui.statusMessage, problem, StatusColour::Red);
        mapDiscoveryProblem = problem;
        mapDiscoveryProblemShown = true;
    } else if (!mapDiscoveryProblem.isEmpty()) {
        if (mapDiscoveryProblemShown)
            setStatusLine(ui.statusMessage, GameFolder::statusText(GameFolder::State::Ready), StatusColour::Black);
        mapDiscoveryProblem.clear();
        mapDiscoveryProblemShown = false;
    }
}

void DocController::refreshAvailableTableTitle()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ListTableModel *model = modelOf(ui.availableMaps);
    model->setHeaderTitle(yrl::availableMapsHeader(int(availableMapArray.size())));
    model->reload();
    availableMapListString = yrl::availableMapListText(availableMapArray, availableMapListString);
    ui.availableMapList->setText(availableMapListString);
}

// --- Map rotation editor ---

void DocController::setDefaultRotation()
{
    yrl::MapRotation rotation;
    rotation.setDefaultRotation(selectedGameTypeTag());
    selectedMapArray = rotation.maps();
    o.mainWindow->ui.selectedMaps->clearSelection();
    refreshSelectedTableTitle();
    documentEdited();
}

void DocController::refreshSelectedTableTitle()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    const yrl::MapRotation rotation(selectedMapArray);
    ListTableModel *model = modelOf(ui.selectedMaps);
    model->setHeaderTitle(rotation.headerTitle());
    model->reload();
    ui.removeButton->setEnabled(rotation.removeButtonEnabled());
    ui.addButton->setEnabled(rotation.addButtonEnabled());
    ui.mapRotation->setText(rotation.mapRotation());
    ui.mapRotation->setCursorPosition(0); // the first map is the one the server starts with
    refreshModifiedMark();
}

void DocController::addMap()
{
    yrl::MapRotation rotation(selectedMapArray);
    const yrl::MapRotation::Change change =
        rotation.addMap(availableMapArray, selectedRows(o.mainWindow->ui.availableMaps));
    selectedMapArray = rotation.maps();
    for (int i = 0; i < change.beeps; ++i)
        Dialogs::instance().beep();
    if (change.edited)
        documentEdited();
    refreshSelectedTableTitle();
}

void DocController::removeMap()
{
    QTableView *table = o.mainWindow->ui.selectedMaps;
    yrl::MapRotation rotation(selectedMapArray);
    const yrl::MapRotation::Change change = rotation.removeMap(selectedRows(table));
    selectedMapArray = rotation.maps();
    for (int i = 0; i < change.beeps; ++i)
        Dialogs::instance().beep();
    if (change.edited) {
        documentEdited();
        // The selected maps are gone; a selection left on their neighbours would invite removing those too.
        table->clearSelection();
    }
    refreshSelectedTableTitle();
}

void DocController::moveMapUp()
{
    QTableView *table = o.mainWindow->ui.selectedMaps;
    yrl::MapRotation rotation(selectedMapArray);
    const yrl::MapRotation::Change change = rotation.moveMapUp(selectedRows(table));
    selectedMapArray = rotation.maps();
    if (change.edited)
        documentEdited();
    refreshSelectedTableTitle();
    if (change.edited)
        selectRows(table, change.selection);
    scrollToRow(table, change.scrollTo);
}

void DocController::moveMapDown()
{
    QTableView *table = o.mainWindow->ui.selectedMaps;
    yrl::MapRotation rotation(selectedMapArray);
    const yrl::MapRotation::Change change = rotation.moveMapDown(selectedRows(table));
    selectedMapArray = rotation.maps();
    if (change.edited)
        documentEdited();
    refreshSelectedTableTitle();
    if (change.edited)
        selectRows(table, change.selection);
    scrollToRow(table, change.scrollTo);
}

void DocController::refreshMaps()
{
    if (o.state->runActive()) {
        Dialogs::instance().beep();
        return;
    }
    getMapsFromDisk();
}

void DocController::defaultMaps()
{
    setDefaultRotation();
}

void DocController::selectGameType()
{
    // The control is disabled during a run; this is for a choice already on its way.
    if (o.state->runActive()) {
        Dialogs::instance().beep();
        return;
    }
    // A rotation the administrator built is not thrown away without asking; one of the game types'
    // own default rotations is replaced at once.
    QComboBox *gameType = o.mainWindow->ui.gameType;
    bool builtByHand = true;
    for (int i = 0; i < gameType->count(); ++i) {
        yrl::MapRotation standard;
        standard.setDefaultRotation(gameType->itemData(i).toInt());
        builtByHand = builtByHand && standard.maps() != selectedMapArray;
    }
    if (builtByHand && m_previousGameType >= 0 && m_previousGameType != gameType->currentIndex()) {
        Dialogs &dialogs = Dialogs::instance();
        const int answer =
            dialogs.alert(o.mainWindow, tr("Replace the map rotation?"),
                          //: %1 is the name of a game type, %2 the number of maps in the rotation.
                          tr("The game type %1 starts with its own maps. Your rotation of %2 maps will be replaced.")
                              .arg(gameType->currentText())
                              .arg(selectedMapArray.size()),
                          //: Buttons: replace what is there, or keep it.
                          {tr("Replace"), tr("Keep")});
        if (answer != 0 || o.state->quitting()) {
            const QSignalBlocker quiet(gameType);
            gameType->setCurrentIndex(m_previousGameType);
            m_currentGameType = m_previousGameType;
            return;
        }
    }
    getMapsFromDisk();
    setDefaultRotation();
    documentEdited();
}
