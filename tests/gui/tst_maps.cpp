/*
 * Drives the program's real main interface through Qt Test, checking the game folder check, map
 * discovery, the rotation editor and the launch. A test builds a game folder in a temporary
 * directory, queues answers for the dialogs, starts the interface on that folder, acts on widgets
 * or the document controller, and compares lists, texts, colours and button states. Discovery runs
 * in the background, so tests wait for it before reading the available maps. QSettings is the
 * state shared between tests; it is redirected to a temporary directory before the first test and
 * emptied before each one. Settings, tool overrides and cache path must be in place before the
 * start or refresh that should use them.
 */
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/prefspanel.h"
#include "aids/statusline.h"
#include "scripteddialogs.h"
#include "settings/doccontroller.h"
#include "app/managementwindow.h"
#include "server/launchcontroller.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These names are expected in this order at the head of the available list, although no fixture
// archive contains them. They are also the default rotation at start-up.
const QStringList kDmStock{"dm/mohdm1", "dm/mohdm2", "dm/mohdm3", "dm/mohdm4", "dm/mohdm5", "dm/mohdm6", "dm/mohdm7"};
const QStringList kObjStock{"obj/obj_team1", "obj/obj_team2", "obj/obj_team3", "obj/obj_team4"};
// The names differ from each other, so a removed or moved row is recognisable in the resulting
// list.
const QStringList kAbcde{"A", "B", "C", "D", "E"};
// The kernel refuses every mode change on its sysctl files, for root too.
const char *kUnchangeableFile = "/proc/sys/kernel/ostype";

// The mask drops the file type and keeps the permission and special bits: a regular file's 0100755
// becomes 0755. stat follows symbolic links, so a link reports the mode of its target. Zero stands
// for failure as well as for a mode with no bits set.
unsigned modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

// A game folder in a temporary directory: the stand-in server as its executable and add-on archives
// in main/.
class GameFolderFixture
{
public:
    QString path() const { return m_dir.path(); }
    QString executable() const { return m_dir.path() + QStringLiteral("/vozar_lnxded"); }

    // The mode is set by an explicit chmod after the copy, so the umask and the mode of the source
    // file have no influence. QFile::copy does not overwrite, so a second call on the same fixture
    // returns false.
    bool addExecutable(unsigned mode)
    {
        return QFile::copy(QStringLiteral(YRL_BIN_DIR "/vozar_lnxded"), executable())
               && ::chmod(QFile::encodeName(executable()).constData(), mode_t(mode)) == 0;
    }

    // Writes main/<name> as a zip archive holding empty members of the given paths.
    bool addArchive(const QString &name, const QStringList &members)
    {
        const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
        // The members are first created as real empty files here, because zip packs files from
        // disk. The directory disappears when the function returns.
        QTemporaryDir staging;
        if (zip.isEmpty() || !QDir().mkpath(path() + QStringLiteral("/main")))
            return false;
        for (const QString &member : members) {
            const QString file = staging.path() + u'/' + member;
            // Opening a file does not create its parent folders, so they are made first.
            QDir().mkpath(QFileInfo(file).path());
            // The file object closes at the end of each round, so the members are all on disk
            // before zip starts.
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly))
                return false;
        }
        QProcess process;
        // Running zip inside the staging directory lets the members be named by relative paths, so
        // the archive stores "maps/dm/x.bsp" without the temporary directory in front.
        process.setWorkingDirectory(staging.path());
        process.start(zip, QStringList{QStringLiteral("-q"), path() + QStringLiteral("/main/") + name} + members);
        // A zip that cannot start, takes longer than 30 seconds, crashes or exits with a non-zero
        // code makes the fixture fail.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    // A ready folder whose one add-on archive holds a map of each type and one that is never listed.
    bool makeReady()
    {
        // The archive names and member paths mix upper and lower case on purpose of the expected
        // results: "maps/DM/MyMap.bsp" must appear as "DM/MyMap". The textures path has its maps
        // folder below the top level, and the map in pak5.pk3 appears in none of the expected
        // lists.
        return addExecutable(0755)
               && addArchive(QStringLiteral("MyMaps.PK3"),
                             {QStringLiteral("maps/DM/MyMap.bsp"), QStringLiteral("MAPS/obj/obj_mine.BSP"),
                              QStringLiteral("textures/maps/dm/z.bsp")})
               && addArchive(QStringLiteral("pak5.pk3"), {QStringLiteral("maps/dm/stock_copy.bsp")});
    }

private:
    // Deletes the folder with the fixture. The tests declare the fixture before the interface, so
    // the folder outlives the program object that works on it.
    QTemporaryDir m_dir;
};

