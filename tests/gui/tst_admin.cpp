// Live administration from the windows: the management window's kick, ban, map and bot controls and
// the ban list editor of the main window. A run of a recording process, on a clock that makes its
// first poll come at once, stands in for the server, except in the one end-to-end test against the
// stand-in server.

#include "admin/commandlineedit.h"
#include "aids/statusline.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "run/consolechannel.h"
#include "document/recoverydocument.h"
#include "document/settingsdocument.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "run/serverrun.h"
#include "settings/doccontroller.h"
#include "run/session.h"
#include "run/supervisor.h"
#include "fastrunclock.h"
#include "freeudpport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <memory>

namespace {

// Takes the lines from the supervision thread; the test reads them on its own.
class RecordingProcess : public yrl::ConsoleChannel
{
public:
    // Answers "status" the way a server does: into the console, while the poll waits for it.
    std::function<void()> answerStatus;

    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

    bool start() override { return true; }
    QString errorText() const override { return {}; }
    bool isRunning() override { return m_running; }
    void writeLine(const QString &line) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_lines << line;
        }
        if (line == QLatin1String("status") && answerStatus)
            answerStatus();
        if (line == QLatin1String("quit"))
            m_running = false;
    }
    int readFd() const override { return -1; }
    void stop() override { m_running = false; }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
    std::atomic<bool> m_running{true};
};

QString playerLine(const char *num, int score, const char *name, const char *address)
{
    return QString::asprintf("%3s %5d %4d %-16s%7d %21s %5d %5d", num, score, 40, name, 0, address, 12203, 5000);
}

QString padded(const char *name)
{
    return QString::asprintf("%-16s", name);
}

// Rows 0 "Sniper" (client 7), 1 "Medic" (client 12), 2 "NoPort" (address "IP Error").
const QStringList kPlayers{playerLine("  7", 30, "Sniper", "192.0.2.10:27901"),
                           playerLine(" 12", 20, "Medic", "192.0.2.11:27901"),
                           playerLine("  3", 10, "NoPort", "192.0.2.12")};

