/*
 * Drives the main window through real widgets and checks what the user would see, what the
 * document controller reads back and what lands in the settings store. Most tests start a
 * MainInterface, reach its windows and controllers through outlets(), act on a control or
 * controller and compare the result. The state shared between tests is the QSettings store and the
 * scripted dialogs, and both are renewed before each test and each data row. Several checks loop
 * over yrl::settingDescriptions(), so they follow that table instead of a list kept here. The last
 * test runs the built program as a separate process with its own configuration directory.
 */
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "app/prefspanel.h"
#include "document/fieldrules.h"
#include "document/configfile.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "settings/doccontroller.h"
#include "settings/settingcontrols.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

// A settings value unlike every default, so a reset shows exactly which fields it touched.
static ServerSettings scrambled()
{
    ServerSettings s;
    // One counter serves sliders and text alike, so no two fields share a value: a slider in first
    // place gets 901 and a text field after it "x-2". A value shown in the wrong field is
    // therefore noticed.
    int n = 1;
    for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
        // Sliders come first because their text has to stay a number for the slider to follow it;
        // "x-1" would give it nothing to show.
        if (d.slider)
            s.*d.text = QString::number(900 + n++);
        else if (d.kind == yrl::SettingKind::Text || d.kind == yrl::SettingKind::Number)
            s.*d.text = QStringLiteral("x-%1").arg(n++);
        else if (d.kind == yrl::SettingKind::Flag)
            s.*d.flag = !(ServerSettings::defaults().*d.flag);
    }
    // Set by hand and compared by hand in resetTouchesOnlyItsGroup, outside the loop over the
    // descriptions.
    s.servMessText = "scrambled message\n";
    return s;
}

// Each test builds its own window inside the test function, so it is gone again before cleanup()
// takes the scripted dialogs away.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Start-up checks the game folder; its alerts are answered here, never by a real modal.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    // With nothing stored, start-up checks for updates: it goes to a loopback port that refuses at
    // once, never to the real address, whose answer and speed are not ours to know.
    QString m_refusingUpdateUrl;

