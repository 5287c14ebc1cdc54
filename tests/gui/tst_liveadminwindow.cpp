#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "run/liveadmin.h"
#include "maps/listtablemodel.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "run/serverrun.h"
#include "document/serversettings.h"
#include "settings/doccontroller.h"
#include "document/settingsdocument.h"
#include "run/consolechannel.h"
#include "run/session.h"
#include "run/supervisor.h"
#include "freeudpport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

namespace {

// Answers "status" the way a server does: into the run's console while the poll waits for it.
class AnsweringProcess : public yrl::ConsoleChannel
{
public:
    std::function<void()> answerStatus;
    bool start() override { return true; }
    QString errorText() const override { return {}; }
    bool isRunning() override { return true; }
    void writeLine(const QString &line) override
    {
        if (line == QLatin1String("status") && answerStatus)
            answerStatus();
    }
    int readFd() const override { return -1; }
    void stop() override {}
};

} // namespace

// The management window's administration under real conditions: polls that reorder the table, text
// from outside, a ban list far longer than a text field holds, a ban question that outlives the run.
class TestLiveAdminWindow : public QObject
{
    Q_OBJECT

    // Bounds only. A QTRY that runs out keeps watching twice as long before it reports, so three times a
    // bound still has to fit into the time a test may take.
    static constexpr int kWaitMs = 30000;
    // The first poll comes 30 s after the start; should its answer come too late, the next one fills the table.
    static constexpr int kPollWaitMs = 75000;

    QTemporaryDir m_config;
    QScopedPointer<QTemporaryDir> m_game;

    static QString playerLine(int num, int score, const char *name, const char *address)
    {
        return QString::asprintf("%3d %5d %4d %-16s%7d %21s %5d %5d", num, score, 50, name, 0, address, 12203, 5000);
    }

    static QString statusBlock(const QStringList &players)
    {
        QString text = QStringLiteral("map: dm/mohdm1\n"
                                      "num score ping name            lastmsg address               qport rate\n"
                                      "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
        for (const QString &p : players)
            text += p + u'\n';
        return text + u'\n';
    }

    static QStringList recorded(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    static int rowOfAddress(const QAbstractItemModel *table, const QString &address)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->index(row, 4).data().toString() == address)
                return row;
        return -1;
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
    }