QStringList recorded(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestAdmin : public QObject
{
    Q_OBJECT

    // Upper bound for what waits on a status poll (every 30 s): should one poll's answer come too late,
    // the next one still counts. A QTRY that runs out keeps watching twice as long before it reports,
    // so three times the bound still has to fit into the time a test may take.
    static constexpr int kPollWaitMs = 75000;

    QTemporaryDir m_config;
    QTemporaryDir m_game;

    static void makeGameFolder(const QString &game)
    {
        QVERIFY(QDir(game).mkpath("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", game + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(game + "/vozar_lnxded", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                                  | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                                  | QFileDevice::ExeOther));
    }

    // The program's windows with a run that has just shown the players of kPlayers.
    struct Program {
        ScriptedDialogs dialogs;
        MainInterface iface;
        std::shared_ptr<RecordingProcess> process = std::make_shared<RecordingProcess>();
        std::shared_ptr<FastRunClock> clock = std::make_shared<FastRunClock>();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        Ui::ManagementWindow &man = o.managementWindow->ui;

        explicit Program(const QString &gameFolder)
        {
            QSettings().setValue("gameAppPath", gameFolder);
            iface.start();
            // The editor's buttons work only with auto-kick on. No lines of the run's own: the test
            // sees the requests' lines alone.
            ui.enableAutoKick->setChecked(true);
            o.docController->applyAutoKickInterlock();
            ui.leadMessEnabled->setChecked(false);
            ui.enableServMess->setChecked(false);
            // What the launch does before the server runs, then the run itself, whose first poll
            // comes at once. From then on the clock is real: the next poll is half a minute away.
            o.launchController->setRunClock(clock);
            o.launchController->settingsChanged(o.docController->currentSettings());
            o.launchController->applyRunningState();
            yrl::Session &session = *o.launchController->session();
            session.supervisor().setProcessFactory(
                [p = process](const QString &, const QStringList &, const QString &) { return p; });
            session.prepareRun(QString());
            const auto run = o.launchController->currentRun();
            QString block = "map: dm/mohdm1\n"
                            "num score ping name            lastmsg address               qport rate\n"
                            "--- ----- ---- --------------- ------- --------------------- ----- -----\n";
            for (const QString &p : kPlayers)
                block += p + u'\n';
            process->answerStatus = [run, block, c = clock] {
                c->setScale(1);
                run->appendConsoleText(block + u'\n');
            };
            session.launch(yrl::LaunchParameters{gameFolder, 12203});
            QTest::qWaitFor([&] { return man.playerTable->model()->rowCount() == kPlayers.size(); });
            process->clear();
        }
        // Every line the requests so far have sent: a last line of the test's own goes out behind them.
        QStringList sentSoFar()
        {
            // Straight onto the queue: a request would change the status line the test looks at.
            o.launchController->currentRun()->queueLines({{"end-of-requests", 0}});
            if (!QTest::qWaitFor([&] { return process->lines().contains("end-of-requests"); }))
                return {"the end of the requests did not come"};
            QStringList lines = process->lines();
            lines.removeAll("end-of-requests");
            return lines;
        }
        QString shownName(int row) const { return man.playerTable->model()->index(row, 3).data().toString(); }
        void setBanList(const QStringList &addresses)
        {
            o.docController->banListArray = addresses;
            o.docController->setBanListString();
            o.docController->reloadTable(ui.bannedList);
            o.docController->applyAutoKickInterlock();
        }
    };

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        makeGameFolder(m_game.path());
    }

    void init()
    {
        QSettings().clear();
        QSettings().setValue("autoUpdateCheck", "0");
        // A ban keeps the edited document for recovery; the next start would offer it.
        yrl::RecoveryDocument::discard();
    }

    void kick_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("kick button") << false;
        QTest::newRow("kick menu item") << true;
    }

    void kick()
    {
        QFETCH(bool, fromMenu);
        Program p(m_game.path());
        p.man.playerTable->selectRow(0);
        fromMenu ? p.ui.kickMenuItem->trigger() : p.man.kickButton->click();
        // Field 0 holds "  7": the kick line carries the bare number.
        QTRY_COMPARE(p.process->lines(),
                     (QStringList{"say ---- The admin is kicking " + padded("Sniper") + "...", "clientkick 7"}));
        QTRY_COMPARE(p.shownName(0), QString("------- KICKED!"));
        QCOMPARE(p.man.manServerStatus->text(), "Kicked: " + padded("Sniper"));
        QCOMPARE(statusLineColour(p.man.manServerStatus), StatusColour::Blue);
        QTRY_VERIFY(!spinnerTurning(p.man.manSpinner));
    }

    void nothingSelectedDoesNothing()
    {
        Program p(m_game.path());
        p.man.playerTable->clearSelection();
        p.man.kickButton->click();
        p.man.banButton->click();
        QVERIFY(p.sentSoFar().isEmpty());
        QVERIFY(p.dialogs.alerts.isEmpty());
        QCOMPARE(p.dialogs.beeps, 0);
    }

    void ban_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("autoKick");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("alerts");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("listAfter");
        const QString bannedSay = "say ---- " + padded("Medic")
                                  + " is BANNED from this server by the admin and will be kicked within 30 seconds.";
        QTest::newRow("IP Error: ignored silently") << 2 << true << 0 << 0 << QStringList() << "10.0.0.1";
        QTest::newRow("Cancel") << 1 << true << 1 << 1 << QStringList() << "10.0.0.1";
        QTest::newRow("OK, auto-kick on") << 1 << true << 0 << 1 << QStringList{bannedSay} << "10.0.0.1 192.0.2.11";
        QTest::newRow("OK, auto-kick off")
            << 1 << false << 0 << 1 << QStringList{bannedSay, "clientkick 12"} << "10.0.0.1 192.0.2.11";
    }

    void ban()
    {
        QFETCH(int, row);
        QFETCH(bool, autoKick);
        QFETCH(int, answer);
        QFETCH(int, alerts);
        QFETCH(QStringList, lines);
        QFETCH(QString, listAfter);
        Program p(m_game.path());
        p.setBanList({"10.0.0.1"});
        p.o.docController->serverEdited = false;
        p.ui.enableAutoKick->setChecked(autoKick);
        p.dialogs.alertAnswers.enqueue(answer);
        p.man.playerTable->selectRow(row);
        p.man.banButton->click();
        QCOMPARE(p.dialogs.alerts.size(), alerts);
        QCOMPARE(p.dialogs.beeps, alerts);
        if (alerts) {
            QCOMPARE(p.dialogs.alerts[0].title, QString("This IP (192.0.2.11) will be banned"));
            QCOMPARE(p.dialogs.alerts[0].message,
                     "The player is named: " + padded("Medic") + "\nClick OK to ban this player immediately.");
            QCOMPARE(p.dialogs.alerts[0].buttons, (QStringList{"OK", "Cancel"}));
        }
        QCOMPARE(p.sentSoFar(), lines);
        QCOMPARE(p.ui.bannedListString->text(), listAfter);
        QCOMPARE(p.o.launchController->currentRun()->banListChanged(), !lines.isEmpty());
        // The document's own list takes the ban at once, so it lands even when the run ends first.
        QCOMPARE(p.o.docController->banListArray.join(' '), listAfter);
        QCOMPARE(p.o.docController->serverEdited, !lines.isEmpty());
        if (!lines.isEmpty())
            QTRY_COMPARE(p.man.manServerStatus->text(), "BANNED: " + padded("Medic"));
        QTRY_COMPARE(p.shownName(row) == QLatin1String("------- KICKED!"), !autoKick && !lines.isEmpty());
    }

    // A ban lives in the open document, which a killed program would lose: until the document is saved,
    // the recovery document holds it, written at the ban. A save, or "No" to the save question, ends that.
    void banIsKeptUntilTheDocumentIsSaved_data()
    {
        QTest::addColumn<int>("saveAnswer"); // the save question's answer: 0 "Yes", 1 "No"
        QTest::newRow("saved") << 0;
        QTest::newRow("not saved") << 1;
    }

    void banIsKeptUntilTheDocumentIsSaved()
    {
        QFETCH(int, saveAnswer);
        yrl::RecoveryDocument::discard();
        QTemporaryDir dir;
        Program p(m_game.path());
        p.o.docController->currentFileName = dir.filePath("server.yrlmoh");
        p.setBanList({"10.0.0.1"});
        p.o.docController->serverEdited = false;
        p.dialogs.alertAnswers.enqueue(0); // "OK" to the ban
        p.man.playerTable->selectRow(1);
        p.man.banButton->click();
        QTRY_VERIFY(yrl::RecoveryDocument::exists());
        const yrl::DocumentReadResult kept =
            yrl::readSettingsDocumentFile(yrl::RecoveryDocument::documentPath(), ServerSettings::defaults());
        QCOMPARE(kept.settings.banList, QStringList({"10.0.0.1", "192.0.2.11"}));
        QCOMPARE(yrl::RecoveryDocument::originalPath(), p.o.docController->currentFileName);

        p.dialogs.alertAnswers.enqueue(saveAnswer);
        QVERIFY(p.o.docController->checkForChangedDocument());
        QVERIFY(!yrl::RecoveryDocument::exists());
        QCOMPARE(QFile::exists(p.o.docController->currentFileName), saveAnswer == 0);
    }

    void mapSelection()
    {
        Program p(m_game.path());
        p.man.mapSelector->addItems({"select a map...", "dm/mohdm1", "dm/x;quit"});
        p.man.mapSelector->setCurrentIndex(1);
        QVERIFY(p.man.mapSelectorButton->isEnabled());
        QVERIFY(p.ui.mapMenuItem->isEnabled());
        p.man.mapSelectorButton->click();
        QTRY_COMPARE(p.process->lines(),
                     (QStringList{"say ---- The admin is changing the current map...", "map dm/mohdm1"}));
        QTRY_COMPARE(p.man.manServerStatus->text(), QString("Changing the current map..."));
        QTRY_VERIFY(!spinnerTurning(p.man.manSpinner));

        // A map name that would carry a second command is refused.
        p.process->clear();
        p.man.mapSelector->setCurrentIndex(2);
        p.ui.mapMenuItem->trigger();
        QVERIFY(p.sentSoFar().isEmpty());
        QCOMPARE(p.dialogs.beeps, 1);

        p.man.mapSelector->setCurrentIndex(0);
        QVERIFY(!p.man.mapSelectorButton->isEnabled());
        QVERIFY(!p.ui.mapMenuItem->isEnabled());
    }

    void changeBots_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("maxPlayers");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("alerts");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QString>("botsAfter");
        QTest::addColumn<QString>("fieldAfter");
        QTest::addColumn<QStringList>("lines");
        const auto sent = [](const QString &n) {
            return QStringList{"say ---- The admin has changed the number of bots to " + n + "...",
                               "set bot_minplayers " + n};
        };
        QTest::newRow("plain") << "6"
                               << "16" << 0 << 0 << 0 << "6"
                               << "6" << sent("6");
        QTest::newRow("full, Zero bots") << "16"
                                         << "16" << 0 << 1 << 1 << "0"
                                         << "0" << sent("0");
        QTest::newRow("full, Never mind") << "16"
                                          << "16" << 1 << 1 << 1 << "16"
                                          << "16" << sent("16");
        QTest::newRow("empty") << ""
                               << "16" << 0 << 0 << 0 << "0"
                               << "" << sent("");
        QTest::newRow("not a number") << "2;quit"
                                      << "16" << 0 << 0 << 1 << "5"
                                      << "2;quit" << QStringList();
    }

    void changeBots()
    {
        QFETCH(QString, typed);
        QFETCH(QString, maxPlayers);
        QFETCH(int, answer);
        QFETCH(int, alerts);
        QFETCH(int, beeps);
        QFETCH(QString, botsAfter);
        QFETCH(QString, fieldAfter);
        QFETCH(QStringList, lines);
        Program p(m_game.path());
        p.ui.botsLabel->setText("5");
        p.ui.maxPlayersLabel->setText(maxPlayers);
        p.man.manSetBotsLabel->setText(typed);
        p.dialogs.alertAnswers.enqueue(answer);
        p.man.changeBotsButton->click();
        QCOMPARE(p.dialogs.alerts.size(), alerts);
        if (alerts)
            QCOMPARE(p.dialogs.alerts[0].buttons, (QStringList{"Zero bots", "Never mind"}));
        QCOMPARE(p.dialogs.beeps, beeps);
        QCOMPARE(p.sentSoFar(), lines);
        QCOMPARE(p.ui.botsLabel->text(), botsAfter);
        QCOMPARE(p.man.manSetBotsLabel->text(), fieldAfter);
    }

    void addIP_data()
    {
        QTest::addColumn<int>("listSize");
        QTest::addColumn<QStringList>("octets");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("urls");
        QTest::addColumn<bool>("added");
        QTest::newRow("new address") << 2 << QStringList{"10", "9", "8", "7"} << 0 << "" << 0 << 0 << true;
        QTest::newRow("loopback, online help")
            << 2 << QStringList{"127", "0", "0", "1"} << 1 << "This IP address can not be banned" << 1 << 1 << false;
        QTest::newRow("already banned") << 2 << QStringList{"10", "0", "0", "2"} << 0
                                        << "This IP address is already banned." << 1 << 0 << false;
        QTest::newRow("full list: beep only") << 999 << QStringList{"10", "9", "8", "7"} << 0 << "" << 1 << 0 << false;
        QTest::newRow("the 999th") << 998 << QStringList{"10", "9", "8", "7"} << 0 << "" << 0 << 0 << true;
    }

    void addIP()
    {
        QFETCH(int, listSize);
        QFETCH(QStringList, octets);
        QFETCH(int, answer);
        QFETCH(QString, alert);
        QFETCH(int, beeps);
        QFETCH(int, urls);
        QFETCH(bool, added);
        Program p(m_game.path());
        QStringList list;
        for (int i = 1; i <= listSize; ++i)
            list << QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
        p.setBanList(list);
        p.o.docController->serverEdited = false;
        p.dialogs.alertAnswers.enqueue(answer);
        p.ui.ipAddress1->setText(octets[0]);
        p.ui.ipAddress2->setText(octets[1]);
        p.ui.ipAddress3->setText(octets[2]);
        p.ui.ipAddress4->setText(octets[3]);
        p.o.docController->addIP();

        QCOMPARE(p.dialogs.alerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(p.dialogs.alerts[0].title, alert);
            QCOMPARE(p.dialogs.alerts[0].message, QString("Please consult our online help."));
            QCOMPARE(p.dialogs.alerts[0].buttons, (QStringList{"OK", "Online help"}));
        }
        QCOMPARE(p.dialogs.beeps, beeps);
        QCOMPARE(p.dialogs.openedUrls.size(), urls);
        QCOMPARE(p.o.docController->serverEdited, added);
        if (added)
            list << octets.join(u'.');
        QCOMPARE(p.o.docController->banListArray, list);
        QCOMPARE(p.ui.bannedListString->text(), list.join(u' '));
        QCOMPARE(p.ui.bannedList->model()->rowCount(), list.size());
        QCOMPARE(p.ui.addIPButton->isEnabled(), list.size() < 999);
        QVERIFY(p.ui.removeIPButton->isEnabled());
        // The four fields keep what was typed, whatever came of it.
        QCOMPARE(p.ui.ipAddress1->text(), octets[0]);
        if (added) {
            const QModelIndexList selected = p.ui.bannedList->selectionModel()->selectedRows();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected[0].row(), int(list.size()) - 1);
        }
    }

    void removeSelectedRows()
    {
        Program p(m_game.path());
        p.setBanList({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5"});
        QItemSelectionModel *selection = p.ui.bannedList->selectionModel();
        const QAbstractItemModel *model = p.ui.bannedList->model();
        selection->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        p.o.docController->serverEdited = false;
        p.ui.removeIPButton->click();
        const QStringList left{"10.0.0.2", "10.0.0.4", "10.0.0.5"};
        QCOMPARE(p.o.docController->banListArray, left);
        QCOMPARE(p.ui.bannedListString->text(), left.join(u' '));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->index(2, 0).data().toString(), QString("10.0.0.5"));
        QCOMPARE(selection->selectedRows().size(), 1);
        QCOMPARE(selection->selectedRows()[0].row(), 2);
        QVERIFY(p.o.docController->serverEdited);
        QCOMPARE(p.dialogs.beeps, 0);
    }

    void removeWithoutSelectionRefreshesTheButtons_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::newRow("empty list, button left on") << QStringList();
        QTest::newRow("addresses, button left off") << QStringList{"10.0.0.1", "10.0.0.2"};
    }

    void removeWithoutSelectionRefreshesTheButtons()
    {
        QFETCH(QStringList, list);
        Program p(m_game.path());
        p.setBanList(list);
        p.ui.bannedList->clearSelection();
        p.ui.removeIPButton->setEnabled(list.isEmpty()); // out of step with the list
        p.o.docController->serverEdited = false;
        p.o.docController->removeIP();
        QCOMPARE(p.o.docController->banListArray, list);
        QCOMPARE(p.ui.removeIPButton->isEnabled(), !list.isEmpty());
        QVERIFY(!p.o.docController->serverEdited);
    }

    // The ban list is data: the hidden one-string field, cut at its length limit in a long list,
    // never rebuilds it, at the end of a run or otherwise.
    void endOfRunKeepsTheListItHolds()
    {
        Program p(m_game.path());
        const QStringList list{"10.0.0.1", "192.0.2.11"};
        p.setBanList(list);
        p.o.docController->serverEdited = false;
        p.ui.bannedListString->setText("10.0.0.1 203.");
        // The run reads the document's list, not the field; the end of the run changes neither.
        QCOMPARE(p.o.launchController->session()->bannedListString(), list.join(' '));
        p.o.launchController->currentRun()->setBanListChanged();
        p.o.launchController->session()->requestQuit();
        QTRY_VERIFY(!p.o.launchController->runInProgress());
        QCOMPARE(p.o.docController->banListArray, list);
        QCOMPARE(p.o.launchController->session()->bannedListString(), list.join(' '));
        QVERIFY(!p.o.docController->serverEdited);
    }

    void commandHistory()
    {
        Program p(m_game.path());
        CommandLineEdit *field = p.man.rconCommandText;
        field->setText("/status");
        p.man.rconSendButton->click();
        field->setText("hello");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(p.sentSoFar(), (QStringList{"status", "say hello"}));
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(field->text(), QString("/status"));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(field->text(), QString("hello"));
        // A new run starts with no history.
        emit p.o.launchController->runEnded();
        field->setText("typed");
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(field->text(), QString("typed"));
    }

    void talkMenuItemFocusesTheConsoleField()
    {
        Program p(m_game.path());
        p.o.managementWindow->show();
        QVERIFY(QTest::qWaitForWindowActive(p.o.managementWindow));
        p.man.kickButton->setFocus();
        // The Server menu is reachable while the main window is off the screen.
        QVERIFY(p.o.managementWindow->menuBar()->actions().contains(p.ui.serverMenu->menuAction()));
        p.ui.talkMenuItem->trigger();
        QTRY_VERIFY(p.man.rconCommandText->hasFocus());
    }

    void consoleFollowsTheEndUnlessScrolledBack()
    {
        Program p(m_game.path());
        p.o.managementWindow->show();
        QPlainTextEdit *view = p.man.theText;
        QScrollBar *bar = view->verticalScrollBar();
        QString lines;
        for (int i = 0; i < 300; ++i)
            lines += QStringLiteral("line %1\n").arg(i);
        p.o.launchController->consoleChanged(lines, true);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        p.o.launchController->consoleChanged("more\nmore\nmore\n", false);
        QCOMPARE(bar->value(), bar->maximum());

        bar->setValue(10);
        p.o.launchController->consoleChanged("while reading\nwhile reading\n", false);
        QCOMPARE(bar->value(), 10);

        bar->setValue(bar->maximum());
        p.o.launchController->consoleChanged("follows again\nfollows again\n", false);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(view->toPlainText().endsWith("follows again\n"));
    }

    // Real time: the first poll comes 30 s after the start. The auto-kick that follows a poll reads the
    // ban list when it runs: the one right after the first poll if the bans came first, else the next.
    void banAgainstTheStandInServer()
    {
        QTemporaryDir game;
        makeGameFolder(game.path());
        const QString record = game.path() + "/record.txt";
        {
            QFile roster(game.path() + "/roster.txt");
            QVERIFY(roster.open(QIODevice::WriteOnly));
            roster.write("Cheater\t192.0.2.50:12203\t10\t45\n"
                         "Medic\t192.0.2.51:12203\t3\t80\n");
        }
        qputenv("STANDIN_ROSTER", QFile::encodeName(game.path() + "/roster.txt"));
        qputenv("STANDIN_RECORD", QFile::encodeName(record));
        QSettings().setValue("gameAppPath", game.path());

        ScriptedDialogs dialogs;
        dialogs.alertAnswers << 0 << 0 << 1; // ban "OK" twice, then "OK" to the players-connected question
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        Ui::MainWindow &ui = o.mainWindow->ui;
        Ui::ManagementWindow &man = o.managementWindow->ui;
        ui.isOnlineServer->setChecked(false);
        ui.enableAutoKick->setChecked(true);
        ui.netPortLabel->setText(QString::number(freeUdpPort()));
        ui.launchButton->click();

        // A poll shows the count before it reloads the table, each by a call of its own: wait for the
        // table itself, then the count is on screen too. Should the first poll's answer come too late,
        // the next poll 30 s on fills the table.
        QAbstractItemModel *table = man.playerTable->model();
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 2, kPollWaitMs);
        QCOMPARE(man.noOfPlayers->text(), QString("2 player(s) and 0 bot(s)"));
        int row = 0;
        while (row < table->rowCount() && table->index(row, 4).data().toString() != "192.0.2.50")
            ++row;
        QVERIFY(row < table->rowCount());
        const QString client = table->index(row, 0).data().toString().trimmed();
        const QString name = table->index(row, 3).data().toString();
        man.playerTable->selectRow(row);
        man.banButton->click();
        man.banButton->click();
        QCOMPARE(ui.bannedListString->text(), QString("192.0.2.50 192.0.2.50"));
        QVERIFY(!recorded(record).contains("clientkick " + client));

        // The address stands twice, yet the player is kicked once: by the time a second kick went out
        // the slot could hold somebody else. The next poll's "status" comes after all of that tick.
        const QString firstSay = "say ---- " + name + " is AUTO-KICKED because 192.0.2.50 is a banned IP address.";
        QTRY_VERIFY_WITH_TIMEOUT(recorded(record).contains("clientkick " + client), kPollWaitMs);
        const auto statusAfterKick = [&] {
            const QStringList lines = recorded(record);
            return lines.indexOf("status", lines.indexOf("clientkick " + client)) > 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(statusAfterKick(), kPollWaitMs);
        const QStringList lines = recorded(record);
        QCOMPARE(lines.count("clientkick " + client), 1);
        const qsizetype first = lines.indexOf(firstSay);
        QVERIFY(first >= 0);
        QCOMPARE(lines.value(first + 1), "clientkick " + client);
        QVERIFY(!lines.join('\n').contains("--- AUTOKICKED! is AUTO-KICKED"));

        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        man.manQuitButton->click();
        QVERIFY(ended.wait(30000));
        // Both bans are in the document's list.
        QCOMPARE(o.docController->banListArray, (QStringList{"192.0.2.50", "192.0.2.50"}));
        QVERIFY(o.docController->serverEdited);
        qunsetenv("STANDIN_ROSTER");
        qunsetenv("STANDIN_RECORD");
    }
};

QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