private slots:
    void initTestCase()
    {
        // Has to come before the first QSettings is constructed: init() clears the store, and
        // without this redirection that would be the store of whoever runs the tests.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        // Listening without a port number lets the system pick a free one. The server is local to
        // this function, so the port closes on return and later connections to it are refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_refusingUpdateUrl = QStringLiteral("http://127.0.0.1:%1/versioncheck.xml").arg(closed.serverPort());
    }

    void init()
    {
        // Data rows depend on this too: "nothing stored" in storedPreferences only means something
        // when the row before it has left no keys behind.
        QSettings().clear();
        QSettings().setValue("updateURL", m_refusingUpdateUrl);
        // Must be in place before a test calls start(), which can already raise an alert. A fresh
        // object also starts without alerts or answers from the test before.
        m_dialogs = std::make_unique<ScriptedDialogs>();
    }
    void cleanup() { m_dialogs.reset(); }

    // Builds the expected settings from the defaults and takes over two fields from the running
    // window: the selected maps, which this comparison therefore does not check, and the generated
    // password, which is checked on its own.
    void windowStartsWithDefaults()
    {
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        QCOMPARE(o.mainWindow->windowTitle(), QString("YRL Vozar[*]"));
        ServerSettings want = ServerSettings::defaults();
        want.selectedMaps = o.docController->selectedMapArray;
        // The one setting that is not the same for everybody: a password of the document's own.
        want.setRconPass = o.mainWindow->ui.setRconPass->text();
        QVERIFY(!yrl::isSampleRconPassword(want.setRconPass));
        QCOMPARE(o.docController->currentSettings(), want);
        QCOMPARE(o.mainWindow->ui.serverNameLabel->text(), QString("Linux YRL server"));
        for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
            if (d.slider)
                QCOMPARE(o.mainWindow->settings().slider(d.key)->value(),
                         yrl::leadingInt(o.mainWindow->settings().field(d.key)->text()));
        }
        QVERIFY(!o.mainWindow->ui.onlineServer1->isEnabled());
        QVERIFY(!o.mainWindow->ui.stopMenuItem->isEnabled());
        QVERIFY(!o.mainWindow->ui.kickMenuItem->isEnabled());
        QVERIFY(o.mainWindow->ui.fileOpenMenuItem->isEnabled());
        // Filling the window at start-up must not count as an edit by the user.
        QCOMPARE(o.docController->serverEdited, false);
    }

    // An invalid QVariant stands for a key that is not stored. Only then does start-up write a
    // value of its own, "true"; stored text stays as it was, so "yes" reads as unchecked and is
    // still "yes" afterwards.
    void storedPreferences_data()
    {
        QTest::addColumn<QVariant>("storedFolder");
        QTest::addColumn<QVariant>("storedCheck");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("checkAfter");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << "/Applications/Medal-of-Honor" << true << "true";
        QTest::newRow("stored 0") << QVariant("/srv/moh") << QVariant("0") << "/srv/moh" << false << "0";
        QTest::newRow("stored 1") << QVariant("/srv/moh") << QVariant("1") << "/srv/moh" << true << "1";
        QTest::newRow("other text is off") << QVariant("/srv/moh") << QVariant("yes") << "/srv/moh" << false << "yes";
    }

    void storedPreferences()
    {
        QFETCH(QVariant, storedFolder);
        QFETCH(QVariant, storedCheck);
        QFETCH(QString, folder);
        QFETCH(bool, checked);
        QFETCH(QString, checkAfter);
        {
            // The block ends before the window is built, so these values are in the store when
            // start() reads it.
            QSettings store;
            // Skipping the call keeps the key absent, which is a different case from a key with an
            // empty value.
            if (storedFolder.isValid())
                store.setValue("gameAppPath", storedFolder);
            if (storedCheck.isValid())
                store.setValue("autoUpdateCheck", storedCheck);
        }
        MainInterface iface;
        iface.start();
        QCOMPARE(iface.outlets().prefsPanel->ui.gameFolder->text(), folder);
        QCOMPARE(iface.outlets().prefsPanel->ui.autoUpdateCheck->isChecked(), checked);
        QSettings store;
        QCOMPARE(store.value("gameAppPath").toString(), folder);
        QCOMPARE(store.value("autoUpdateCheck").toString(), checkAfter);
        // No row stores this key, so start-up itself must have created it.
        QVERIFY(store.contains("serverID"));
    }

    void updatePreferenceIsStoredAtOnce()
    {
        MainInterface iface;
        iface.start();
        QCheckBox *box = iface.outlets().prefsPanel->ui.autoUpdateCheck;
        // The store is empty at this point, so the box starts checked and the first click switches
        // it off. The value is read while the window is still open, which shows that saving does
        // not wait for the program to quit.
        box->click();
        QCOMPARE(QSettings().value("autoUpdateCheck").toString(), QString("false"));
        box->click();
        QCOMPARE(QSettings().value("autoUpdateCheck").toString(), QString("true"));
    }

    // Every control a setting's description names is in the window, as the right kind of control; a
    // renamed or retyped one is reported by name instead of loading and saving nothing.
    void everyDescribedControlExists()
    {
        MainWindow window;
        QVERIFY2(window.settings().problems().isEmpty(), qPrintable(window.settings().problems().join('\n')));

        // Controls are looked up by object name, so renaming two of them and building a second
        // SettingControls on the same window is enough to provoke the report. The expected list
        // names maxPingLabel first although joinPassword was renamed first: its order is not that
        // of the renaming.
        window.ui.joinPassword->setObjectName("joinPasswordRenamed");
        window.ui.setMaxPing->setObjectName("setMaxPingRenamed");
        QCOMPARE(SettingControls(&window).problems(),
                 (QStringList{"setting \"maxPingLabel\": the window has no QSlider named \"setMaxPing\"",
                              "setting \"joinPassword\": the window has no QLineEdit named \"joinPassword\""}));
    }

    // The passwords never show in the window as typed.
    void passwordsAreMasked()
    {
        MainWindow window;
        for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
            // Settings without a line edit give null here and are passed over.
            if (QLineEdit *field = window.settings().field(d.key))
                QCOMPARE(field->echoMode(), d.secret ? QLineEdit::Password : QLineEdit::Normal);
        }
        // The loop trusts the secret mark in the description table. These two checks name the
        // fields, so they still fail if the mark itself is lost.
        QCOMPARE(window.ui.joinPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(window.ui.setRconPass->echoMode(), QLineEdit::Password);
    }

    void resetTouchesOnlyItsGroup_data()
    {
        QTest::addColumn<int>("group");
        QTest::newRow("general") << int(yrl::SettingGroup::General);
        QTest::newRow("network") << int(yrl::SettingGroup::Network);
        QTest::newRow("server") << int(yrl::SettingGroup::Server);
        QTest::newRow("game") << int(yrl::SettingGroup::Game);
    }

    void resetTouchesOnlyItsGroup()
    {
        QFETCH(int, group);
        const auto g = yrl::SettingGroup(group);
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        // Every value differs from its default, so after one reset a field shows whether it was
        // touched: settings of the chosen group must equal the defaults, all others must still
        // equal this copy.
        const ServerSettings before = scrambled();
        o.mainWindow->settings().show(before);
        ui.serverNameLabel->setText(before.serverName); // as a loaded document shows it
        o.docController->banListArray = {"10.0.0.1", "10.0.0.2"};
        ui.ipAddress1->setText("7");

        switch (g) {
        case yrl::SettingGroup::General:
            o.docController->generalDefaults();
            break;
        case yrl::SettingGroup::Network:
            ui.networkDefaultsButton->click();
            break;
        case yrl::SettingGroup::Server:
            ui.serverDefaultsButton->click();
            break;
        case yrl::SettingGroup::Game:
            ui.gameDefaultsButton->click();
            break;
        case yrl::SettingGroup::None:
            QFAIL("no reset button for settings outside the groups");
        }

        const ServerSettings after = o.docController->currentSettings();
        const ServerSettings defaults = ServerSettings::defaults();
        for (const yrl::SettingDescription &d : yrl::settingDescriptions()) {
            // The ban list is compared by its size after the loop.
            if (d.kind == yrl::SettingKind::List)
                continue;
            // Only the network reset replaces this password. For the other groups it falls through
            // to the ordinary check, which demands that it kept its scrambled value.
            if (d.text == &ServerSettings::setRconPass && g == yrl::SettingGroup::Network) {
                // A password of its own, never the sample all copies once shared.
                QVERIFY(after.setRconPass != before.setRconPass && !yrl::isSampleRconPassword(after.setRconPass));
                continue;
            }
            QCOMPARE(yrl::settingText(after, d), yrl::settingText(d.group == g ? defaults : before, d));
            if (d.slider)
                QCOMPARE(o.mainWindow->settings().slider(d.key)->value(), yrl::leadingInt(after.*d.text));
        }
        const bool general = g == yrl::SettingGroup::General;
        QCOMPARE(after.servMessText, general ? defaults.servMessText : before.servMessText);
        QCOMPARE(ui.serverNameLabel->text(), general ? defaults.serverName : before.serverName);
        const bool server = g == yrl::SettingGroup::Server;
        // Both the two addresses and the "7" typed above belong to the server group: its reset
        // empties the list and puts "0" back, while any other reset leaves them.
        QCOMPARE(o.docController->banListArray.size(), server ? 0 : 2);
        QCOMPARE(ui.ipAddress1->text(), QString(server ? "0" : "7"));
        QCOMPARE(o.docController->serverEdited, false);
    }

    void resetsApplyTheirInterlocks()
    {
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        // Both boxes start checked, so a click switches each off and disables the controls that
        // depend on it. The resets must then bring back the boxes and their dependent controls
        // together.
        ui.isOnlineServer->click();
        ui.enableAutoKick->click();
        QVERIFY(!ui.setGameSpy->isEnabled());
        QVERIFY(!ui.addIPButton->isEnabled());
        ui.networkDefaultsButton->click();
        QVERIFY(ui.isOnlineServer->isChecked() && ui.setGameSpy->isEnabled() && ui.showInYRLServerList->isEnabled());
        QVERIFY(!ui.onlineServer1->isEnabled() && !ui.onlineServer3->isEnabled());
        ui.serverDefaultsButton->click();
        QVERIFY(ui.addIPButton->isEnabled());
        // Still disabled while the add button is enabled again, so the reset may not simply enable
        // everything in the group.
        QVERIFY(!ui.removeIPButton->isEnabled());
        QVERIFY(ui.ipAddress4->isEnabled());
    }

    void sliderPairsShowOneNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("slider");
        QTest::newRow("in range") << "27960" << 27960;
        QTest::newRow("beyond the range is not clipped") << "70000" << 70000;
        QTest::newRow("letters after digits") << "12abc" << 12;
    }

    void sliderPairsShowOneNumber()
    {
        QFETCH(QString, typed);
        QFETCH(int, slider);
        MainInterface iface;
        iface.start();
        Ui::MainWindow &ui = iface.outlets().mainWindow->ui;
        // Selecting the old text makes the typed keys replace it instead of adding to it.
        ui.netPortLabel->selectAll();
        // The keys arrive one by one, and the slider follows each of them. With "12abc" it stays
        // at 12 while the field keeps all five characters, so the slider must not write its number
        // back over what is being typed.
        QTest::keyClicks(ui.netPortLabel, typed);
        QCOMPARE(ui.setNetPort->value(), slider);
        QCOMPARE(ui.netPortLabel->text(), typed);
        ui.setMaxPing->setValue(250);
        QCOMPARE(ui.maxPingLabel->text(), QString("250"));
    }

    // The answer is the index of the button in the alert, in the order "OK", "Online help".
    void failedConfigWriteAlerts_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << 0;
        QTest::newRow("Online help") << 1;
    }

    void failedConfigWriteAlerts()
    {
        QFETCH(int, answer);
        QTemporaryDir game; // no "main" folder in it
        QSettings().setValue("gameAppPath", game.path());
        ScriptedDialogs &dialogs = *m_dialogs;
        MainInterface iface;
        iface.start();
        // The folder check at start-up has complained about the missing executable; only the write counts.
        dialogs.alerts.clear();
        dialogs.beeps = 0;
        dialogs.openedUrls.clear();
        // Queued after start-up, so it is meant for the alert of the failed write.
        dialogs.alertAnswers.enqueue(answer);
        QVERIFY(!iface.outlets().launchController->writeServerConfigFile());
        QCOMPARE(dialogs.beeps, 1);
        QCOMPARE(dialogs.alerts.size(), 1);
        // Only the beginning of the message is compared, up to the path and the colon, because the
        // system's reason after it can vary.
        QCOMPARE(dialogs.alerts[0].title, QString("Cannot launch the server"));
        // With the file's path and the system's reason.
        QVERIFY2(dialogs.alerts[0].message.startsWith("The server configuration file could not be saved. ("
                                                      + yrl::serverConfigPath(game.path(), 12203) + ": "),
                 qPrintable(dialogs.alerts[0].message));
        QCOMPARE(dialogs.alerts[0].buttons, (QStringList{"OK", "Online help"}));
        QCOMPARE(dialogs.openedUrls.size(), answer == 1 ? 1 : 0);
        // A failed write must leave nothing behind, neither a created "main" folder nor a hidden
        // temporary file.
        QCOMPARE(QDir(game.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // The real program, quit by SIGTERM as a session logout would: frames stored. A configuration file it
    // did not write (another run's, or a leftover for the next launch to remove) is left alone.
    void quitBySignalCleansUp_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<bool>("withConfigFile");
        QTest::newRow("SIGTERM, a file that is not this program's run's") << int(SIGTERM) << true;
        QTest::newRow("SIGINT, never launched") << int(SIGINT) << false;
    }

    void quitBySignalCleansUp()
    {
        QFETCH(int, signalNumber);
        QFETCH(bool, withConfigFile);
        QTemporaryDir config;
        QTemporaryDir game;
        QVERIFY(QDir(game.path()).mkdir("main"));
        // A ready game folder, so no start-up alert holds the program before its event loop runs.
        const QString executable = game.path() + "/vozar_lnxded";
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", executable));
        QVERIFY(QFile::setPermissions(executable, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        const QString cfg = yrl::serverConfigPath(game.path(), 12203);
        if (withConfigFile) {
            QFile file(cfg);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("set a 1\n");
        }
        // Opening a file for writing does not create its directory.
        QDir(config.path()).mkpath("yrlmoh");
        {
            // Written by hand because QSettings in this process points to the test's own store.
            // The program finds it as organization and application name below its XDG_CONFIG_HOME.
            // The 0 switches off the update check, since no loopback address is stored here.
            QFile conf(config.path() + "/yrlmoh/yrlmoh.conf");
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(QString("[General]\ngameAppPath=%1\nautoUpdateCheck=0\n").arg(game.path()).toUtf8());
        }
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replaces the value inherited from initTestCase(), so the program does not share a store
        // with the other tests.
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        program.setProcessEnvironment(env);
        program.start(YRL_BIN_DIR "/yrlmoh", {});
        QVERIFY(program.waitForStarted());
        QByteArray output;
        // The condition is evaluated repeatedly and each read empties the pipe, so the pieces are
        // collected in output. The signal has to wait for this text: one sent before the program
        // handles signals would simply kill it.
        QTRY_VERIFY_WITH_TIMEOUT((output += program.readAllStandardError()).contains("greets"), 20000);
        ::kill(program.processId(), signalNumber);
        QVERIFY2(program.waitForFinished(20000), output.constData());
        // A process killed by the signal would report CrashExit, so this shows that the program
        // ended through its own shutdown.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QFile::exists(cfg), withConfigFile);
        // Neither key was in the file written above, so a value here can only come from the
        // program storing its window frames on the way out.
        QSettings stored(config.path() + "/yrlmoh/yrlmoh.conf", QSettings::IniFormat);
        QVERIFY(!stored.value("winMain").toByteArray().isEmpty());
        QVERIFY(!stored.value("winManagement").toByteArray().isEmpty());
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