// Collects what the program writes to its log (standard error) while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        // Text already buffered belongs to the old destination, so it is pushed out before the
        // descriptor is redirected.
        std::fflush(stderr);
        m_file.open();
        // The original descriptor must be duplicated before dup2 replaces it, or there would be
        // nothing left to restore.
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~LogCapture()
    {
        // Flushing before the descriptor is restored keeps the last captured text in the file
        // instead of letting it reach the real standard error.
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QString text()
    {
        // Buffered output has to reach the file before it is read back.
        std::fflush(stderr);
        // A second file object opens the file by name with its own position, so reading does not
        // move the position at which further log output is written.
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

// These are the widgets that must be enabled for a ready folder and disabled otherwise. The
// rotation's length also governs addButton and removeButton, so a test that expects the whole list
// enabled needs a rotation of 2 to 49 entries.
QList<QWidget *> folderDependentWidgets(Ui::MainWindow &ui)
{
    return {ui.launchButton, ui.addButton, ui.downButton,    ui.gameType,
            ui.removeButton, ui.upButton,  ui.refreshButton, ui.defaultButton};
}

void setFolderDependentEnabled(Ui::MainWindow &ui, bool on)
{
    for (QWidget *w : folderDependentWidgets(ui))
        w->setEnabled(on);
    // The menu item follows the same rule but is not part of the widget list, so it is switched,
    // and later checked, separately.
    ui.launchMenuItem->setEnabled(on);
}

// The rows a table shows and its header title, as the user sees them.
QStringList shownRows(const QTableView *table)
{
    // Reading through the model with the default display role gives the text the view draws, which
    // can be compared with the controller's own array to show that the two agree.
    QStringList rows;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        rows.append(table->model()->index(row, 0).data().toString());
    return rows;
}

// The count is part of the title, as in "Maps in rotation (7)", so comparing it also checks that
// the title was refreshed after a change.
QString headerTitle(const QTableView *table)
{
    return table->model()->headerData(0, Qt::Horizontal).toString();
}

// The selection model does not promise an order, so the rows are sorted: a selection made as 3, 1
// is returned as 1, 3 and can be compared directly.
QList<int> selectedRowsOf(const QTableView *table)
{
    QList<int> rows;
    for (const QModelIndex &index : table->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Select without a clearing flag adds to the selection, so several separate rows can be selected
// one after another in the given order. An empty list leaves nothing selected.
void selectRows(QTableView *table, const QList<int> &rows)
{
    table->clearSelection();
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Counts from zero, so numberedMaps(49) ends with "dm/m48". The names are distinct, and a count of
// 0 gives an empty rotation.
QStringList numberedMaps(int count)
{
    QStringList maps;
    for (int i = 0; i < count; ++i)
        maps.append(QStringLiteral("dm/m%1").arg(i));
    return maps;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs a test once for each row of its
// _data slot. The tests declare the scripted dialogs before the interface, so the dialogs still
// exist while the interface is being destroyed.
class TestMaps : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Starts the program on the given game folder; the start-up check's dialogs are answered and forgotten.
    // Discovery runs in the background; the available maps change once it has finished.
    static bool waitForMaps(DocController *doc)
    {
        // Waiting runs the event loop, which lets the background work report its end and the
        // window update. The call returns true at once when no discovery is running, and false if
        // one is still running after 30 seconds.
        return QTest::qWaitFor([doc] { return !doc->mapDiscoveryRunning(); }, 30000);
    }

    // Tests that need to see the start-up alerts themselves must not use this helper, since it
    // empties the record before returning.
    static void start(MainInterface &iface, ScriptedDialogs &dialogs, const QString &folder)
    {
        // Both settings are written before iface.start(), because the start-up check takes its
        // folder from them.
        QSettings().setValue("gameAppPath", folder);
        QSettings().setValue("autoUpdateCheck", "0");
        iface.start();
        waitForMaps(iface.outlets().docController);
        // From here on, counts of alerts, beeps and opened pages begin at zero, and no leftover
        // answer can be handed to a dialog the test itself provokes.
        dialogs.alerts.clear();
        dialogs.alertAnswers.clear();
        dialogs.beeps = 0;
        dialogs.openedUrls.clear();
    }

    // The rotation editor tests run on a ready folder with the given rotation in place.
    static void showRotation(DocController *doc, const QStringList &rotation)
    {
        // Writes the array directly instead of clicking, then refreshes the table, which also
        // recomputes the add and remove buttons. The edited flag is reset last, so a later true
        // value comes from the action under test.
        doc->selectedMapArray = rotation;
        doc->refreshSelectedTableTitle();
        doc->serverEdited = false;
    }

private slots:
    void initTestCase()
    {
        // This must happen before the first QSettings object exists, so the tests write into the
        // temporary directory rather than the user's own configuration.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // QSettings objects made without arguments take their location from these two names, so
        // they too must be set before the first use.
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        QVERIFY(QFile::exists(YRL_BIN_DIR "/vozar_lnxded"));
        // Skipping in initTestCase skips the remaining test functions as well, since nearly all of
        // them build archives.
        if (QStandardPaths::findExecutable("zip").isEmpty())
            QSKIP("the zip tool is needed to build add-on archives");
    }

    // Qt Test calls this before each data row as well as before each plain test, so a folder saved
    // by one row is gone when the next one begins.
    void init() { QSettings().clear(); }

    void stopInTheStatusArea();
    void launchWaitsForTheMapList_data();
    void launchWaitsForTheMapList();
    void forgetCachedMapLists();

    void folderCheck_data();
    void folderCheck();
    void browse_data();
    void browse();
    void typedFolder();
    void startUp_data();
    void startUp();
    void discovery_data();
    void discovery();
    void discoveryWithoutUsualLister_data();
    void discoveryWithoutUsualLister();
    void rotationTableState_data();
    void rotationTableState();
    void addMapsUpToTheLimit();
    void removeMap_data();
    void removeMap();
    void moveBlock_data();
    void moveBlock();
    void gameTypeChangeReplacesRotation();
};

// --- Game folder check ---

enum class Fixture {
    // Rows store these values as int, which a test column can hold without registering the enum as
    // a meta type. This one leaves the folder without a server file, so the row's mode is not
    // used.
    NoExecutable,
    // The server file is copied in with the mode given by the row.
    Mode,
    // The server file is a symbolic link to a file whose mode cannot be changed, so an accepted
    // repair has to fail.
    LinkToUnchangeable
};

// Answers are button positions in the order the alerts appear. For the permission alert 0 is
// "Yes", 1 is "No" and 2 is "Online help". The rows expect one beep per alert and one opened page
// per choice of online help.
void TestMaps::folderCheck_data()
{
    QTest::addColumn<int>("fixture");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("alertTitles");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<int>("urls");
    QTest::addColumn<QString>("state"); // what the window shows afterwards
    QTest::addColumn<unsigned>("modeAfter");

    const QString missing = "missing";
    const QString permission = "permission";
    const QString ready = "ready";
    const QString notExecutable = "vozar_server is not executable";
    const int f = int(Fixture::Mode);

    QTest::newRow("0755") << f << 0755u << false << QList<int>() << true << QStringList() << 0 << 0 << ready << 0755u;
    QTest::newRow("0755, trailing slash in the folder text")
        << f << 0755u << true << QList<int>() << true << QStringList() << 0 << 0 << ready << 0755u;
    // Button 0 of this alert is "Online help", hence one opened page; the next row answers 1,
    // "Cancel", and expects none.
    QTest::newRow("executable missing, online help")
        << int(Fixture::NoExecutable) << 0u << false << QList<int>{0} << false
        << QStringList{"Dedicated server executable missing"} << 1 << 1 << missing << 0u;
    QTest::newRow("executable missing, cancel")
        << int(Fixture::NoExecutable) << 0u << true << QList<int>{1} << false
        << QStringList{"Dedicated server executable missing"} << 1 << 0 << missing << 0u;
    // The first 0 accepts the repair and the second closes the success message. The check still
    // returns false, although the window ends up ready and the mode has gone from 0775 to 0755.
    QTest::newRow("0775, repair accepted") << f << 0775u << false << QList<int>{0, 0} << false
                                           << QStringList{notExecutable, "The fix worked"} << 2 << 0 << ready << 0755u;
    QTest::newRow("0777, repair accepted, trailing slash")
        << f << 0777u << true << QList<int>{0, 0} << false << QStringList{notExecutable, "The fix worked"} << 2 << 0
        << ready << 0755u;
    // Group write permission alone is enough to raise the alert: 0775 is reported although its
    // execute bits are the same as those of 0755. Declining must leave the mode untouched.
    QTest::newRow("0775, repair declined")
        << f << 0775u << false << QList<int>{1} << false << QStringList{notExecutable} << 1 << 0 << permission << 0775u;
    QTest::newRow("0700, online help") << f << 0700u << false << QList<int>{2} << false << QStringList{notExecutable}
                                       << 1 << 1 << permission << 0700u;
    // The second 0 answers "The fix failed", where button 0 is "Online help", so this row expects
    // two beeps and one opened page.
    QTest::newRow("repair refused by the file system")
        << int(Fixture::LinkToUnchangeable) << 0444u << false << QList<int>{0, 0} << false
        << QStringList{notExecutable, "The fix failed"} << 2 << 1 << permission << 0444u;
}

void TestMaps::folderCheck()
{
    QFETCH(int, fixture);
    QFETCH(unsigned, mode);
    QFETCH(bool, trailingSlash);
    QFETCH(QList<int>, answers);
    QFETCH(bool, result);
    QFETCH(QStringList, alertTitles);
    QFETCH(int, beeps);
    QFETCH(int, urls);
    QFETCH(QString, state);
    QFETCH(unsigned, modeAfter);

    GameFolderFixture game;
    // An add-on map is present in every case, so an empty list later on means the folder was
    // rejected and not that there was nothing to find.
    QVERIFY(game.addArchive("addon.pk3", {"maps/dm/addon.bsp"}));
    if (Fixture(fixture) == Fixture::Mode)
        QVERIFY(game.addExecutable(mode));
    if (Fixture(fixture) == Fixture::LinkToUnchangeable) {
        // modeOf gives 0 when the file does not exist, so the row is skipped both on systems
        // without it and on those where its mode differs from 0444.
        if (modeOf(kUnchangeableFile) != mode)
            QSKIP("this system has no read-only sysctl file to point at");
        QVERIFY(QFile::link(kUnchangeableFile, game.executable()));
    }

    ScriptedDialogs dialogs;
    MainInterface iface;
    // Starting on a folder that does not exist keeps the fixture folder unexamined until the
    // explicit check further down.
    start(iface, dialogs, "/nonexistent/moh");
    const Outlets &o = iface.outlets();
    Ui::MainWindow &ui = o.mainWindow->ui;
    DocController *doc = o.docController;

    // Every control, list and text starts opposite to what the check must leave.
    const bool ready = state == "ready";
    setFolderDependentEnabled(ui, !ready);
    // A name that no fixture contains makes it visible whether the check replaced the list,
    // emptied it or left it alone.
    doc->availableMapArray = {"dm/stale"};
    doc->refreshAvailableTableTitle();
    showRotation(doc, {"dm/mine", "dm/mine"});
    setFolderDependentEnabled(ui, !ready); // the rotation refresh set two of them again
    // The path is put only into the text field, not into the settings, so the check has to read it
    // from there and cope with a trailing slash.
    o.prefsPanel->ui.gameFolder->setText(game.path() + (trailingSlash ? "/" : ""));
    // The answers are taken in queue order: with {0, 0} the first goes to the permission alert and
    // the second to the message about the outcome.
    for (int answer : answers)
        dialogs.alertAnswers.enqueue(answer);

    QCOMPARE(doc->checkCurrentGameFolder(), result);
    // An accepted folder starts a discovery in the background, and the list comparisons below need
    // its result. For a rejected folder this returns as soon as nothing is running.
    QVERIFY(waitForMaps(doc));

    // Collecting the titles in order checks the sequence of the alerts as well as their number.
    QStringList titles;
    for (const ScriptedDialogs::Alert &alert : dialogs.alerts)
        titles.append(alert.title);
    QCOMPARE(titles, alertTitles);
    // Maps a title to its message and its buttons. The button order matters, because the queued
    // answers are positions in it.
    const QHash<QString, QPair<QString, QStringList>> alertTexts{
        {"Dedicated server executable missing",
         {"The dedicated server executable \"vozar_lnxded\" is not in the selected game folder.",
          {"Online help", "Cancel"}}},
        {"vozar_server is not executable", {"Would you like YRL to try and fix this?", {"Yes", "No", "Online help"}}},
        {"The fix worked", {"Your vozar_server is now executable.", {"OK"}}},
        {"The fix failed", {"Please consult our online help.", {"Online help", "Cancel"}}},
    };
    for (const ScriptedDialogs::Alert &alert : dialogs.alerts) {
        QCOMPARE(alert.message, alertTexts.value(alert.title).first);
        QCOMPARE(alert.buttons, alertTexts.value(alert.title).second);
    }
    QCOMPARE(dialogs.beeps, beeps);
    QCOMPARE(dialogs.openedUrls.size(), urls);
    // Without a server file there is no mode to compare. For the link, modeOf reports the mode of
    // the target.
    if (Fixture(fixture) != Fixture::NoExecutable)
        QCOMPARE(modeOf(game.executable()), modeAfter);

    QLabel *caption = o.prefsPanel->ui.gameFolderText;
    const QString captionText = state == "missing" ? "vozar_server is not here:" : "Medal of Honor game folder:";
    const QString statusText = state == "ready"     ? "The server is ready for launch."
                               : state == "missing" ? "No valid game folder in preferences."
                                                    : "No valid executable in game folder.";
    // Both kinds of rejected folder share the red colour; they differ in the texts.
    const StatusColour colour = ready ? StatusColour::Black : StatusColour::Red;
    QCOMPARE(caption->text(), captionText);
    QCOMPARE(statusLineColour(caption), colour);
    QCOMPARE(ui.statusMessage->text(), statusText);
    QCOMPARE(statusLineColour(ui.statusMessage), colour);
    // The rotation holds two entries, enough for removeButton and well below the limit for
    // addButton, so here the folder alone decides the state of the whole list.
    for (QWidget *w : folderDependentWidgets(ui))
        QVERIFY2(w->isEnabled() == ready, qPrintable(w->objectName()));
    QCOMPARE(ui.launchMenuItem->isEnabled(), ready);

    // A ready folder gives the seven stock names plus the add-on map, so the title reads
    // "Available maps (8)". A rejected one gives 0.
    const QStringList available = ready ? kDmStock + QStringList{"dm/addon"} : QStringList();
    QCOMPARE(doc->availableMapArray, available);
    QCOMPARE(shownRows(ui.availableMaps), available);
    QCOMPARE(headerTitle(ui.availableMaps), QString("Available maps (%1)").arg(available.size()));
    // For a rejected folder the table is emptied, but the text field is expected to keep its
    // former content, here "dm/stale".
    QCOMPARE(ui.availableMapList->text(), ready ? available.join(' ') : QString("dm/stale"));
    QCOMPARE(doc->availableMapListString, ui.availableMapList->text()); // the field only shows the list
    // The rotation must survive the check in every state, including its repeated entry.
    QCOMPARE(doc->selectedMapArray, QStringList({"dm/mine", "dm/mine"}));
}

void TestMaps::browse_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("folder chosen") << true;
    QTest::newRow("panel cancelled") << false;
}

void TestMaps::browse()
{
    QFETCH(bool, confirmed);
    GameFolderFixture good;
    QVERIFY(good.addExecutable(0755));
    GameFolderFixture bad; // no executable

    ScriptedDialogs dialogs;
    MainInterface iface;
    // Starting on the bad folder makes the effect of a chosen folder visible and leaves the launch
    // button disabled for the cancelled case.
    start(iface, dialogs, bad.path());
    const Outlets &o = iface.outlets();
    // An empty queue plays the part of a cancelled panel, so nothing is queued in that case.
    if (confirmed)
        dialogs.fileAnswers.enqueue(good.path());

    o.prefsPanel->ui.browseButton->click();

    const QString folder = confirmed ? good.path() : bad.path();
    QCOMPARE(o.prefsPanel->ui.gameFolder->text(), folder);
    QCOMPARE(QSettings().value("gameAppPath").toString(), folder);
    // The check runs either way; on the unchanged bad folder it complains again.
    QCOMPARE(dialogs.alerts.size(), confirmed ? 0 : 1);
    // The start-up alert was cleared by start(), so this single alert comes from the check that
    // the click set off.
    if (!confirmed)
        QCOMPARE(dialogs.alerts[0].title, QString("Dedicated server executable missing"));
    QCOMPARE(o.mainWindow->ui.launchButton->isEnabled(), confirmed);
    QCOMPARE(o.mainWindow->ui.statusMessage->text(),
             QString(confirmed ? "The server is ready for launch." : "No valid game folder in preferences."));
}

// A folder typed into the field counts like one chosen in the panel; an empty one is refused.
void TestMaps::typedFolder()
{
    GameFolderFixture good;
    QVERIFY(good.addExecutable(0755));
    GameFolderFixture bad; // no executable

    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, bad.path());
    const Outlets &o = iface.outlets();
    QLineEdit *field = o.prefsPanel->ui.gameFolder;
    QVERIFY(!field->isReadOnly());
    dialogs.alerts.clear();

    field->setText(good.path() + "/");
    // Setting the text from code does not emit editingFinished, so the signal is sent by hand as
    // if the user had left the field. The trailing slash must then be gone from both the field and
    // the setting.
    emit field->editingFinished();
    QCOMPARE(field->text(), good.path());
    QCOMPARE(QSettings().value("gameAppPath").toString(), good.path());
    QVERIFY(dialogs.alerts.isEmpty());
    QCOMPARE(o.mainWindow->ui.statusMessage->text(), QString("The server is ready for launch."));

    // Remembering the count first ties the extra beep to the empty entry, whatever sounded before.
    const int beeps = dialogs.beeps;
    field->clear();
    emit field->editingFinished();
    QCOMPARE(dialogs.beeps, beeps + 1);
    // The refused empty text is replaced by the last accepted folder, and the stored setting stays
    // as it was.
    QCOMPARE(field->text(), good.path());
    QCOMPARE(QSettings().value("gameAppPath").toString(), good.path());
}

// --- Start-up ---

void TestMaps::startUp_data()
{
    QTest::addColumn<bool>("ready");
    QTest::newRow("ready folder") << true;
    QTest::newRow("no executable") << false;
}

void TestMaps::startUp()
{
    QFETCH(bool, ready);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    // The folder is made complete first and loses just its executable, so that file is the one
    // difference between the two rows.
    if (!ready)
        QVERIFY(QFile::remove(game.executable()));
    // The settings are written here instead of through start(), which would clear the alerts that
    // this test counts.
    QSettings().setValue("gameAppPath", game.path());
    QSettings().setValue("autoUpdateCheck", "0");

    ScriptedDialogs dialogs;
    // Button 1 of the missing-executable alert is "Cancel". With a ready folder no alert appears
    // and the answer stays unused.
    dialogs.alertAnswers.enqueue(1);
    MainInterface iface;
    iface.start();
    const Outlets &o = iface.outlets();
    Ui::MainWindow &ui = o.mainWindow->ui;

    // The rotation is the default one, and installing it does not count as an edit.
    QCOMPARE(o.docController->selectedMapArray, kDmStock);
    // Checked before waiting for the discovery and for both rows: the default rotation depends
    // neither on the search nor on a usable folder.
    QCOMPARE(shownRows(ui.selectedMaps), kDmStock);
    QCOMPARE(headerTitle(ui.selectedMaps), QString("Maps in rotation (7)"));
    QCOMPARE(ui.mapRotation->text(), kDmStock.join(' '));
    QCOMPARE(o.docController->serverEdited, false);

    QCOMPARE(dialogs.alerts.size(), ready ? 0 : 1);
    QCOMPARE(ui.launchButton->isEnabled(), ready);
    QVERIFY(waitForMaps(o.docController));
    // The archive's objective map is missing here, because the list is limited to maps that fit
    // the game type.
    QCOMPARE(o.docController->availableMapArray, ready ? kDmStock + QStringList{"DM/MyMap"} : QStringList());
}

// --- Map discovery ---

void TestMaps::discovery_data()
{
    // The index is the position in the game type box, while the row names quote the tag stored
    // with the entry, which is one higher: index 3 carries tag 4.
    QTest::addColumn<int>("gameTypeIndex");
    QTest::addColumn<QStringList>("available");
    QTest::newRow("tag 1: dm maps, the game's own archive unopened") << 0 << kDmStock + QStringList{"DM/MyMap"};
    QTest::newRow("tag 3") << 2 << kDmStock + QStringList{"DM/MyMap"};
    // The member is "MAPS/obj/obj_mine.BSP", so the folder and the suffix must be recognised in
    // capitals too, and both are removed from the listed name.
    QTest::newRow("tag 4: obj maps") << 3 << kObjStock + QStringList{"obj/obj_mine"};
}

void TestMaps::discovery()
{
    QFETCH(int, gameTypeIndex);
    QFETCH(QStringList, available);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    // Gives the refresh a selection to lose; the list is expected to have none afterwards.
    ui.availableMaps->selectRow(1);

    ui.gameType->setCurrentIndex(gameTypeIndex); // quietly, as a loaded document does
    // Changing the index from code does not replace the lists by itself, so the click is what
    // makes the new game type count.
    ui.refreshButton->click();
    QVERIFY(waitForMaps(iface.outlets().docController));

    QCOMPARE(iface.outlets().docController->availableMapArray, available);
    QCOMPARE(shownRows(ui.availableMaps), available);
    QCOMPARE(headerTitle(ui.availableMaps), QString("Available maps (%1)").arg(available.size()));
    QCOMPARE(ui.availableMapList->text(), available.join(' '));
    QCOMPARE(selectedRowsOf(ui.availableMaps), QList<int>());
    QCOMPARE(ui.statusMessage->text(), QString("The server is ready for launch."));
    QCOMPARE(dialogs.alerts.size(), 0);
}

void TestMaps::discoveryWithoutUsualLister_data()
{
    QTest::addColumn<bool>("fallbackThere");
    QTest::newRow("fallback lister") << true;
    QTest::newRow("no lister at all") << false;
}

void TestMaps::discoveryWithoutUsualLister()
{
    QFETCH(bool, fallbackThere);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    // The tools are tried in order. The first path does not exist, and the second is replaced by a
    // working lister in the fallback row.
    doc->unzipToolsOverride = QStringList{"/nonexistent/unzip", YRL_BIN_DIR "/no-such-lister"};
    if (fallbackThere)
        doc->unzipToolsOverride[1] = YRL_BIN_DIR "/unzip";

    QString log;
    {
        // The capture is limited to this block, and its text is copied before standard error goes
        // back to its old destination.
        LogCapture capture;
        ui.refreshButton->click();
        QVERIFY(waitForMaps(doc));
        log = capture.text();
    }

    QVERIFY2(log.contains("/nonexistent/unzip is not found, trying local unzip command!"), qPrintable(log));
    // The stock names do not come from reading an archive, so they remain even when no tool can
    // list one. DM/MyMap needs a lister.
    QCOMPARE(doc->availableMapArray, fallbackThere ? kDmStock + QStringList{"DM/MyMap"} : kDmStock);
    if (fallbackThere) {
        QCOMPARE(ui.statusMessage->text(), QString("The server is ready for launch."));
        QCOMPARE(statusLineColour(ui.statusMessage), StatusColour::Black);
        return;
    }
    QVERIFY2(ui.statusMessage->text().contains("No unzip tool found"), qPrintable(ui.statusMessage->text()));
    QCOMPARE(statusLineColour(ui.statusMessage), StatusColour::Red);
    QVERIFY2(log.contains("No unzip tool found"), qPrintable(log));

    // Once a lister is there again, the next refresh takes the complaint back.
    doc->unzipToolsOverride.clear();
    // With the override emptied the controller uses its usual tools again, so the red message must
    // give way to the normal one and the add-on map must return.
    ui.refreshButton->click();
    QVERIFY(waitForMaps(doc));
    QCOMPARE(ui.statusMessage->text(), QString("The server is ready for launch."));
    QCOMPARE(statusLineColour(ui.statusMessage), StatusColour::Black);
    QCOMPARE(doc->availableMapArray, kDmStock + QStringList{"DM/MyMap"});
}

// --- Map rotation editor ---

void TestMaps::rotationTableState_data()
{
    // The rows sit at the edges of two rules: removing needs at least two entries, so 1 is off and
    // 2 is on, and adding needs fewer than 50, so 49 is on and 50 is off.
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<bool>("removeEnabled");
    QTest::newRow("empty") << 0 << true << false;
    QTest::newRow("one entry") << 1 << true << false;
    QTest::newRow("two entries") << 2 << true << true;
    QTest::newRow("49 entries") << 49 << true << true;
    QTest::newRow("50 entries") << 50 << false << true;
}

void TestMaps::rotationTableState()
{
    QFETCH(int, count);
    QFETCH(bool, addEnabled);
    QFETCH(bool, removeEnabled);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    const QStringList rotation = numberedMaps(count);

    // Nothing is clicked, so the button states checked below result from the table refresh alone.
    showRotation(iface.outlets().docController, rotation);

    QCOMPARE(headerTitle(ui.selectedMaps), QString("Maps in rotation (%1)").arg(count));
    QCOMPARE(shownRows(ui.selectedMaps), rotation);
    QCOMPARE(ui.mapRotation->text(), rotation.join(' '));
    QCOMPARE(ui.addButton->isEnabled(), addEnabled);
    QCOMPARE(ui.removeButton->isEnabled(), removeEnabled);
}

void TestMaps::addMapsUpToTheLimit()
{
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    // With 49 entries there is room for exactly one of the three maps selected next.
    showRotation(doc, numberedMaps(49));
    selectRows(ui.availableMaps, {7, 2, 4}); // DM/MyMap, dm/mohdm3, dm/mohdm5

    ui.addButton->click();

    // The maps are taken in table order, not in the order of selection. Rows 2, 4 and 7 are
    // offered in turn: row 2 becomes the fiftieth entry, and the other two are refused with one
    // beep each.
    QCOMPARE(doc->selectedMapArray, numberedMaps(49) + QStringList{"dm/mohdm3"});
    QCOMPARE(dialogs.beeps, 2);
    QCOMPARE(doc->serverEdited, true);
    QVERIFY(!ui.addButton->isEnabled());
    QCOMPARE(headerTitle(ui.selectedMaps), QString("Maps in rotation (50)"));
    QCOMPARE(shownRows(ui.selectedMaps).last(), QString("dm/mohdm3"));
    QVERIFY(ui.mapRotation->text().endsWith(" dm/m48 dm/mohdm3"));
}

void TestMaps::removeMap_data()
{
    QTest::addColumn<QStringList>("rotation");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("edited");

    // The rows are selected as 3, then 1, and both refer to positions before the removal. Taking
    // out row 1 first would shift D from row 3 to row 2, so the result A, C, E shows that the
    // shift is accounted for.
    QTest::newRow("rows 1 and 3 of A B C D E") << kAbcde << QList<int>{3, 1} << QStringList{"A", "C", "E"} << 0 << true;
    // A rotation may not become empty: A, B and C go, the attempt on D is refused with a single
    // beep, and the change still counts as an edit.
    QTest::newRow("all of four: the last stays")
        << QStringList{"A", "B", "C", "D"} << QList<int>{0, 1, 2, 3} << QStringList{"D"} << 1 << true;
    // A click without a selection changes nothing, so it must neither beep nor mark the document
    // as edited.
    QTest::newRow("nothing selected") << kAbcde << QList<int>() << kAbcde << 0 << false;
}

void TestMaps::removeMap()
{
    QFETCH(QStringList, rotation);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, after);
    QFETCH(int, beeps);
    QFETCH(bool, edited);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    showRotation(doc, rotation);
    selectRows(ui.selectedMaps, selected);

    ui.removeButton->click();

    QCOMPARE(doc->selectedMapArray, after);
    QCOMPARE(shownRows(ui.selectedMaps), after);
    QCOMPARE(ui.mapRotation->text(), after.join(' '));
    QCOMPARE(headerTitle(ui.selectedMaps), QString("Maps in rotation (%1)").arg(after.size()));
    QCOMPARE(dialogs.beeps, beeps);
    QCOMPARE(doc->serverEdited, edited);
    // One remaining entry cannot be removed, so the button must be off after the row that ends
    // with D alone.
    QCOMPARE(ui.removeButton->isEnabled(), after.size() > 1);
    QCOMPARE(selectedRowsOf(ui.selectedMaps), QList<int>());
}

void TestMaps::moveBlock_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::addColumn<bool>("edited");

    // C and D move up one place together and B drops below them. The selection goes with the
    // block, from rows 2 and 3 to rows 1 and 2.
    QTest::newRow("rows 2-3 up") << true << QList<int>{2, 3} << QStringList{"A", "C", "D", "B", "E"} << QList<int>{1, 2}
                                 << true;
    QTest::newRow("rows 2-3 down") << false << QList<int>{2, 3} << QStringList{"A", "B", "E", "C", "D"}
                                   << QList<int>{3, 4} << true;
    // A block already at the edge stays where it is, stays selected and does not count as an edit.
    // The next row checks the same at the bottom.
    QTest::newRow("top block up") << true << QList<int>{0, 1} << kAbcde << QList<int>{0, 1} << false;
    QTest::newRow("bottom block down") << false << QList<int>{3, 4} << kAbcde << QList<int>{3, 4} << false;
    QTest::newRow("nothing selected") << true << QList<int>() << kAbcde << QList<int>() << false;
}

void TestMaps::moveBlock()
{
    QFETCH(bool, up);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, selectedAfter);
    QFETCH(bool, edited);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    showRotation(doc, kAbcde);
    selectRows(ui.selectedMaps, selected);

    (up ? ui.upButton : ui.downButton)->click();

    QCOMPARE(doc->selectedMapArray, after);
    QCOMPARE(shownRows(ui.selectedMaps), after);
    QCOMPARE(ui.mapRotation->text(), after.join(' '));
    // Because the selection follows the moved maps, a repeated click moves the same block again.
    QCOMPARE(selectedRowsOf(ui.selectedMaps), selectedAfter);
    QCOMPARE(doc->serverEdited, edited);
}

