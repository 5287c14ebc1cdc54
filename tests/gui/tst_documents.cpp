/*
 * Runs the whole program inside the test, with the answers to its dialogs queued in advance, and
 * checks what becomes of a settings document when it is created, edited, saved, loaded or left
 * behind. Most cases build a Session, queue answers, call the document controller or work the
 * widgets, and then compare the settings, the title, the files on disk and the record of dialogs.
 * Answers have to be queued before the call that asks for them. The settings store is reset before
 * a case and the documents folder is emptied after it, so rows do not depend on each other.
 */
#include "aids/statusline.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/programstate.h"
#include "scripteddialogs.h"
#include "settings/doccontroller.h"
#include "settings/settingcontrols.h"
#include "document/configfile.h"
#include "document/fieldrules.h"
#include "document/settingsdocument.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <sys/stat.h>

// Lets whole settings travel through QTest::addColumn and QFETCH, which keep their values in a
// QVariant. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ServerSettings)

namespace {

const QString kSaveQuestion = QStringLiteral("Server configuration changed");
const QString kOlderTitle = QStringLiteral("This file was saved with an older YRL version");
const QString kDamagedTitle = QStringLiteral("This file is damaged");

// Gives the permission bits, including set-id and sticky bits, without the file type. A file that
// cannot be examined gives 0, which no test mistakes for the expected 0600.
unsigned modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 0;
}

// Replaces what the file held before. Empty bytes succeed as well, since 0 bytes written equals
// size 0; the "empty" row of damagedDocument gets its file this way.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a check that some text is not in a file also
// passes when there is no file. saveQuestion counts on that for its rows where nothing is written.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Settings unlike the defaults in every field, including the lists, the game type and the order of
// both lists.
ServerSettings unusualSettings()
{
    ServerSettings s;
    // One counter serves sliders and texts alike, so no two fields filled by the loop get the same
    // value and a mix-up between two settings shows. With n at 3, for example, the next slider
    // gets "104" and the next text "text 4".
    int n = 0;
    // A description names its field through a pointer to member, text or flag according to its
    // kind. The loop covers sliders, texts, numbers and flags; the lists and the game type are
    // filled in by hand below.
    for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
        if (d.slider)
            s.*d.text = QString::number(100 + ++n);
        else if (d.kind == yrl::SettingKind::Text || d.kind == yrl::SettingKind::Number)
            s.*d.text = QStringLiteral("text %1").arg(++n);
        else if (d.kind == yrl::SettingKind::Flag)
            s.*d.flag = !(ServerSettings::defaults().*d.flag);
    }
    s.servMessText = QStringLiteral("first\nsecond line\n");
    // Replaces the loop's text for the rcon password. Loading a document with a short one raises
    // an alert, which would upset the cases that count alerts.
    s.setRconPass = QStringLiteral("long enough rcon");
    // Neither list is in sorted order, so a save or load that sorted the entries would be noticed.
    s.banList = {"10.0.0.9", "10.0.0.1", "192.168.4.20"};
    s.selectedMaps = {"dm/mohdm6", "dm/mohdm1", "dm/mohdm4"};
    s.gameType = 2;
    return s;
}

// Texts an administrator, or someone handing over a document, might well put in.
ServerSettings outsideCharacterSettings()
{
    ServerSettings s = unusualSettings();
    // Markup characters and "]]>" test the XML escaping, "[*]" is the mark Qt itself looks for in
    // window titles, and the last character lies beyond the 16-bit range and takes two QChars.
    s.serverName = QStringLiteral("<b>Fast</b> \"&\" ]]> [*] \u00c4rger \U0001F600");
    s.adminEmail = QStringLiteral("a&b@example.org; quit");
    s.setRconPass = QStringLiteral("pa\"ss;word");
    s.servMessText = QStringLiteral("tab\there\n\nlast line without break");
    // The leading zero has to survive the round trip, so the field must be stored as text and not
    // as a number.
    s.gravityLabel = QStringLiteral("0800");
    return s;
}

// Replaces the value element that follows a key in a document's XML; an empty replacement removes
// the key with its value.
QByteArray withValue(QByteArray xml, const QString &key, const QByteArray &valueXml)
{
    // The lazy matches stop at the first closing tag, so the element of the next key is not
    // swallowed, and the dot matches line breaks because texts and arrays may span lines. The key
    // is escaped so that it is matched literally.
    const QRegularExpression element(
        QStringLiteral("<key>%1</key>\\s*(<string>.*?</string>|<string/>|<array>.*?</array>|<array/>)")
            .arg(QRegularExpression::escape(key)),
        QRegularExpression::DotMatchesEverythingOption);
    QString text = QString::fromUtf8(xml);
    const QString replacement =
        valueXml.isEmpty() ? QString() : QStringLiteral("<key>%1</key>").arg(key) + QString::fromUtf8(valueXml);
    // Stops the test program when the key is not there. Otherwise the document would stay as it
    // was, and the case would go on without the value it is meant to test.
    if (!text.contains(element))
        qFatal("no key %s in the document", qPrintable(key));
    // QString::replace reads a backslash followed by a digit as a reference to a captured group,
    // so replacement values must not contain one.
    text.replace(element, replacement);
    return text.toUtf8();
}

// Counts by title, so other alerts, such as the one about an older version, do not mix in. The
// count runs since the last forget().
int questionsAsked(const ScriptedDialogs &dialogs)
{
    int count = 0;
    for (const auto &alert : dialogs.alerts)
        count += alert.title == kSaveQuestion;
    return count;
}

// The order in which the program asked, to show the save question comes before the panel.
using OrderedDialogs = ScriptedDialogs;

// One running program with its dialogs answered in advance. Every case begins with New, so the
// document's state comes from this code's own snapshot.
class Session
{
public:
    // Start-up and the first New may leave traces in the dialog record, so it is wiped last and a
    // case counts from zero.
    Session()
    {
        iface.start();
        doc()->newFile();
        forget();
    }

    DocController *doc() const { return iface.outlets().docController; }
    MainWindow *window() const { return iface.outlets().mainWindow; }
    Ui::MainWindow &ui() const { return iface.outlets().mainWindow->ui; }

    // Puts settings into the window without going through a file. The window's settings object
    // does not cover everything: the lists belong to the document controller, and their texts and
    // the ban table are refreshed from its arrays afterwards. setDocumentCurrentState is not
    // called here, so a caller that wants these values to count as unchanged has to save them or
    // take the snapshot itself, as unexpectedValues does.
    void show(const ServerSettings &s)
    {
        window()->settings().show(s);
        ui().serverNameLabel->setText(s.serverName);
        // The array has to be set before the two calls after it, which bring the text and the
        // table in line with it.
        doc()->banListArray = s.banList;
        doc()->setBanListString();
        doc()->reloadTable(ui().bannedList);
        doc()->selectedMapArray = s.selectedMaps;
        doc()->refreshSelectedTableTitle();
    }

    // Saves under a new path through the save panel.
    void saveAs(const QString &path)
    {
        // The answer goes into the queue first because the panel is asked for inside saveAsFile().
        // With an empty queue the panel counts as cancelled.
        dialogs.fileAnswers.enqueue(path);
        doc()->saveAsFile();
    }

    // Clears the record of what was asked and also the answers not used yet, so it has to come
    // before new answers are queued, not after. The document and the window are left alone.
    void forget()
    {
        dialogs.beeps = 0;
        dialogs.alerts.clear();
        dialogs.alertAnswers.clear();
        dialogs.fileAnswers.clear();
        dialogs.openFolders.clear();
        dialogs.saveProposals.clear();
        dialogs.openedUrls.clear();
        dialogs.events.clear();
    }

