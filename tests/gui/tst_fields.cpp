/*
 * Drives the settings fields of the main window and checks what the program makes of their text:
 * defaults put back, sliders moved, characters dropped, warnings shown or withheld. Each test
 * creates a ScriptedDialogs and then a MainInterface, calls start(), finds its widgets, enters
 * text and ends the editing with Return, so the program's own handlers do the work. What they did
 * is then read from the widgets and from the alerts, beeps and opened addresses that
 * ScriptedDialogs recorded. The settings store is shared by the whole run, so it is moved to a
 * temporary folder once and refilled before each test and data row.
 */
#include "aids/maincontroller.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "scripteddialogs.h"
#include "settings/doccontroller.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Both temporary folders are members, so they last for the whole run and are removed together with
// the test object.
class TestFields : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Filled once by initTestCase() and only named in the settings by init(), so no test may
    // change its contents.
    QTemporaryDir m_game;

    // Searches the whole widget tree below the main window by object name and type. The result is
    // null when either does not match, so callers check it before use.
    template <typename T>
    static T *control(const MainInterface &iface, const QString &name)
    {
        return iface.outlets().mainWindow->findChild<T *>(name);
    }

    // Ends the editing of a field the way the administrator does: Return in the field.
    static void finishEditing(QLineEdit *field) { QTest::keyClick(field, Qt::Key_Return); }