void TestMaps::gameTypeChangeReplacesRotation()
{
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    // This list differs from the default rotations, which is what makes the later change of game
    // type ask before replacing it.
    showRotation(doc, {"DM/MyMap", "dm/mohdm2"});

    // Setting the index quietly, as a loaded document does, keeps the rotation.
    ui.gameType->setCurrentIndex(2);
    QCOMPARE(doc->selectedMapArray, QStringList({"DM/MyMap", "dm/mohdm2"}));
    QCOMPARE(doc->serverEdited, false);

    // The rotation was built by hand: the administrator is asked first. "Keep" takes the choice back.
    ui.gameType->setFocus();
    // Button 1 is "Keep". It has to be queued before the key press, since the question appears
    // while the key is being handled.
    dialogs.alertAnswers.enqueue(1);
    // A key press counts as the user's own choice, unlike setCurrentIndex above. It moves the box
    // from index 2 to 3, and "Keep" must bring it back to 2.
    QTest::keyClick(ui.gameType, Qt::Key_Down); // the administrator picks the objective game type
    QCOMPARE(dialogs.alerts.size(), 1);
    QCOMPARE(dialogs.alerts[0].title, QString("Replace the map rotation?"));
    QCOMPARE(dialogs.alerts[0].buttons, (QStringList{"Replace", "Keep"}));
    QCOMPARE(ui.gameType->currentIndex(), 2);
    QCOMPARE(doc->selectedMapArray, QStringList({"DM/MyMap", "dm/mohdm2"}));
    QCOMPARE(doc->serverEdited, false);

    dialogs.alertAnswers.enqueue(0); // "Replace"
    QTest::keyClick(ui.gameType, Qt::Key_Down);
    QCOMPARE(dialogs.alerts.size(), 2);
    // The position is now 3, whose entry carries tag 4, the one that lists objective maps.
    QCOMPARE(ui.gameType->currentData().toInt(), 4);
    QVERIFY(waitForMaps(doc));

    QCOMPARE(doc->selectedMapArray, kObjStock);
    QCOMPARE(shownRows(ui.selectedMaps), kObjStock);
    QCOMPARE(headerTitle(ui.selectedMaps), QString("Maps in rotation (4)"));
    QCOMPARE(ui.mapRotation->text(), kObjStock.join(' '));
    // Four stock names and the archive's one objective map make the 5 in the title.
    QCOMPARE(doc->availableMapArray, kObjStock + QStringList{"obj/obj_mine"});
    QCOMPARE(headerTitle(ui.availableMaps), QString("Available maps (5)"));
    QCOMPARE(doc->serverEdited, true);

    // A game type's own default rotation is replaced without a question.
    QTest::keyClick(ui.gameType, Qt::Key_Up);
    QVERIFY(waitForMaps(doc));
    // The count is still 2 from the earlier questions, so this change raised none. The rotation in
    // place was the untouched default of the objective type.
    QCOMPARE(dialogs.alerts.size(), 2);
    QVERIFY(doc->selectedMapArray != kObjStock);
}