    void init()
    {
        m_game.reset(new QTemporaryDir);
        QVERIFY(QDir(m_game->path()).mkdir("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", m_game->path() + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(m_game->path() + "/vozar_lnxded",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther));
        QSettings().clear();
        QSettings().setValue("gameAppPath", m_game->path());
        QSettings().setValue("autoUpdateCheck", "0");
    }

    // The selection stays on the player (client number and name) across polls, wherever the new list
    // puts them; a player who left leaves no selection behind, and Kick then only beeps.
    void selectionFollowsThePlayer_data()
    {
        QTest::addColumn<QStringList>("next"); // the next poll's players
        QTest::addColumn<int>("selectedRow");  // -1: nothing selected
        const QString alice = playerLine(1, 3, "Alice", "10.0.0.1:12203");
        const QString bob = playerLine(2, 7, "Bob", "10.0.0.2:12203");
        QTest::newRow("same order") << QStringList{bob, alice} << 0;
        QTest::newRow("overtaken") << QStringList{playerLine(1, 9, "Alice", "10.0.0.1:12203"), bob} << 1;
        QTest::newRow("joined above") << QStringList{playerLine(3, 20, "Carol", "10.0.0.3:12203"), bob, alice} << 1;
        QTest::newRow("left") << QStringList{alice} << -1;
        QTest::newRow("slot taken by somebody else")
            << QStringList{playerLine(2, 7, "Mallory", "10.0.0.9:12203"), alice} << -1;
    }

    void selectionFollowsThePlayer()
    {
        QFETCH(QStringList, next);
        QFETCH(int, selectedRow);
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        QTableView *table = o.managementWindow->ui.playerTable;
        yrl::Session *session = o.launchController->session();
        QVERIFY(session->prepareRun(QString()));
        const std::shared_ptr<yrl::ServerRun> run = session->run();
        auto process = std::make_shared<AnsweringProcess>();
        run->setProcess(process);
        const auto poll = [&](const QStringList &players) {
            process->answerStatus = [&run, block = statusBlock(players)] { run->appendConsoleText(block); };
            run->pollServer();
            // The window shows what the session tells it.
            QCoreApplication::processEvents();
        };

        poll({playerLine(1, 3, "Alice", "10.0.0.1:12203"), playerLine(2, 7, "Bob", "10.0.0.2:12203")});
        QCOMPARE(table->model()->rowCount(), 2);
        table->selectRow(0); // Bob, the leader
        QCOMPARE(o.launchController->selectedPlayerRow(), 0);

        poll(next);
        QCOMPARE(o.launchController->selectedPlayerRow(), selectedRow);
        if (selectedRow >= 0)
            QCOMPARE(table->model()->index(selectedRow, 3).data().toString().trimmed(), QString("Bob"));

        const int beeps = dialogs.beeps;
        o.launchController->manKickPlayer();
        QCOMPARE(dialogs.beeps, beeps + (selectedRow < 0 ? 1 : 0));
        // A row the administrator picks again is acted on, without a beep.
        if (selectedRow < 0) {
            table->selectRow(0);
            o.launchController->manKickPlayer();
            QCOMPARE(dialogs.beeps, beeps + 1);
        }
    }

    // Text from the server, a document or an archive is shown as it is, never as markup.
    void outsideTextIsPlainText()
    {
        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        const QString markup = QStringLiteral("<b>dm/mohdm1</b><img src=x>");
        yrl::Session *session = o.launchController->session();
        QVERIFY(session->prepareRun(QString()));
        session->run()->update([&](yrl::SessionState &state) {
            state.currentMap = markup;
            state.serverName = markup;
        });
        QCoreApplication::processEvents();
        for (const QLabel *label : {o.managementWindow->ui.manCurrentMap, o.managementWindow->ui.manServerName}) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), markup);
        }
        const QStringList maps{markup};
        ListTableModel model(&maps, QStringLiteral("Maps"));
        const QString tip = model.index(0, 0).data(Qt::ToolTipRole).toString();
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), markup);
    }

    // Against the stand-in: 5,000 banned addresses, far more than a text field holds, reach auto-kick
    // whole; a ban whose question is still open when the run ends still lands in the document; saving
    // then keeps all 5,001 addresses.
    void longBanListAndABanThatOutlivesTheRun()
    {
        QStringList banned;
        for (int i = 0; i < 5000; ++i)
            banned << QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256 + 1);
        banned.last() = QStringLiteral("192.0.2.60"); // far past what a text field would keep
        ServerSettings s = ServerSettings::defaults();
        s.banList = banned;
        s.enableAutoKick = true;
        s.isOnlineServer = false;
        s.netPortLabel = QString::number(freeUdpPort());
        QTemporaryDir docs;
        const QString document = docs.path() + "/bans.yrlmoh";
        QVERIFY(yrl::writeSettingsDocument(document, s));

        const QString record = m_game->path() + "/record.txt";
        {
            QFile roster(m_game->path() + "/roster.txt");
            QVERIFY(roster.open(QIODevice::WriteOnly));
            roster.write("Late\t192.0.2.60:12203\t10\t45\n"
                         "Cheater\t192.0.2.50:12203\t3\t80\n");
        }
        qputenv("STANDIN_ROSTER", QFile::encodeName(m_game->path() + "/roster.txt"));
        qputenv("STANDIN_RECORD", QFile::encodeName(record));

        ScriptedDialogs dialogs;
        MainInterface iface;
        iface.start();
        const Outlets &o = iface.outlets();
        o.docController->loadServerConfig(document);
        QCOMPARE(o.docController->banListArray.size(), 5000);
        o.launchController->launchGameInit();

        QAbstractItemModel *table = o.managementWindow->ui.playerTable->model();
        QTRY_VERIFY_WITH_TIMEOUT(rowOfAddress(table, "192.0.2.50") >= 0, kPollWaitMs);
        // The last address of the list was seen by auto-kick.
        QTRY_VERIFY_WITH_TIMEOUT(
            recorded(record).contains(
                "say ---- Late             is AUTO-KICKED because 192.0.2.60 is a banned IP address."),
            kWaitMs);

        // The run ends while the ban question is open; "OK" comes after that.
        QSignalSpy ended(o.launchController, &LaunchController::runEnded);
        dialogs.whileAlertOpen = [&](const ScriptedDialogs::Alert &alert) {
            QCOMPARE(alert.title, yrl::LiveAdmin::banQuestionTitle("192.0.2.50"));
            o.launchController->quitServerThenDo([] {});
            QVERIFY(ended.wait(kWaitMs));
        };
        dialogs.alertAnswers.enqueue(0); // "OK"
        o.managementWindow->ui.playerTable->selectRow(rowOfAddress(table, "192.0.2.50"));
        o.launchController->manBanPlayer();
        QCOMPARE(ended.size(), 1);
        QCOMPARE(o.docController->banListArray.size(), 5001);
        QCOMPARE(o.docController->banListArray.last(), QString("192.0.2.50"));
        QVERIFY(o.docController->checkDocumentEdited());

        o.docController->saveServerConfig(false);
        const yrl::DocumentReadResult saved = yrl::readSettingsDocumentFile(document, ServerSettings::defaults());
        QCOMPARE(saved.status, yrl::DocumentReadResult::Ok);
        QCOMPARE(saved.settings.banList, banned + QStringList{"192.0.2.50"});
        qunsetenv("STANDIN_ROSTER");
        qunsetenv("STANDIN_RECORD");
    }
};

QTEST_MAIN(TestLiveAdminWindow)
#include "tst_liveadminwindow.moc"