    // Finds out by really starting a new document: afterwards the window holds a fresh one, and
    // what was shown before is gone. Checks on the old document therefore have to come first. When
    // no question comes up, the queued "No" stays behind and would answer the next alert.
    bool asksOnNew()
    {
        const int before = questionsAsked(dialogs);
        dialogs.alertAnswers.enqueue(1); // "No"
        doc()->newFile();
        return questionsAsked(dialogs) > before;
    }

    // Declared before the interface, so it is built first and destroyed last, and the interface
    // has its scripted dialogs for its whole life.
    OrderedDialogs dialogs;
    MainInterface iface;
};

// Emitting aboutToShow lets the program refresh the entries as if the menu were being opened,
// without a menu on the screen. Entries that carry no data, such as "Clear Menu", are left out,
// and the order of the menu is kept.
QStringList recentMenuPaths(QMenu *menu)
{
    emit menu->aboutToShow();
    QStringList paths;
    for (QAction *item : menu->actions()) {
        if (item->data().isValid())
            paths.append(item->data().toString());
    }
    return paths;
}

} // namespace

class TestDocuments : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_game;
    // Holds the documents the cases write; cleanup() empties it after a case.
    QTemporaryDir m_files;

private slots:
    void initTestCase()
    {
        // Has to be set before the first QSettings object is made, or the tests would clear and
        // rewrite the settings of the person who runs them. The organisation and application names
        // then choose the file inside this folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        // A ready game folder keeps start-up quiet: no folder alerts in between the document's.
        const QString executable = m_game.path() + "/vozar_lnxded";
        QVERIFY(writeFile(executable, "#!/bin/sh\n"));
        // QFile creates files without execute permission, so it is added here to make the file
        // pass as a server program.
        QVERIFY(::chmod(QFile::encodeName(executable).constData(), 0755) == 0);
        QVERIFY(QDir(m_game.path()).mkpath("main"));
    }

    // Qt Test calls this before a test function and again before each of its data rows. Clearing
    // the store keeps the recent documents of one row from showing up in the next.
    void init()
    {
        QSettings store;
        store.clear();
        store.setValue("gameAppPath", m_game.path());
        store.setValue("autoUpdateCheck", "0");
    }

    // Runs after a row even when it failed. The folder is removed as a whole and made again, since
    // the QTemporaryDir object creates it just once.
    void cleanup()
    {
        QDir files(m_files.path());
        files.removeRecursively();
        QDir().mkpath(m_files.path());
    }

    // After start-up nothing has changed, so New asks nothing.
    void startIsAnUnchangedDocument()
    {
        // Builds the interface by hand, because Session calls New at once. New takes a snapshot of
        // its own and would hide a start-up that had taken none.
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        QVERIFY2(!iface.outlets().docController->checkDocumentEdited(),
                 "start-up has to take the document snapshot (setDocumentCurrentState)");
        iface.outlets().docController->newFile();
        QCOMPARE(questionsAsked(dialogs), 0);
        QCOMPARE(iface.outlets().mainWindow->windowTitle(), QString("YRL Vozar[*]"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<ServerSettings>("settings");
        QTest::newRow("every setting changed") << unusualSettings();
        QTest::newRow("characters from outside") << outsideCharacterSettings();
    }

    // Save, New, load: every setting comes back and the document counts as unchanged.
    void roundTrip()
    {
        QFETCH(ServerSettings, settings);
        Session s;
        s.show(settings);
        // Saving and loading are compared with what the window reports rather than with the
        // settings passed in, so this case does not depend on how a control displays a value.
        const ServerSettings shown = s.doc()->currentSettings();
        const QString path = m_files.path() + "/round trip.yrlmoh";
        s.saveAs(path);
        QVERIFY(QFile::exists(path));
        QVERIFY(!s.asksOnNew());
        // asksOnNew() has just replaced the document. If the window still held the saved values
        // here, a load that did nothing would pass the comparison below.
        QVERIFY(s.doc()->currentSettings() != shown);

        s.doc()->loadServerConfig(path);
        QCOMPARE(s.dialogs.alerts.size(), 0);
        QCOMPARE(s.doc()->currentSettings(), shown);
        QCOMPARE(s.ui().serverNameLabel->text(), settings.serverName);
        QCOMPARE(s.ui().bannedListString->text(), settings.banList.join(' '));
        QCOMPARE(s.ui().mapRotation->text(), settings.selectedMaps.join(' '));
        QCOMPARE(s.ui().bannedList->model()->rowCount(), settings.banList.size());
        QCOMPARE(s.ui().selectedMaps->model()->rowCount(), settings.selectedMaps.size());
        // A slider and its text are two controls for one setting, so the slider is checked on its
        // own: after loading the text "104" it has to stand at 104.
        for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
            if (d.slider)
                QCOMPARE(s.window()->settings().slider(d.key)->value(), yrl::leadingInt(settings.*d.text));
        }
        QCOMPARE(s.doc()->currentFileName, path);
        // windowTitle() returns the title as it was set, with Qt's "[*]" mark still in it.
        QCOMPARE(s.window()->windowTitle(), QString("round trip.yrlmoh[*] \u2014 ") + m_files.path());
        QVERIFY(!s.doc()->checkDocumentEdited());
        QVERIFY(!s.asksOnNew());
    }

    void titleShowsOutsideCharactersAsThemselves()
    {
        Session s;
        const QString path = m_files.path() + "/a [*] b & c.yrlmoh";
        s.saveAs(path);
        // The window handle exists only once the native window has been created; without this
        // check the next line could follow a null pointer.
        QVERIFY(s.window()->windowHandle());
        // Read from the native window, where Qt has already resolved its "[*]" mark. The one that
        // is part of the file name has to survive there, and as the document is unchanged no star
        // is added.
        QCOMPARE(s.window()->windowHandle()->title(), QString("a [*] b & c.yrlmoh \u2014 ") + m_files.path());
        QCOMPARE(s.window()->windowFilePath(), path);
    }

    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("versionXml"); // empty: no "yrlversion" at all
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("older");
        QTest::newRow("current") << QByteArray("<string>0.1</string>") << 0 << false;
        QTest::newRow("older") << QByteArray("<string>0.0.9</string>") << 0 << true;
        // A version above the current one gets the same warning as one below it; the row pins down
        // that being different is enough.
        QTest::newRow("newer") << QByteArray("<string>0.2</string>") << 0 << true;
        QTest::newRow("missing") << QByteArray() << 0 << true;
        // A value of the wrong type is treated like a missing version. Answer 1 is the second
        // button, "Online help", so this row also expects a page to be opened.
        QTest::newRow("not a text") << QByteArray("<array/>") << 1 << true;
    }

    // An older document loads, warns and counts as changed, so New asks to save it.
    void versionCheck()
    {
        QFETCH(QByteArray, versionXml);
        QFETCH(int, answer);
        QFETCH(bool, older);
        Session s;
        const ServerSettings settings = unusualSettings();
        const QString path = m_files.path() + "/version.yrlmoh";
        QVERIFY(writeFile(path, withValue(yrl::settingsDocumentXml(settings), "yrlversion", versionXml)));
        // In the row with the current version no alert comes up and this answer stays unused.
        s.dialogs.alertAnswers.enqueue(answer);

        s.doc()->loadServerConfig(path);
        QCOMPARE(s.doc()->currentSettings().serverName, settings.serverName);
        QCOMPARE(s.doc()->currentSettings().selectedMaps, settings.selectedMaps);
        QCOMPARE(s.dialogs.alerts.size(), older ? 1 : 0);
        QCOMPARE(s.dialogs.beeps, older ? 1 : 0);
        if (older) {
            QCOMPARE(s.dialogs.alerts[0].title, kOlderTitle);
            QCOMPARE(s.dialogs.alerts[0].message, QString("Missing settings will be set to current values."));
            QCOMPARE(s.dialogs.alerts[0].buttons, (QStringList{"OK", "Online help"}));
        }
        QCOMPARE(s.dialogs.openedUrls.size(), answer == 1 ? 1 : 0);
        // Nothing was edited by hand here, so it is the load itself that leaves an older document
        // marked as changed. This has to be checked before asksOnNew() replaces the document.
        QCOMPARE(s.doc()->checkDocumentEdited(), older);
        QCOMPARE(s.asksOnNew(), older);
    }

    void damagedDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray valid = yrl::settingsDocumentXml(unusualSettings());
        QByteArray noise(4096, '\0');
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (char &c : noise)
            c = char(random.bounded(256));
        QTest::newRow("truncated XML") << valid.left(valid.size() / 2);
        QTest::newRow("random bytes") << noise;
        // "bplist00" opens a binary property list, so these bytes claim to be a format of their
        // own instead of failing at once as XML.
        QTest::newRow("random bytes behind a binary header") << QByteArray("bplist00") + noise;
        QTest::newRow("empty") << QByteArray();
        // Well-formed XML and a proper property list, but with an array where a settings document
        // has its keys and values.
        QTest::newRow("top-level array") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
            "<array><string>serverName</string><string>evil</string></array>\n</plist>\n");
        QTest::newRow("plain text") << QByteArray("serverName = evil\n");
    }

    // A damaged file changes nothing: not the window, the file name, the title or the snapshot.
    void damagedDocument()
    {
        QFETCH(QByteArray, bytes);
        Session s;
        const QString good = m_files.path() + "/good.yrlmoh";
        // Gives the document a name and a title first, so there is something a damaged file could
        // wrongly replace. The save also leaves it unchanged, so the load raises the damage alert
        // without a save question before it.
        s.saveAs(good);
        s.forget();
        const ServerSettings before = s.doc()->currentSettings();
        const QString title = s.window()->windowTitle();
        const QString path = m_files.path() + "/damaged.yrlmoh";
        QVERIFY(writeFile(path, bytes));
        // Chooses "Online help", the second button, which accounts for the one opened page
        // expected below.
        s.dialogs.alertAnswers.enqueue(1);

        s.doc()->loadServerConfig(path);
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, kDamagedTitle);
        QCOMPARE(s.dialogs.alerts[0].message, QString("The file cannot be opened."));
        QCOMPARE(s.dialogs.alerts[0].buttons, (QStringList{"Cancel", "Online help"}));
        QCOMPARE(s.dialogs.beeps, 1);
        QCOMPARE(s.dialogs.openedUrls.size(), 1);
        QCOMPARE(s.doc()->currentSettings(), before);
        QCOMPARE(s.doc()->currentFileName, good);
        QCOMPARE(s.window()->windowTitle(), title);
        QVERIFY(!s.doc()->checkDocumentEdited());
        // A file that could not be read must not be offered again among the recent documents.
        QVERIFY(!recentMenuPaths(s.ui().fileRecentMenuItem).contains(path));
    }

    void nothingToOpen_data()
    {
        QTest::addColumn<QString>("name"); // below the files folder; empty: the open panel is cancelled
        QTest::addColumn<QStringList>("events");
        const QString question = "alert: " + kSaveQuestion;
        QTest::newRow("missing file") << "missing.yrlmoh" << QStringList{question};
        QTest::newRow("folder") << "folder.yrlmoh" << QStringList{question};
        QTest::newRow("open panel cancelled") << "" << QStringList{question, "open panel"};
    }

    // Nothing to open is passed over without a word, after the save question.
    void nothingToOpen()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, events);
        Session s;
        // Made for all rows, though just one of them opens it: a folder whose name looks like that
        // of a document.
        QVERIFY(QDir(m_files.path()).mkdir("folder.yrlmoh"));
        // An unsaved change makes the save question come up, so the order of question and panel
        // can be seen.
        s.ui().serverName->setText("changed");
        const ServerSettings before = s.doc()->currentSettings();
        s.dialogs.alertAnswers.enqueue(1); // "No"
        // No file answer is queued, so the open panel that loadFile() shows is cancelled. The
        // other rows hand the path over directly and see no panel.
        if (name.isEmpty())
            s.doc()->loadFile();
        else
            s.doc()->loadServerConfig(m_files.path() + '/' + name);
        // The list holds alerts and panels in the order they came, so an extra message about the
        // missing file would show up here.
        QCOMPARE(s.dialogs.events, events);
        QCOMPARE(s.dialogs.beeps, 1);
        QCOMPARE(s.doc()->currentSettings(), before);
        QCOMPARE(s.window()->windowTitle(), QString("YRL Vozar[*]"));
        QVERIFY(s.doc()->currentFileName.isEmpty());
    }

    void unexpectedValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("valueXml");
        QTest::addColumn<bool>("kept");     // the window keeps its value; otherwise the document's is shown
        QTest::addColumn<bool>("changed");  // the loaded document counts as changed
        QTest::addColumn<QString>("alert"); // the load's alert says what was left out; empty: no alert
        const QString kept = QStringLiteral(" The previous rotation is kept.");
        // One map more than the limit of 50. The name repeated here is an ordinary one, so the
        // number of entries is the sole reason to refuse the list.
        QByteArray fiftyOne("<array>");
        for (int i = 0; i < 51; ++i)
            fiftyOne += "<string>dm/mohdm1</string>";
        fiftyOne += "</array>";
        QTest::newRow("bots as an array")
            << "botsLabel" << QByteArray("<array><string>4</string></array>") << true << true << QString();
        QTest::newRow("ban list as a text")
            << "banList" << QByteArray("<string>10.0.0.1</string>") << true << true << QString();
        QTest::newRow("game type beyond the list")
            << "gameType" << QByteArray("<string>7</string>") << true << true << QString();
        QTest::newRow("game type not a number")
            << "gameType" << QByteArray("<string>abc</string>") << true << true << QString();
        // The line break inside the name appears as "?" in the alert, so the text shown to the
        // user stays on one line.
        QTest::newRow("rotation with a console command")
            << "selectedMaps" << QByteArray("<array><string>dm/mohdm1\nquit</string></array>") << true << true
            << "Its map rotation names maps that could carry console commands (\u201cdm/mohdm1?quit\u201d), so it "
               "was not loaded."
                   + kept;
        // The first map is harmless, yet the whole rotation is refused: a list is taken over
        // complete or not at all.
        QTest::newRow("rotation with a quote")
            << "selectedMaps"
            << QByteArray("<array><string>dm/mohdm2</string><string>dm/mohdm1\"; quit</string></array>") << true << true
            << "Its map rotation names maps that could carry console commands (\u201cdm/mohdm1\"; quit\u201d), so it "
               "was not loaded."
                   + kept;
        QTest::newRow("empty rotation") << "selectedMaps" << QByteArray("<array/>") << true << true
                                        << "Its map rotation holds 0 maps, where 1 to 50 are possible, so it was not "
                                           "loaded."
                                               + kept;
        QTest::newRow("rotation of 51 maps") << "selectedMaps" << fiftyOne << true << true
                                             << "Its map rotation holds 51 maps, where 1 to 50 are possible, so it was "
                                                "not loaded."
                                                    + kept;
        // A missing key also keeps the window's value, but unlike a value of the wrong kind it
        // does not make the document count as changed.
        QTest::newRow("missing bots") << "botsLabel" << QByteArray() << true << false << QString();
        QTest::newRow("missing ban list") << "banList" << QByteArray() << true << false << QString();
        // For a flag, texts such as "true" or "2" are not errors. They load as off, replace the
        // window's value and leave the document unchanged.
        QTest::newRow("flag true loads off")
            << "setFriendlyFire" << QByteArray("<string>true</string>") << false << false << QString();
        QTest::newRow("flag 2 loads off")
            << "setSpectateOwn" << QByteArray("<string>2</string>") << false << false << QString();
    }

    // A value that cannot be used leaves its setting alone, and the rest of the document still loads.
    void unexpectedValues()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, valueXml);
        QFETCH(bool, kept);
        QFETCH(bool, changed);
        QFETCH(QString, alert);
        Session s;
        // The window starts with values that differ from those in the file, so it can be told
        // afterwards which side a setting came from.
        ServerSettings inWindow = ServerSettings::defaults();
        inWindow.botsLabel = "3";
        inWindow.banList = {"10.1.1.1"};
        inWindow.selectedMaps = {"obj/obj_team2", "obj/obj_team1"};
        inWindow.gameType = 3;
        inWindow.setFriendlyFire = true;
        inWindow.setSpectateOwn = true;
        s.show(inWindow);
        // The values just shown would otherwise count as unsaved, and the load would ask the save
        // question. Two things are reset because edits are noticed in two ways: by comparing with
        // the snapshot and by the serverEdited flag.
        s.doc()->setDocumentCurrentState();
        s.doc()->serverEdited = false;
        const ServerSettings inWindowNow = s.doc()->currentSettings();

        ServerSettings inFile = unusualSettings();
        inFile.setFriendlyFire = true; // the flag rows write their own text over these
        inFile.setSpectateOwn = true;
        const QString path = m_files.path() + "/unexpected.yrlmoh";
        QVERIFY(writeFile(path, withValue(yrl::settingsDocumentXml(inFile), key, valueXml)));
        s.doc()->loadServerConfig(path);

        // Starts from the file and corrects just the setting under test, so the comparison also
        // shows that the other settings were loaded. Example: the window has game type 3, the
        // file's 2 is rewritten as 7, and since 7 is beyond the list the expected value is 3.
        ServerSettings expected = inFile;
        if (key == "botsLabel")
            expected.botsLabel = kept ? inWindowNow.botsLabel : inFile.botsLabel;
        else if (key == "banList")
            expected.banList = inWindowNow.banList;
        else if (key == "gameType")
            expected.gameType = inWindowNow.gameType;
        else if (key == "selectedMaps")
            expected.selectedMaps = inWindowNow.selectedMaps;
        else if (key == "setFriendlyFire")
            expected.setFriendlyFire = false;
        else if (key == "setSpectateOwn")
            expected.setSpectateOwn = false;
        QCOMPARE(s.doc()->currentSettings(), expected);
        QCOMPARE(s.ui().mapRotation->text(), expected.selectedMaps.join(' '));
        QCOMPARE(s.ui().bannedListString->text(), expected.banList.join(' '));
        QCOMPARE(s.dialogs.alerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(s.dialogs.alerts[0].title, QString("The map rotation of this file was not loaded"));
            QCOMPARE(s.dialogs.alerts[0].message, alert);
        }
        // Comes before asksOnNew(), which replaces the document and its edited state.
        QCOMPARE(s.doc()->checkDocumentEdited(), changed);
        QCOMPARE(s.asksOnNew(), changed);
    }

    void loadingWarnsAboutAShortRconPassword()
    {
        Session s;
        ServerSettings settings = unusualSettings();
        settings.setRconPass = "123456";
        const QString path = m_files.path() + "/short.yrlmoh";
        QVERIFY(writeFile(path, yrl::settingsDocumentXml(settings)));
        // The warning does not stop the load: the short password still reaches the window as
        // written, and the document counts as unchanged.
        s.doc()->loadServerConfig(path);
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, QString("Your rcon password is too short"));
        QCOMPARE(s.ui().setRconPass->text(), QString("123456"));
        QVERIFY(!s.doc()->checkDocumentEdited());
    }

    // A document from before the join password is a public server's: the password of the document
    // open before must not carry over into it, or into its server's configuration.
    void olderDocumentHasNoJoinPassword()
    {
        Session s;
        ServerSettings privateMatch = unusualSettings();
        privateMatch.setRconPass = "long enough rcon";
        privateMatch.joinPassword = "letmein";
        const QString first = m_files.path() + "/private.yrlmoh";
        QVERIFY(writeFile(first, yrl::settingsDocumentXml(privateMatch)));
        // Takes the key out together with its value and the space before it, and the check below
        // makes sure that the pattern really matched. The default settings alone would not do,
        // since a document written today has the key even when the password is empty.
        const QByteArray older =
            QString::fromUtf8(yrl::settingsDocumentXml(unusualSettings()))
                .remove(QRegularExpression("\\s*<key>joinPassword</key>\\s*<string>[^<]*</string>"))
                .toUtf8();
        QVERIFY(!older.contains("joinPassword"));
        const QString second = m_files.path() + "/older.yrlmoh";
        QVERIFY(writeFile(second, older));

        s.doc()->loadServerConfig(first);
        QCOMPARE(s.ui().joinPassword->text(), QString("letmein"));
        // Most missing settings keep the value in the window, as the row "missing bots" shows.
        // This one has to be emptied instead, or the password of the private match would close a
        // public server.
        s.doc()->loadServerConfig(second);
        QCOMPARE(s.ui().joinPassword->text(), QString());
        QVERIFY(!yrl::serverConfigText(s.doc()->currentSettings(), "h").contains("g_password"));
        QVERIFY(!s.doc()->checkDocumentEdited());
    }

    // Every new document has a password of its own; one that still holds the sample of earlier
    // versions keeps it, and is warned about once, at its first save (or launch).
    void rconPasswordOfItsOwn()
    {
        Session s;
        const QString first = s.ui().setRconPass->text();
        QVERIFY(!yrl::isSampleRconPassword(first));
        QVERIFY(!yrl::rconPasswordTooShort(first));
        s.doc()->newFile();
        const QString second = s.ui().setRconPass->text();
        QVERIFY(second != first);
        // Resetting the network group has to produce yet another password, neither the one before
        // it nor the sample.
        s.doc()->netWorkDefaults();
        QVERIFY(s.ui().setRconPass->text() != second);
        QVERIFY(!yrl::isSampleRconPassword(s.ui().setRconPass->text()));

        const QString sample = "ChangeThisSampleRcon4Phrases";
        ServerSettings settings = unusualSettings();
        settings.setRconPass = sample;
        const QString path = m_files.path() + "/sample.yrlmoh";
        QVERIFY(writeFile(path, yrl::settingsDocumentXml(settings)));
        s.dialogs.alertAnswers.enqueue(1); // the reset above is not saved: "No"
        s.doc()->loadServerConfig(path);
        // Drops the save question that the load has just raised, so the counts below begin with
        // the first save.
        s.forget();
        QCOMPARE(s.ui().setRconPass->text(), sample);
        s.doc()->saveFile();
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, QString("The rcon password is still the sample password"));
        // A second save and a launch add no further alert: the count stays at 1.
        s.doc()->saveFile();
        s.doc()->warnAboutSampleRconPassword(); // what a launch does first
        QCOMPARE(s.dialogs.alerts.size(), 1);
        // Read back from disk with the defaults as a base: the warning leaves the password as it
        // is and does not put a new one in its place.
        QCOMPARE(yrl::readSettingsDocumentFile(path, ServerSettings::defaults()).settings.setRconPass, sample);
        // Opened again, it is warned about again.
        s.doc()->loadServerConfig(path);
        // Loading the document has made the warning due again, so the count goes from 1 to 2.
        s.doc()->warnAboutSampleRconPassword();
        QCOMPARE(s.dialogs.alerts.size(), 2);
    }

    void openIsRefusedWhileTheServerRuns_data()
    {
        // The program's state decides; the status line's text only shows it and may say anything.
        QTest::addColumn<ProgramState::Phase>("phase");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("running") << ProgramState::Phase::Running << "The server is running." << true;
        QTest::newRow("still launching") << ProgramState::Phase::Launching << "Launching the server..." << true;
        QTest::newRow("ending") << ProgramState::Phase::EndingRun << "The server is not running." << true;
        QTest::newRow("idle, discovery problem") << ProgramState::Phase::Idle << "Map discovery was stopped." << false;
        // The status text claims a running server while the phase is idle. The file has to open
        // here, which shows that the text is not consulted; the row "ending" tests the opposite
        // mix.
        QTest::newRow("idle, running text") << ProgramState::Phase::Idle << "The server is running." << false;
    }

    void openIsRefusedWhileTheServerRuns()
    {
        QFETCH(ProgramState::Phase, phase);
        QFETCH(QString, status);
        QFETCH(bool, refused);
        Session s;
        const QString path = m_files.path() + "/other.yrlmoh";
        QVERIFY(writeFile(path, yrl::settingsDocumentXml(unusualSettings())));
        // With an unsaved change there are two possible alerts, the refusal and the save question.
        // As exactly one is expected, a refusal has to come before the question is asked.
        s.ui().serverName->setText("changed");
        // Sets the phase directly, so no server has to be started for the case.
        s.iface.outlets().state->setPhase(phase);
        setStatusLine(s.ui().statusMessage, status, StatusColour::Black);
        // The same answer stands for different buttons: "Online help" on the refusal, which opens
        // a page, and "No" on the save question, which lets the load go on.
        s.dialogs.alertAnswers.enqueue(1);
        s.doc()->loadServerConfig(path);
        QCOMPARE(s.dialogs.alerts.size(), 1);
        QCOMPARE(s.dialogs.alerts[0].title, refused ? QString("Cannot open this file") : kSaveQuestion);
        if (refused) {
            QCOMPARE(s.dialogs.alerts[0].message, QString("You cannot open a file while the server is running."));
            QCOMPARE(s.dialogs.alerts[0].buttons, (QStringList{"OK", "Online help"}));
            QCOMPARE(s.dialogs.openedUrls.size(), 1);
        }
        QCOMPARE(s.ui().serverName->text(), refused ? QString("changed") : unusualSettings().serverName);
    }

    void savePanel_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "myserver"
                                      << "myserver.yrlmoh";
        // The comparison of the extension is case-sensitive, so capitals do not count as the
        // extension and it is added once more.
        QTest::newRow("extension in capitals") << "MyServer.YRLMOH"
                                               << "MyServer.YRLMOH.yrlmoh";
        QTest::newRow("extension") << "mine.yrlmoh"
                                   << "mine.yrlmoh";
        // The extension counts only at the end of the name.
        QTest::newRow("extension inside the name") << "a.yrlmoh.old"
                                                   << "a.yrlmoh.old.yrlmoh";
    }

    // The panel proposes "Untitled Server.yrlmoh"; the file is the owner's only, since it holds the
    // rcon password.
    void savePanel()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        Session s;
        s.ui().serverName->setText("saved one");
        s.saveAs(m_files.path() + '/' + typed);
        const QString path = m_files.path() + '/' + saved;
        // A proposal is recorded as folder, bar and file name. The folder is empty here because
        // the document has not been saved before.
        QCOMPARE(s.dialogs.saveProposals, QStringList{"|Untitled Server.yrlmoh"});
        QVERIFY(QFile::exists(path));
        // Exactly one file may be there afterwards: nothing under the typed name when the
        // extension was added, and no visible helper file left behind by the save.
        QCOMPARE(QDir(m_files.path()).entryList(QDir::Files), QStringList{saved});
        QCOMPARE(modeOf(path), 0600u);
        QCOMPARE(s.doc()->currentFileName, path);
        QCOMPARE(s.window()->windowTitle(), saved + QString("[*] \u2014 ") + m_files.path());
        QCOMPARE(s.dialogs.beeps, 0);
        QVERIFY(!s.asksOnNew());
        QCOMPARE(recentMenuPaths(s.ui().fileRecentMenuItem).value(0), path);
    }

    // After Save As, Save writes to the new path without a panel.
    void saveAsThenSave()
    {
        Session s;
        const QString first = m_files.path() + "/first.yrlmoh";
        const QString second = m_files.path() + "/second.yrlmoh";
        // No answer is queued, so this panel is cancelled; it still counts as the first of the
        // three proposals expected below.
        s.doc()->saveFile(); // untitled: Save needs the panel too
        QCOMPARE(s.dialogs.saveProposals.size(), 1);
        s.saveAs(first);
        s.ui().serverName->setText("for the second");
        s.saveAs(second);
        // The panel now starts in the folder of the current document, but it still proposes the
        // untitled name and not "first.yrlmoh".
        QCOMPARE(s.dialogs.saveProposals.last(), m_files.path() + "|Untitled Server.yrlmoh");
        s.ui().serverName->setText("saved without a panel");
        s.doc()->saveFile();
        // Still three, one from the cancelled Save and two from Save As, so the last Save went
        // straight to the second file.
        QCOMPARE(s.dialogs.saveProposals.size(), 3);
        QVERIFY(readFile(second).contains("saved without a panel"));
        // The edit was made after the first file was written, and Save As must not touch the file
        // it moves away from.
        QVERIFY(!readFile(first).contains("for the second"));
        QCOMPARE(s.window()->windowTitle(), QString("second.yrlmoh[*] \u2014 ") + m_files.path());
        QCOMPARE(recentMenuPaths(s.ui().fileRecentMenuItem), (QStringList{second, first}));
    }

    void cancelledSavePanelChangesNothing()
    {
        Session s;
        const QString path = m_files.path() + "/kept.yrlmoh";
        s.saveAs(path);
        s.ui().serverName->setText("unsaved");
        s.doc()->saveAsFile(); // no answer queued: cancelled
        QCOMPARE(s.doc()->currentFileName, path);
        QVERIFY(!readFile(path).contains("unsaved"));
        QVERIFY(s.doc()->checkDocumentEdited());
    }

    void failedWriteOnlyBeeps_data()
    {
        QTest::addColumn<QString>("path");
        // Neither target can be written, even with administrator rights: the first has no folder,
        // and the second lies in a file system that does not let programs create files.
        QTest::newRow("missing folder") << "/nonexistent-yrlmoh-folder/x.yrlmoh";
        QTest::newRow("kernel file system") << "/proc/x.yrlmoh";
    }

    // No alert, no state change; the new path is kept, so the next Save tries it again.
    void failedWriteOnlyBeeps()
    {
        QFETCH(QString, path);
        Session s;
        // A click sets the serverEdited flag. A failed save must leave it set, which is checked
        // below.
        s.ui().setFriendlyFire->click();
        s.saveAs(path);
        QCOMPARE(s.dialogs.beeps, 1);
        QCOMPARE(s.dialogs.alerts.size(), 0);
        QVERIFY(s.doc()->serverEdited);
        // The title still names no file although currentFileName already holds the new path: the
        // title follows a successful save, the path follows the choice in the panel.
        QCOMPARE(s.window()->windowTitle(), QString("YRL Vozar[*]"));
        QCOMPARE(s.doc()->currentFileName, path);
        s.doc()->saveFile();
        // The second Save goes to the path it kept and shows no panel, but fails in the same way
        // and beeps again.
        QCOMPARE(s.dialogs.saveProposals.size(), 1);
        QCOMPARE(s.dialogs.beeps, 2);
        QVERIFY(!QFile::exists(path));
    }

    void saveQuestion_data()
    {
        QTest::addColumn<QString>("document"); // "untitled", "titled", or "titled, folder gone"
        // The index of the button in the save question: 0 for "Yes", 1 for "No", 2 for "Cancel".
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("panelAnswer"); // "" cancels the save panel
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("No") << "untitled" << 1 << "" << false << true;
        QTest::newRow("Cancel") << "untitled" << 2 << "" << false << false;
        QTest::newRow("Cancel, titled") << "titled" << 2 << "" << false << false;
        QTest::newRow("Yes, untitled, panel cancelled") << "untitled" << 0 << "" << false << false;
        QTest::newRow("Yes, untitled, saved") << "untitled" << 0 << "answered.yrlmoh" << true << true;
        QTest::newRow("Yes, titled") << "titled" << 0 << "" << true << true;
        QTest::newRow("Yes, titled, the save fails") << "titled, folder gone" << 0 << "" << false << false;
    }

    // New goes on only when the changes are saved or given up; Cancel, a cancelled save panel or a
    // failed save keep the document as it is, changes and all.
    void saveQuestion()
    {
        QFETCH(QString, document);
        QFETCH(int, answer);
        QFETCH(QString, panelAnswer);
        QFETCH(bool, written);
        QFETCH(bool, goesOn);
        Session s;
        const QString folder = m_files.path() + "/kept";
        QVERIFY(QDir().mkpath(folder));
        const QString titledPath = folder + "/titled.yrlmoh";
        if (document != "untitled")
            s.saveAs(titledPath);
        // Removing the folder after the first save makes the next save to the same path fail.
        if (document == "titled, folder gone")
            QVERIFY(QDir(folder).removeRecursively());
        // Clears what saving the titled document recorded, and has to stand before the answers are
        // queued below, as it would drop them too.
        s.forget();
        s.ui().serverName->setText("worth saving");
        QVERIFY(s.window()->isWindowModified());
        s.dialogs.alertAnswers.enqueue(answer);
        // Queued in every row, although the panel comes up only for an untitled document answered
        // with "Yes". In the other rows it stays unused.
        s.dialogs.fileAnswers.enqueue(panelAnswer.isEmpty() ? QString() : m_files.path() + '/' + panelAnswer);

        s.doc()->newFile();
        QCOMPARE(questionsAsked(s.dialogs), 1);
        QCOMPARE(s.dialogs.alerts[0].message, QString("Would you like to save your changes?"));
        QCOMPARE(s.dialogs.alerts[0].buttons, (QStringList{"Yes", "No", "Cancel"}));
        QCOMPARE(s.dialogs.saveProposals.size(), document == "untitled" && answer == 0 ? 1 : 0);
        // For an untitled document with a cancelled panel this is just the folder with a slash.
        // readFile() cannot open a folder and returns nothing, which agrees with "not written".
        const QString savedPath = document != "untitled" ? titledPath : m_files.path() + '/' + panelAnswer;
        QCOMPARE(readFile(savedPath).contains("worth saving"), written);
        if (goesOn) {
            QCOMPARE(s.ui().serverName->text(), ServerSettings::defaults().serverName);
            QCOMPARE(s.window()->windowTitle(), QString("YRL Vozar[*]"));
            QVERIFY(s.doc()->currentFileName.isEmpty());
            QVERIFY(!s.doc()->checkDocumentEdited());
            QVERIFY(!s.window()->isWindowModified());
        } else {
            QCOMPARE(s.ui().serverName->text(), QString("worth saving"));
            QCOMPARE(s.doc()->currentFileName, document == "untitled" ? QString() : titledPath);
            QVERIFY(s.doc()->checkDocumentEdited());
            QVERIFY(s.window()->isWindowModified());
        }
    }

    // Open asks first, and a Cancel (or a save that did not happen) never shows the open panel.
    void openAfterCancelledSaveOpensNothing()
    {
        Session s;
        s.ui().adminName->setText("unsaved admin");
        // Both answers are tried on the same document, so the second round also shows that the
        // first left the unsaved change in place.
        for (int answer : {2, 0}) { // Cancel; Yes with the save panel cancelled
            s.forget();
            // No file answer is queued, so after "Yes" the save panel for this untitled document
            // counts as cancelled.
            s.dialogs.alertAnswers.enqueue(answer);
            s.doc()->loadFile();
            QCOMPARE(s.dialogs.events.filter("open panel").size(), 0);
            QCOMPARE(s.ui().adminName->text(), QString("unsaved admin"));
        }
    }

    // The question comes before the open panel, and a "Yes" saves even when the panel is cancelled.
    void openWithChangesAsksBeforeThePanel()
    {
        Session s;
        const QString path = m_files.path() + "/before.yrlmoh";
        s.saveAs(path);
        s.forget();
        s.ui().adminName->setText("unsaved admin");
        // "Yes" saves to the path the document already has, so the list of events below holds no
        // save panel.
        s.dialogs.alertAnswers.enqueue(0);
        s.doc()->loadFile();
        QCOMPARE(s.dialogs.events, (QStringList{"alert: " + kSaveQuestion, "open panel"}));
        // The open panel starts in the folder of the current document.
        QCOMPARE(s.dialogs.openFolders, QStringList{m_files.path()});
        QVERIFY(readFile(path).contains("unsaved admin"));
        QCOMPARE(s.doc()->currentFileName, path);
    }

    void changeTracking_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing") << "nothing" << false;
        // Text fields are compared with the snapshot, so typing the old name again leaves nothing
        // to save.
        QTest::newRow("name changed and changed back") << "name back" << false;
        QTest::newRow("name changed") << "name" << true;
        // A click sets a flag that a second click does not take back, so this counts as changed
        // although the box ends where it began.
        QTest::newRow("checkbox toggled twice") << "checkbox twice" << true;
        // The value is compared as a number here: 0800 and 800 are both 800, while 801 is a
        // change.
        QTest::newRow("0800 where 800 stood") << "gravity 0800" << false;
        QTest::newRow("801 where 800 stood") << "gravity 801" << true;
        QTest::newRow("slider moved") << "slider" << true;
        QTest::newRow("slider moved and back") << "slider back" << false;
        QTest::newRow("bots typed") << "bots" << true;
        QTest::newRow("message text typed") << "messages" << true;
        QTest::newRow("reset of a changed group") << "reset" << false;
        // setChecked() sends no clicked signal, so the edited flag stays unset even though the box
        // now shows another value. Program code that sets boxes during a load relies on this
        // difference.
        QTest::newRow("checkbox set by the program") << "checkbox quietly" << false;
    }

    void changeTracking()
    {
        QFETCH(QString, edit);
        QFETCH(bool, asks);
        Session s;
        Ui::MainWindow &ui = s.ui();
        if (edit == "name back" || edit == "name") {
            const QString name = ui.serverName->text();
            // Selecting first makes the typed text replace the old one. Keys are sent instead of
            // calling setText() so that the field behaves as it does for a user.
            ui.serverName->selectAll();
            QTest::keyClicks(ui.serverName, "Another name");
            if (edit == "name back") {
                ui.serverName->selectAll();
                QTest::keyClicks(ui.serverName, name);
            }
        } else if (edit == "checkbox twice") {
            ui.setFriendlyFire->click();
            ui.setFriendlyFire->click();
        } else if (edit.startsWith("gravity")) {
            ui.gravityLabel->selectAll();
            // Skips the eight characters of "gravity ", which leaves "0800" or "801" to type.
            QTest::keyClicks(ui.gravityLabel, edit.mid(8));
        } else if (edit.startsWith("slider")) {
            const int value = ui.setMaxPing->value();
            ui.setMaxPing->setValue(value + 5);
            if (edit == "slider back")
                ui.setMaxPing->setValue(value);
        } else if (edit == "bots") {
            QTest::keyClicks(ui.botsLabel, "2");
        } else if (edit == "messages") {
            ui.servMessText->moveCursor(QTextCursor::End);
            QTest::keyClicks(ui.servMessText, "one more");
        } else if (edit == "reset") {
            // The typed 99 differs from the snapshot, and the button puts the group back to its
            // defaults. They are what the snapshot of the new document holds, so nothing is left
            // to ask about.
            ui.fragLimitLabel->selectAll();
            QTest::keyClicks(ui.fragLimitLabel, "99");
            ui.gameDefaultsButton->click();
        } else if (edit == "checkbox quietly") {
            ui.setFriendlyFire->setChecked(!ui.setFriendlyFire->isChecked());
        }
        QCOMPARE(s.asksOnNew(), asks);
    }

    void interlockActionsMarkTheDocumentEdited_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("server messages") << "enableServMess";
        QTest::newRow("auto-kick") << "enableAutoKick";
        QTest::newRow("online server") << "isOnlineServer";
    }

    // Even toggled twice, back to where it started.
    void interlockActionsMarkTheDocumentEdited()
    {
        QFETCH(QString, option);
        Session s;
        // Looks the box up by the object name given in the row; a name that no longer exists fails
        // at the check below instead of crashing.
        auto *box = s.window()->findChild<QCheckBox *>(option);
        QVERIFY(box);
        box->click();
        box->click();
        QVERIFY(s.doc()->serverEdited);
        QVERIFY(s.asksOnNew());
    }

    void autoKickInterlock_data()
    {
        QTest::addColumn<int>("banned");
        QTest::addColumn<bool>("addEnabled");
        QTest::addColumn<bool>("removeEnabled");
        QTest::newRow("empty list") << 0 << true << false;
        QTest::newRow("one address") << 1 << true << true;
        // The two long rows sit on either side of the limit: with 998 entries there is room for
        // one more, with 999 the list is full and adding is disabled.
        QTest::newRow("998 addresses") << 998 << true << true;
        QTest::newRow("999 addresses") << 999 << false << true;
    }

    void autoKickInterlock()
    {
        QFETCH(int, banned);
        QFETCH(bool, addEnabled);
        QFETCH(bool, removeEnabled);
        Session s;
        Ui::MainWindow &ui = s.ui();
        QStringList list;
        for (int i = 0; i < banned; ++i)
            list.append(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
        // Writes to the array behind the table without refreshing any button. The clicks below
        // have to work the states out from the list as it is then.
        s.doc()->banListArray = list;
        const QList<QWidget *> octets{ui.ipAddress1, ui.ipAddress2, ui.ipAddress3, ui.ipAddress4};

        ui.enableAutoKick->click(); // off
        QVERIFY(!ui.addIPButton->isEnabled());
        QVERIFY(!ui.removeIPButton->isEnabled());
        for (QWidget *octet : octets)
            QVERIFY(!octet->isEnabled());
        ui.enableAutoKick->click(); // on
        QCOMPARE(ui.addIPButton->isEnabled(), addEnabled);
        QCOMPARE(ui.removeIPButton->isEnabled(), removeEnabled);
        for (QWidget *octet : octets)
            QVERIFY(octet->isEnabled());
        // Switching the option off and on must not cost the administrator the ban list.
        QCOMPARE(s.doc()->banListArray.size(), banned);
    }

    // The message controls keep their contents while disabled, in the window and in the document.
    void serverMessageInterlockKeepsContents()
    {
        Session s;
        Ui::MainWindow &ui = s.ui();
        ui.servMessText->setPlainText("kept while off\n");
        ui.servMessTime->setText("7");
        ui.enableServMess->click();
        for (QWidget *control : {static_cast<QWidget *>(ui.servMessTime), static_cast<QWidget *>(ui.servMessWait),
                                 static_cast<QWidget *>(ui.servMessText)})
            QVERIFY(!control->isEnabled());
        const QString path = m_files.path() + "/messages off.yrlmoh";
        s.saveAs(path);
        // New switches the controls on again, as the next line checks. The disabled state found
        // after the load must therefore come from the document and not be left over.
        s.doc()->newFile();
        QVERIFY(ui.servMessText->isEnabled());
        s.doc()->loadServerConfig(path);
        // Contents are saved and loaded even while their controls are disabled, so switching the
        // option on later brings the old message back.
        QCOMPARE(ui.servMessText->toPlainText(), QString("kept while off\n"));
        QCOMPARE(ui.servMessTime->text(), QString("7"));
        QVERIFY(!ui.enableServMess->isChecked());
        QVERIFY(!ui.servMessText->isEnabled());
        QVERIFY(!ui.servMessWait->isEnabled());
    }

    void onlineServerInterlock()
    {
        Session s;
        Ui::MainWindow &ui = s.ui();
        const QList<QWidget *> masters{ui.onlineServer1, ui.onlineServer2, ui.onlineServer3};
        ui.setGameSpy->click(); // off, and stays off while disabled
        // Two clicks take the option through both of its states. The two dependent boxes follow it
        // in being enabled but keep their own check marks, while the master server fields stay
        // disabled throughout.
        for (int i = 0; i < 2; ++i) {
            ui.isOnlineServer->click();
            const bool on = ui.isOnlineServer->isChecked();
            QCOMPARE(ui.setGameSpy->isEnabled(), on);
            QCOMPARE(ui.showInYRLServerList->isEnabled(), on);
            QVERIFY(!ui.setGameSpy->isChecked());
            QVERIFY(ui.showInYRLServerList->isChecked());
            for (QWidget *master : masters)
                QVERIFY(!master->isEnabled());
        }
    }

    void loadAppliesTheInterlocks_data()
    {
        QTest::addColumn<bool>("optionsOn");
        QTest::addColumn<int>("banned");
        QTest::newRow("options off") << false << 3;
        QTest::newRow("options on, 999 banned") << true << 999;
    }

    // The enabled states follow the loaded options, whatever the previous document had.
    void loadAppliesTheInterlocks()
    {
        QFETCH(bool, optionsOn);
        QFETCH(int, banned);
        Session s;
        Ui::MainWindow &ui = s.ui();
        ServerSettings settings = unusualSettings();
        settings.enableServMess = settings.enableAutoKick = settings.isOnlineServer = optionsOn;
        // These two are set to differ from each other, so a load that tied their check marks to
        // the online option would fail in one row or the other.
        settings.setGameSpy = true;
        settings.showInYRLServerList = false;
        settings.onlineServer1 = "master.example.org";
        settings.banList.clear();
        for (int i = 0; i < banned; ++i)
            settings.banList.append(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
        const QString path = m_files.path() + "/options.yrlmoh";
        QVERIFY(writeFile(path, yrl::settingsDocumentXml(settings)));
        // The window's states start out the other way round.
        for (QCheckBox *box : {ui.enableServMess, ui.enableAutoKick, ui.isOnlineServer})
            if (box->isChecked() == optionsOn)
                box->click();

        s.dialogs.alertAnswers.enqueue(1); // "No": the clicks above are not kept
        s.doc()->loadServerConfig(path);
        QCOMPARE(ui.servMessText->isEnabled(), optionsOn);
        QCOMPARE(ui.servMessTime->isEnabled(), optionsOn);
        QCOMPARE(ui.ipAddress1->isEnabled(), optionsOn);
        QVERIFY(!ui.addIPButton->isEnabled()); // off, or on with a full list
        QCOMPARE(ui.removeIPButton->isEnabled(), optionsOn);
        QCOMPARE(ui.setGameSpy->isEnabled(), optionsOn);
        QCOMPARE(ui.showInYRLServerList->isEnabled(), optionsOn);
        // Check marks come from the document even when the box is disabled, as it is in the first
        // row.
        QVERIFY(ui.setGameSpy->isChecked());
        QVERIFY(!ui.showInYRLServerList->isChecked());
        QCOMPARE(ui.onlineServer1->text(), QString("master.example.org"));
        QVERIFY(!ui.onlineServer1->isEnabled());
        // Setting the enabled states during the load must not count as an edit of the user's.
        QVERIFY(!s.doc()->checkDocumentEdited());
    }

    void autostartDocument_data()
    {
        QTest::addColumn<QString>("relativePath");
        QTest::addColumn<bool>("autostart");
        QTest::newRow("name in capitals") << "games/Autostart.YRLMOH" << true;
        // The whole path is searched, so a folder with the name is enough even though the file
        // itself is called something else.
        QTest::newRow("folder name") << "autostart.yrlmoh.old/server.yrlmoh" << true;
        QTest::newRow("ordinary") << "games/server.yrlmoh" << false;
        // The dot has to be a real dot; a pattern that took it for any character would accept the
        // hyphen here.
        QTest::newRow("near miss") << "games/autostart-yrlmoh" << false;
    }

    void autostartDocument()
    {
        QFETCH(QString, relativePath);
        QFETCH(bool, autostart);
        Session s;
        const QString path = m_files.path() + '/' + relativePath;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, yrl::settingsDocumentXml(unusualSettings())));
        // Starts with the opposite of the expected value, so the load has to switch it on in some
        // rows and off in others.
        s.doc()->autoStartFile = !autostart;
        s.doc()->loadServerConfig(path);
        QCOMPARE(s.doc()->autoStartFile, autostart);
    }

    // The last ten documents opened or saved, newest first; choosing one opens it.
    void openRecent()
    {
        Session s;
        QMenu *menu = s.ui().fileRecentMenuItem;
        QVERIFY(!menu->menuAction()->isEnabled());
        QStringList saved;
        // Eleven documents are one more than the menu keeps. They are put at the front, so
        // saved[0] is "doc 10" and saved[10], "doc 0", is the one that has to drop out.
        for (int i = 0; i < 11; ++i) {
            saved.prepend(m_files.path() + QStringLiteral("/doc %1 & co.yrlmoh").arg(i));
            s.ui().serverName->setText(QStringLiteral("document %1").arg(i));
            s.saveAs(saved.first());
        }
        QVERIFY(menu->menuAction()->isEnabled());
        QCOMPARE(recentMenuPaths(menu), saved.mid(0, 10));
        // A single "&" in a menu text marks a shortcut letter, so the one in the file name has to
        // be doubled to be shown.
        QCOMPARE(menu->actions().first()->text(), QString("doc 10 && co.yrlmoh \u2014 ") + m_files.path());

        // The file at position 1 is gone from the disk. Its entry keeps its place but is disabled
        // when the menu is refreshed, and its neighbour stays usable.
        QVERIFY(QFile::remove(saved[1]));
        emit menu->aboutToShow();
        QVERIFY(!menu->actions()[1]->isEnabled());
        QVERIFY(menu->actions()[2]->isEnabled());

        // Position 3 is "doc 7", counting 10, 9, 8, 7, which matches the server name checked
        // below. The check waits, since the document may be opened only after the menu action has
        // returned.
        menu->actions()[3]->trigger();
        QTRY_COMPARE(s.doc()->currentFileName, saved[3]);
        QCOMPARE(s.ui().serverName->text(), QString("document 7"));
        // Opening a document moves it to the front of the list.
        QCOMPARE(recentMenuPaths(menu).first(), saved[3]);

        menu->actions().last()->trigger(); // "Clear Menu"
        QTRY_VERIFY(recentMenuPaths(menu).isEmpty());
        QVERIFY(!menu->menuAction()->isEnabled());
        // Clearing also removes the stored key, so the list does not come back at the next start.
        QVERIFY(!QSettings().contains("recentDocuments"));
    }

    void quitAsksOnce_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("quits");
        QTest::newRow("unchanged") << "nothing" << 0 << 0 << true;
        QTest::newRow("changed, No") << "edit" << 1 << 1 << true;
        QTest::newRow("changed, Cancel") << "edit" << 2 << 1 << false;
        QTest::newRow("changed, Yes, panel cancelled") << "edit" << 0 << 1 << false;
        QTest::newRow("current document loaded") << "load current" << 0 << 0 << true;
        // The user has edited nothing here, but an older document counts as changed once it is
        // loaded, so quitting still asks.
        QTest::newRow("older document loaded") << "load older" << 1 << 1 << true;
    }

    // Quitting with unsaved changes asks once; it quits after "No" or a save, and otherwise the
    // program stays with its changes.
    void quitAsksOnce()
    {
        QFETCH(QString, before);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, quits);
        Session s;
        if (before == "edit") {
            s.ui().setAllowCheating->click();
        } else if (before.startsWith("load")) {
            const QString path = m_files.path() + "/quit.yrlmoh";
            const QByteArray xml = yrl::settingsDocumentXml(unusualSettings());
            const bool older = before == "load older";
            QVERIFY(writeFile(path, older ? withValue(xml, "yrlversion", "<string>0.0</string>") : xml));
            s.doc()->loadServerConfig(path);
        }
        s.forget();
        s.dialogs.alertAnswers.enqueue(answer);
        // These rows must not quit, so the request is made directly, without an event loop that
        // would have nothing to end it.
        if (!quits) {
            s.iface.requestQuit();
            // Both marks have to be down again after a refused quit, or the program would go on as
            // if it were still about to end.
            QVERIFY(!s.iface.outlets().state->quitting());
            QVERIFY(!s.iface.outlets().state->quitPending());
            QCOMPARE(questionsAsked(s.dialogs), questions);
            QVERIFY(s.window()->isWindowModified());
            return;
        }

        // Only against a hang: a quit that never comes must not stop the whole test program.
        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&hung] {
            hung = true;
            QCoreApplication::exit(1);
        });
        guard.start(60000);
        // Runs the request from inside the event loop started on the next line. Asking to quit
        // before exec() has begun would have no effect, and the loop would then run until the
        // guard ends it.
        QTimer::singleShot(0, &s.iface, &MainInterface::requestQuit);
        const int result = QCoreApplication::exec();
        guard.stop();
        QVERIFY2(!hung, "the program did not quit");
        // The guard ends the loop with 1, so 0 stands for an ordinary quit.
        QCOMPARE(result, 0);
        QCOMPARE(questionsAsked(s.dialogs), questions);
        // The total equals the number of save questions, so quitting raised no other alert.
        QCOMPARE(s.dialogs.alerts.size(), questions);
    }
};

QTEST_MAIN(TestDocuments)
#include "tst_documents.moc"