namespace {

// A lister that takes its time (or never ends) before listing like the real one.
QString slowLister(const QTemporaryDir &dir, const char *wait)
{
    // The script lives in the caller's directory, which must therefore exist for as long as the
    // lister may be run.
    const QString path = dir.filePath("slow-unzip");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    // The wait command runs first, then exec hands the unchanged arguments to the real unzip. With
    // "sleep 2" the listing is merely late. With "exec sleep 600" the shell itself is replaced, so
    // the unzip line is never reached.
    script.write(QByteArray("#!/bin/sh\n") + wait + "\nexec /usr/bin/unzip \"$@\"\n");
    // The text must be written out and the file closed before it is run, as Linux refuses to
    // execute a file that is open for writing.
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// A long discovery shows its progress and a Stop button in the status area, and the window stays usable;
// Stop keeps the maps found so far and says the list is incomplete.
void TestMaps::stopInTheStatusArea()
{
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    ScriptedDialogs dialogs;
    MainInterface iface;
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    DocController *doc = iface.outlets().docController;
    QTemporaryDir tools;
    // Ten minutes is far beyond the 30-second limits used below, so the discovery can end in time
    // only by being stopped.
    doc->unzipToolsOverride = {slowLister(tools, "exec sleep 600")};
    doc->mapCachePath = QStringLiteral(""); // no cache: the archive is listed again

    ui.refreshButton->click();
    QVERIFY(doc->mapDiscoveryRunning());
    // The button does not have to appear at once, so its visibility is polled while the event loop
    // runs. On a timeout the current status text is reported.
    QTRY_VERIFY2_WITH_TIMEOUT(!ui.stopDiscoveryButton->isHidden(), qPrintable(ui.statusMessage->text()), 30000);
    // The folder holds two archives, but pak5.pk3 is not among those to be searched, hence "1 of
    // 1".
    QVERIFY(ui.discoveryProgress->text().startsWith("Finding maps: add-on archive 1 of 1"));
    // A picture of the window is saved only when the environment variable names a directory.
    if (const QByteArray dir = qgetenv("YRL_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(iface.outlets().mainWindow->grab().save(QString::fromLocal8Bit(dir) + "/map-search-progress.png"));
    // The window answers meanwhile: the rotation editor works.
    showRotation(doc, {"dm/mohdm1"});
    ui.stopDiscoveryButton->click();
    // One press is enough: the button is disabled at once and hidden when the discovery has really
    // ended.
    QVERIFY(!ui.stopDiscoveryButton->isEnabled());
    QVERIFY(waitForMaps(doc));
    // A stopped list does not stand for the folder: a launch would search again.
    QVERIFY(!doc->availableMapsCurrent());
    QVERIFY(ui.stopDiscoveryButton->isHidden());
    QVERIFY(ui.discoveryProgress->isHidden());
    // The single add-on archive was never listed, so the maps found so far are just the stock
    // names.
    QCOMPARE(doc->availableMapArray, kDmStock);
    QCOMPARE(ui.statusMessage->text(),
             QString("Map discovery was stopped: maps of the remaining add-on archives are not listed."));
    // The rotation set while the search was running must not be disturbed by its end.
    QCOMPARE(doc->selectedMapArray, QStringList{"dm/mohdm1"});
}

void TestMaps::launchWaitsForTheMapList_data()
{
    QTest::addColumn<bool>("folderChanged");
    QTest::newRow("a new archive: the launch waits for its maps") << true;
    QTest::newRow("nothing changed: the launch uses the maps already found") << false;
}

void TestMaps::launchWaitsForTheMapList()
{
    QFETCH(bool, folderChanged);
    GameFolderFixture game;
    QVERIFY(game.makeReady());
    QTemporaryDir tools;
    QTemporaryDir cache;
    ScriptedDialogs dialogs;
    MainInterface iface;
    DocController *doc = iface.outlets().docController;
    // Set before start(), so the start-up discovery already uses the slow lister and the separate
    // cache path.
    doc->unzipToolsOverride = {slowLister(tools, "sleep 2")};
    doc->mapCachePath = cache.filePath("none"); // every archive is listed, slowly
    start(iface, dialogs, game.path());
    Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
    QCOMPARE(doc->availableMapArray, kDmStock + QStringList{"DM/MyMap"});

    if (folderChanged)
        QVERIFY(game.addArchive("Late.pk3", {"maps/dm/late.bsp"}));
    // Drops whatever the start-up discovery stored, so the refresh has to list the archives again,
    // taking about 2 seconds for each. Without this the listing could be over before the launch is
    // tried.
    QFile::remove(cache.filePath("none"));
    ui.refreshButton->click();
    QVERIFY(doc->mapDiscoveryListing());
    QComboBox *selector = iface.outlets().managementWindow->ui.mapSelector;
    // Emptied so that the entries counted below can only have been put there by the launch.
    selector->clear();
    // A free port keeps the launched server from colliding with another one on the same machine.
    ui.netPortLabel->setText(QString::number(freeUdpPort()));
    iface.outlets().launchController->launchGameInit();

    // Waited for: the discovery is over and the server window offers the new map. Not waited for: the
    // listing still runs, and the maps offered are the ones found before. The window goes on meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(selector->count() > 1, 30000);
    // With a changed folder the selector is filled after the listing ends. With an unchanged one
    // it is filled while the listing is still running, so the two values are opposite.
    QCOMPARE(doc->mapDiscoveryListing(), !folderChanged);
    // findText returns -1 for a missing entry, so the new map must be offered exactly when its
    // archive was added.
    QCOMPARE(selector->findText("dm/late") >= 0, folderChanged);
    QVERIFY(selector->findText("DM/MyMap") >= 0);

    bool over = false;
    // The callback arrives later through the event loop and writes to a local variable, so the
    // test has to wait for it before leaving. This also ends the server before its folder is
    // deleted.
    iface.outlets().launchController->quitServerThenDo([&over] { over = true; });
    QTRY_VERIFY_WITH_TIMEOUT(over, 30000);
    QVERIFY(waitForMaps(doc));
}

void TestMaps::forgetCachedMapLists()
{
    QTemporaryDir cache;
    QFile file(cache.filePath("map-listings.cache"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The content need not be a real listing, because the test asks only whether the file is still
    // there.
    file.write("listings");
    file.close();
    ScriptedDialogs dialogs;
    MainInterface iface;
    DocController *doc = iface.outlets().docController;
    // The path is set before the start, so the button acts on this file and not on the usual
    // cache.
    doc->mapCachePath = file.fileName();
    start(iface, dialogs, "/nonexistent/moh");
    iface.outlets().prefsPanel->ui.forgetMapCacheButton->click();
    QVERIFY(!file.exists());
    QCOMPARE(iface.outlets().prefsPanel->ui.mapCacheText->text(),
             QString("Forgotten: the next search lists every archive again."));
    if (const QByteArray dir = qgetenv("YRL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // The panel has not been laid out on screen here, so it is given its preferred size before
        // the picture is taken.
        iface.outlets().prefsPanel->adjustSize();
        QVERIFY(iface.outlets().prefsPanel->grab().save(QString::fromLocal8Bit(dir) + "/preferences.png"));
    }
}

// Supplies the main function that creates the application object and runs the test slots. The
// generated moc file is included because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestMaps)
#include "tst_maps.moc"