private slots:
    // QtTest runs this once, before the first init(). A QVERIFY that fails here stops the whole
    // run, so no test starts with a half-made game folder.
    void initTestCase()
    {
        // Has to precede the first QSettings, which takes its folder from this variable on Linux.
        // Otherwise the clear() in init() would empty the user's own settings.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // A QSettings made without arguments finds its file by these two names, so the tests and
        // the program share one store.
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        // A ready game folder keeps start-up free of alerts.
        const QString executable = m_game.path() + "/vozar_lnxded";
        // Opening for writing is enough to create the file; it stays empty, as nothing here runs
        // it.
        QFile file(executable);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Mode 0755 sets the execute bits, which a newly created file lacks.
        QVERIFY(::chmod(QFile::encodeName(executable).constData(), 0755) == 0);
        QVERIFY(QDir(m_game.path()).mkpath("main"));
    }

    // Runs before each test function and also before each data row, so nothing a row stored can
    // reach the next one. clear() drops the game folder too, which is why it is written again each
    // time.
    void init()
    {
        QSettings store;
        store.clear();
        store.setValue("gameAppPath", m_game.path());
        store.setValue("autoUpdateCheck", "0");
    }

    // Rows for setSliderBars(). The values of a row are streamed in the order in which the columns
    // are added here.
    void setSliderBars_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");   // the field's text afterwards
        QTest::addColumn<QString>("slider"); // empty: the field has none
        // Compared only when the row names a slider; the other rows carry 0 merely to fill the
        // column.
        QTest::addColumn<int>("value");
        // Every field left empty takes its default back.
        QTest::newRow("maxPing empty") << "maxPingLabel"
                                       << ""
                                       << "0"
                                       << "setMaxPing" << 0;
        QTest::newRow("maxPlayers empty") << "maxPlayersLabel"
                                          << ""
                                          << "8"
                                          << "setMaxPlayers" << 8;
        QTest::newRow("maxReconnect empty") << "maxReconnectLabel"
                                            << ""
                                            << "8"
                                            << "setMaxReconnect" << 8;
        QTest::newRow("minPing empty") << "minPingLabel"
                                       << ""
                                       << "0"
                                       << "setMinPing" << 0;
        QTest::newRow("netPort empty") << "netPortLabel"
                                       << ""
                                       << "12203"
                                       << "setNetPort" << 12203;
        QTest::newRow("joinTime empty") << "joinTimeLabel"
                                        << ""
                                        << "0"
                                        << "setJoinTime" << 0;
        // The lookup compares object names letter for letter, so this string must equal the name
        // of the widget exactly.
        QTest::newRow("respawnTime empty") << "respwanTimeLabel"
                                           << ""
                                           << "15"
                                           << "setRespawnTime" << 15;
        QTest::newRow("spectateTime empty") << "spectateTimeLabel"
                                            << ""
                                            << "300"
                                            << "setSpectateTime" << 300;
        QTest::newRow("kickTime empty") << "kickTimeLabel"
                                        << ""
                                        << "300"
                                        << "setKickTime" << 300;
        QTest::newRow("muteMessages empty") << "muteMessagesLabel"
                                            << ""
                                            << "4"
                                            << "setMuteMessages" << 4;
        QTest::newRow("unmuteTime empty") << "unmuteTimeLabel"
                                          << ""
                                          << "10"
                                          << "setUnmuteTime" << 10;
        QTest::newRow("fragLimit empty") << "fragLimitLabel"
                                         << ""
                                         << "50"
                                         << "setFragLimit" << 50;
        QTest::newRow("timeLimit empty") << "timeLimitLabel"
                                         << ""
                                         << "15"
                                         << "setTimeLimit" << 15;
        QTest::newRow("roundLimit empty") << "roundLimitLabel"
                                          << ""
                                          << "15"
                                          << "setRoundLimit" << 15;
        QTest::newRow("captureLimit empty") << "captureLimitLabel"
                                            << ""
                                            << "10"
                                            << "setCaptureLimit" << 10;
        // From here on some fields have no slider; for them only the refilled text is compared.
        QTest::newRow("teamKillWarn empty") << "teamKillWarn"
                                            << ""
                                            << "1"
                                            << "" << 0;
        QTest::newRow("teamKillKick empty") << "teamKillKick"
                                            << ""
                                            << "2"
                                            << "" << 0;
        QTest::newRow("gravity empty") << "gravityLabel"
                                       << ""
                                       << "800"
                                       << "" << 0;
        // Other texts stay as typed; the slider takes the number they begin with, unchecked.
        QTest::newRow("letters after digits") << "fragLimitLabel"
                                              << "25abc"
                                              << "25abc"
                                              << "setFragLimit" << 25;
        // Text without a leading number gives 0, not the default of 50 that the empty field gets.
        QTest::newRow("letters only") << "fragLimitLabel"
                                      << "abc"
                                      << "abc"
                                      << "setFragLimit" << 0;
        // The blanks are skipped when the number is read, yet they stay in the field.
        QTest::newRow("leading blanks") << "maxPlayersLabel"
                                        << "  12"
                                        << "  12"
                                        << "setMaxPlayers" << 12;
        // A QSlider clamps its value to its range, so reading back 99999 means the range was
        // widened first.
        QTest::newRow("beyond the range") << "spectateTimeLabel"
                                          << "99999"
                                          << "99999"
                                          << "setSpectateTime" << 99999;
        // The same widening at the lower end: -5 can only be read back once the minimum has been
        // lowered.
        QTest::newRow("negative") << "minPingLabel"
                                  << "-5"
                                  << "-5"
                                  << "setMinPing" << -5;
        // Only a text of length zero brings the default back. A single blank is kept, and as it
        // holds no digits the slider goes to 0 instead of 12203.
        QTest::newRow("a blank is not empty") << "netPortLabel"
                                              << " "
                                              << " "
                                              << "setNetPort" << 0;
        QTest::newRow("bots field is not refilled") << "botsLabel"
                                                    << ""
                                                    << ""
                                                    << "" << 0;
    }

    // Takes one row through the whole path: move the slider away, set the text, press Return, then
    // compare text and slider.
    void setSliderBars()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(QString, slider);
        QFETCH(int, value);
        // Declared before the interface, so it is in place during start() and is destroyed after
        // the interface.
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        QLineEdit *edit = control<QLineEdit>(iface, field);
        QSlider *bar = slider.isEmpty() ? nullptr : control<QSlider>(iface, slider);
        QVERIFY(edit);
        // Tells a row without a slider, where null is expected, from a slider name that was not
        // found.
        QVERIFY(slider.isEmpty() || bar);
        if (bar) {
            // Somewhere else first, so only the action can have put it where it ends up.
            const QSignalBlocker block(bar);
            // Starts from 1, or from 2 if 1 is the expected value; a row expecting 8 therefore has
            // to move from 1 to 8. The blocker is released at the closing brace, so the slider's
            // signals work again before the editing ends.
            bar->setValue(value == 1 ? 2 : 1);
        }
        edit->setText(typed);
        finishEditing(edit);
        QCOMPARE(edit->text(), text);
        if (bar)
            QCOMPARE(bar->value(), value);
        // Not even the blank port warns here. setText() leaves the field marked as unmodified,
        // unlike the key presses in checkNetPort(), where an unusable port does raise an alert.
        QCOMPARE(dialogs.alerts.size(), 0);
    }

    // A typo beyond the range widens the slider only while it stands.
    void sliderRangeComesBack()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        QLineEdit *edit = control<QLineEdit>(iface, "spectateTimeLabel");
        QSlider *bar = control<QSlider>(iface, "setSpectateTime");
        QVERIFY(edit && bar);
        // Both ends are read after start() and before any editing, so they are the range the
        // slider has to return to.
        const int minimum = bar->minimum();
        const int maximum = bar->maximum();
        edit->setText("99999999");
        finishEditing(edit);
        // Reading the full number back shows that the maximum was raised, as the slider would have
        // clamped it otherwise.
        QCOMPARE(bar->value(), 99999999);
        // 120 needs no widening, so both ends must be back at their first values, not just the one
        // that moved.
        edit->setText("120");
        finishEditing(edit);
        QCOMPARE(bar->value(), 120);
        QCOMPARE(bar->minimum(), minimum);
        QCOMPARE(bar->maximum(), maximum);
        // Now the lower end: the minimum must follow to exactly -7, and the 0 entered next must
        // bring it back.
        edit->setText("-7");
        finishEditing(edit);
        QCOMPARE(bar->minimum(), -7);
        edit->setText("0");
        finishEditing(edit);
        QCOMPARE(bar->minimum(), minimum);
    }

    void checkGeneralFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        // Only the two marks are removed. The blanks on both sides of the "&" remain, which leaves
        // two in a row.
        QTest::newRow("server name") << "serverName"
                                     << "Fast & Fun?"
                                     << "Fast  Fun";
        QTest::newRow("location") << "serverLocation"
                                  << "Q&A? Berlin"
                                  << "QA Berlin";
        // A text made up of nothing but removed characters ends up empty, and no default takes its
        // place.
        QTest::newRow("admin name") << "adminName"
                                    << "??&&"
                                    << "";
        QTest::newRow("admin e-mail is left alone") << "adminEmail"
                                                    << "a&b@example.org?"
                                                    << "a&b@example.org?";
        QTest::newRow("hours are left alone") << "serverHours"
                                              << "24/7?"
                                              << "24/7?";
    }

    void checkGeneralFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
        QLineEdit *edit = control<QLineEdit>(iface, field);
        QVERIFY(edit);
        // With everything selected, the first key replaces the old text. This needs at least one
        // typed character, which each row here has.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        finishEditing(edit);
        QCOMPARE(edit->text(), cleaned);
        // Checked for each row, so the label must match the server name even when another field
        // was edited.
        QCOMPARE(ui.serverNameLabel->text(), ui.serverName->text());
    }

    void checkRconPass_data()
    {
        QTest::addColumn<QString>("typed");
        // Index of the pressed button: 0 is "OK", 1 is "Online help".
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("warned");
        // This row and the next hold the limit from both sides: 6 characters warn, 7 do not.
        QTest::newRow("6 characters") << "abcdef" << 0 << true;
        QTest::newRow("7 characters") << "abcdefg" << 0 << false;
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("6 characters, online help") << "abc123" << 1 << true;
    }

    // A warning, not a refusal: the password stays as typed.
    void checkRconPass()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(bool, warned);
        ScriptedDialogs dialogs;
        // Queued before start(), which works because the ready game folder keeps start-up from
        // showing an alert that would use up the answer first.
        dialogs.alertAnswers.enqueue(answer);
        MainInterface iface;
        iface.start();
        QLineEdit *rcon = iface.outlets().mainWindow->ui.setRconPass;
        rcon->selectAll();
        // Empties the field by a key press, so the row that types nothing also ends with an
        // edited, empty field.
        QTest::keyClick(rcon, Qt::Key_Backspace);
        QTest::keyClicks(rcon, typed);
        finishEditing(rcon);
        // The alert takes the focus, which ends the editing once more; that must not warn again.
        emit rcon->editingFinished();

        // One alert after two ends of editing shows that the second one was passed over.
        QCOMPARE(dialogs.alerts.size(), warned ? 1 : 0);
        QCOMPARE(dialogs.beeps, warned ? 1 : 0);
        if (warned) {
            QCOMPARE(dialogs.alerts[0].title, QString("Your rcon password is too short"));
            QCOMPARE(dialogs.alerts[0].message, QString("Please use a password of more than 6 characters."));
            // The order matters, since the answers are button indexes. The extra parentheses keep
            // the macro from splitting the list at its comma.
            QCOMPARE(dialogs.alerts[0].buttons, (QStringList{"OK", "Online help"}));
        }
        // Help opens only for a warning answered with button 1, so of the four rows only the last
        // opens an address.
        QCOMPARE(dialogs.openedUrls.size(), warned && answer == 1 ? 1 : 0);
        QCOMPARE(rcon->text(), typed);
    }

    void checkNetPort_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("warned");
        QTest::newRow("a port") << "27960"
                                << "27960" << false;
        // The default is put back before the port is checked, so an empty field raises no warning.
        QTest::newRow("left empty: the default comes back") << ""
                                                            << "12203" << false;
        QTest::newRow("letters") << "abc99999"
                                 << "abc99999" << true;
        // 70000 is 65536 + 4464, so a check that cut the number down to 16 bits would see the
        // usable port 4464 and miss it.
        QTest::newRow("past 65535") << "70000"
                                    << "70000" << true;
        // Zero is a number but lies below the lowest allowed port, 1.
        QTest::newRow("zero") << "0"
                              << "0" << true;
    }

    // The port is checked as it is typed; the text stays so the administrator can mend it.
    void checkNetPort()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(bool, warned);
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        QLineEdit *port = iface.outlets().mainWindow->ui.netPortLabel;
        port->selectAll();
        // Key presses mark the field as edited; for the empty row this Backspace is the only one
        // before Return.
        QTest::keyClick(port, Qt::Key_Backspace);
        QTest::keyClicks(port, typed);
        finishEditing(port);
        // Ends the editing a second time, as in checkRconPass(); the same bad port must not be
        // reported twice.
        emit port->editingFinished();

        QCOMPARE(dialogs.alerts.size(), warned ? 1 : 0);
        QCOMPARE(dialogs.beeps, warned ? 1 : 0);
        if (warned) {
            QCOMPARE(dialogs.alerts[0].title, QString("The network port cannot be used"));
            QCOMPARE(dialogs.alerts[0].message,
                     "\"" + typed + "\" is not a network port. Please use a number from 1 to 65535.");
        }
        QCOMPARE(port->text(), after);
    }

    // Passing through the field without typing is no reason to warn about what a document put there.
    void rconFieldLeftUnchangedDoesNotWarn()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        QLineEdit *rcon = iface.outlets().mainWindow->ui.setRconPass;
        // Five characters would be too few if typed, but setText() does not mark the field as
        // modified.
        rcon->setText("short");
        finishEditing(rcon);
        QCOMPARE(dialogs.alerts.size(), 0);
        // Called directly, the check does warn about the same untouched text, so it is only the
        // passing through the field that stays quiet.
        iface.outlets().mainController->checkRconPass();
        QCOMPARE(dialogs.alerts.size(), 1);
    }
};

// Creates the application object before the test object, as widgets require. The include after it
// is needed because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestFields)
#include "tst_fields.moc"
