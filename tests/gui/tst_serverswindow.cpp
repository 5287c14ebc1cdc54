// The Servers window against real stand-ins, in real time: one launched here, two elsewhere on
// loopback ports. Both remote ones administered at once with a kick in one of them and a message to
// both, one that stops answering while watched, the password kept in a secret store (this test runs
// inside a session bus of its own with a throwaway keyring), and the end of the program leaving the
// servers running.

#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "document/serversettings.h"
#include "document/settingsdocument.h"
#include "fastrunclock.h"
#include "freeudpport.h"
#include "program/passwordstore.h"
#include "program/programpreferences.h"
#include "remotestandin.h"
#include "run/session.h"
#include "scripteddialogs.h"
#include "server/launchcontroller.h"
#include "servers/administeredserver.h"
#include "servers/serverscontroller.h"
#include "servers/serverswindow.h"
#include "servers/servertablemodel.h"
#include "settings/doccontroller.h"
#include "throwawaykeyring.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestServersWindow : public QObject
{
    Q_OBJECT

    // Bounds only; every wait ends on its condition.
    static constexpr int kWaitMs = 30000;

    QTemporaryDir m_config;
    QTemporaryDir m_game;
    QTemporaryDir m_services;

    static const ServerRow *rowNamed(const ServerTableModel *model, const QString &name)
    {
        for (const ServerRow &row : model->rows())
            if (row.name == name)
                return &row;
        return nullptr;
    }

    static ServerRow::State stateOf(const ServerTableModel *model, const QString &name)
    {
        const ServerRow *row = rowNamed(model, name);
        return row ? row->state : ServerRow::State::Asking;
    }

    static int rowOfPlayer(const QAbstractItemModel *table, const QString &name)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->index(row, 3).data().toString().trimmed() == name)
                return row;
        return -1;
    }

    static bool recordHas(const RemoteStandin &server, const QString &line)
    {
        return recorded(server.record).contains(line);
    }

    static bool recordHasStart(const RemoteStandin &server, const QString &start)
    {
        const QStringList lines = recorded(server.record);
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.startsWith(start); });
    }

    // The program started, its Servers window watching at a test's pace, the services looked for in `services`.
    static ServersController *startServers(MainInterface &iface, const QString &services)
    {
        iface.start();
        ServersController *servers = iface.outlets().serversController;
        servers->setServiceFolder(services);
        servers->setWatchTiming(1000, 600);
        return servers;
    }

    void addServer(ScriptedDialogs &dialogs, ServersController *servers, const QString &name, quint16 port,
                   const QString &password = QString())
    {
        dialogs.addAnswers.enqueue(ServerToAdd{name, QStringLiteral("127.0.0.1"), port, password});
        servers->addServer();
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
        QVERIFY(QDir(m_game.path()).mkdir("main"));
        QVERIFY(QFile::copy(YRL_BIN_DIR "/vozar_lnxded", m_game.path() + "/vozar_lnxded"));
        QVERIFY(QFile::setPermissions(m_game.path() + "/vozar_lnxded",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    void init()
    {
        QSettings().clear();
        QSettings().setValue("gameAppPath", m_game.path());
        QSettings().setValue("autoUpdateCheck", false);
    }

    void threeServersAtOnce()
    {
        RemoteStandin alpha;
        RemoteStandin bravo;
        QVERIFY(alpha.start(QStringLiteral("Alpha-Pass-1")));
        QVERIFY(bravo.start(QStringLiteral("Bravo-Pass-2")));

        ScriptedDialogs dialogs;
        MainInterface iface;
        const Outlets &o = iface.outlets();
        ServersController *servers = startServers(iface, m_services.path());
        servers->setRunClock(std::make_shared<FastRunClock>(10));
        o.mainWindow->ui.serversMenuItem->trigger();
        QVERIFY(servers->window()->isVisible());
        const ServerTableModel *model = servers->model();

        addServer(dialogs, servers, QStringLiteral("Alpha"), alpha.port);
        addServer(dialogs, servers, QStringLiteral("Bravo"), bravo.port);
        // A server already in the list is refused with the reason, and the dialog comes back.
        dialogs.addAnswers.enqueue(ServerToAdd{QStringLiteral("Again"), QStringLiteral("127.0.0.1"), alpha.port, {}});
        servers->addServer();
        QCOMPARE(dialogs.alerts.last().message, QStringLiteral("127.0.0.1:%1 is in the list already.").arg(alpha.port));
        QCOMPARE(model->rows().size(), 2);
        QCOMPARE(yrl::ProgramPreferences::servers().size(), 2);

        // The third: this program's own run.
        o.mainWindow->ui.netPortLabel->setText(QString::number(freeUdpPort()));
        o.launchController->launchGameInit();
        QTRY_VERIFY_WITH_TIMEOUT(
            !model->rows().isEmpty() && model->rows().first().state == ServerRow::State::RunningHere, kWaitMs);
        QCOMPARE(model->rows().first().kind, ServerRow::Kind::Here);

        // Watched: the public status gives map, humans, bots and the maximum, with the answer's time.
        for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Bravo")}) {
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(model, name), ServerRow::State::Watched, kWaitMs);
            const ServerRow *row = rowNamed(model, name);
            QCOMPARE(row->map, QStringLiteral("dm/mohdm1"));
            QCOMPARE(row->humans, 2);
            QCOMPARE(row->bots, 1);
            QCOMPARE(row->maxPlayers, 8);
            QVERIFY(row->lastAnswerMs > 0);
            QCOMPARE(ServerTableModel::playersText(*row), QStringLiteral("2 + 1 bot / 8"));
        }

        // Both administered at once. No password is kept: each is asked for, saying why.
        servers->select(
            {QStringLiteral("127.0.0.1:%1").arg(alpha.port), QStringLiteral("127.0.0.1:%1").arg(bravo.port)});
        dialogs.textAnswers.enqueue(QStringLiteral("Alpha-Pass-1"));
        dialogs.textAnswers.enqueue(QStringLiteral("Bravo-Pass-2"));
        servers->connectServers();
        QCOMPARE(dialogs.textQuestions.size(), 2);
        QVERIFY(dialogs.textQuestions.first().contains(QStringLiteral("No password is kept for this server.")));
        const QString alphaKey = QStringLiteral("127.0.0.1:%1").arg(alpha.port);
        const QString bravoKey = QStringLiteral("127.0.0.1:%1").arg(bravo.port);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(model, QStringLiteral("Alpha")), ServerRow::State::Administered, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(model, QStringLiteral("Bravo")), ServerRow::State::Administered, kWaitMs);
        AdministeredServer *alphaSession = servers->administered(alphaKey);
        AdministeredServer *bravoSession = servers->administered(bravoKey);
        QVERIFY(alphaSession && bravoSession);
        QVERIFY(alphaSession->window() != bravoSession->window());
        QVERIFY(alphaSession->window()->isVisible());
        QVERIFY(bravoSession->window()->isVisible());
        // The program's own management window is a third one.
        QTRY_VERIFY_WITH_TIMEOUT(o.managementWindow->isVisible(), kWaitMs);

        // A kick in one of them reaches that server only.
        QTableView *alphaPlayers = alphaSession->window()->ui.playerTable;
        QTRY_VERIFY_WITH_TIMEOUT(rowOfPlayer(alphaPlayers->model(), QStringLiteral("Kessler")) >= 0, kWaitMs);
        // The row follows the session's own polls: humans and bots as the session tells them apart.
        QTRY_COMPARE_WITH_TIMEOUT(ServerTableModel::playersText(*rowNamed(model, QStringLiteral("Alpha"))),
                                  QStringLiteral("2 + 1 bot / 8"), kWaitMs);
        alphaPlayers->selectRow(rowOfPlayer(alphaPlayers->model(), QStringLiteral("Kessler")));
        alphaSession->window()->ui.kickButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(recordHasStart(alpha, QStringLiteral("rcon: clientkick")), kWaitMs);
        QVERIFY(!recordHasStart(bravo, QStringLiteral("rcon: clientkick")));

        // One message to every selected server, said on each; a leading "/" does not make it a command.
        dialogs.textAnswers.enqueue(QStringLiteral("/Restart at midnight"));
        servers->messageServers();
        QTRY_VERIFY_WITH_TIMEOUT(recordHas(alpha, QStringLiteral("rcon: say Restart at midnight")), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(recordHas(bravo, QStringLiteral("rcon: say Restart at midnight")), kWaitMs);

        // Bravo's session ends; it is watched again, and then it stops answering.
        servers->select({bravoKey});
        servers->disconnectServers();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(model, QStringLiteral("Bravo")), ServerRow::State::Watched, kWaitMs);
        QVERIFY(bravo.process.state() == QProcess::Running);
        bravo.process.kill();
        QVERIFY(bravo.process.waitForFinished(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(model, QStringLiteral("Bravo")), ServerRow::State::NotAnswering, kWaitMs);
        QCOMPARE(stateOf(model, QStringLiteral("Alpha")), ServerRow::State::Administered);

        // The program's end ends the sessions and leaves the servers elsewhere running.
        bool runOver = false;
        o.launchController->quitServerThenDo([&] { runOver = true; });
        QTRY_VERIFY_WITH_TIMEOUT(runOver, kWaitMs);
        bool sessionsOver = false;
        servers->endSessionsThenDo([&] { sessionsOver = true; });
        QTRY_VERIFY_WITH_TIMEOUT(sessionsOver, kWaitMs);
        QVERIFY(!servers->administered(alphaKey));
        QVERIFY(!servers->hasSessions());
        QVERIFY(alpha.process.state() == QProcess::Running);
        QVERIFY(!recordHas(alpha, QStringLiteral("rcon: quit")));
        // The list stays for the next start, without any password in the preferences.
        QCOMPARE(yrl::ProgramPreferences::servers().size(), 2);
    }

    // A password given with the server goes into the secret store, never into the preferences, and the
    // connection takes it from there without asking.
    void passwordKeptInSecretStore()
    {
        if (!onThrowawayKeyring())
            QSKIP("Needs the throwaway keyring of tests/common/with-keyring.sh: run it through ctest.");
        RemoteStandin charlie;
        const QString password = QStringLiteral("Charlie-Secret-3");
        QVERIFY(charlie.start(password));
        ScriptedDialogs dialogs;
        MainInterface iface;
        ServersController *servers = startServers(iface, m_services.path());
        servers->showServers();
        addServer(dialogs, servers, QStringLiteral("Charlie"), charlie.port, password);
        QTRY_VERIFY_WITH_TIMEOUT(!yrl::ProgramPreferences::servers().isEmpty()
                                     && yrl::ProgramPreferences::servers().first().passwordKept,
                                 kWaitMs);
        QSettings().sync();
        QFile preferences(QSettings().fileName());
        QVERIFY(preferences.open(QIODevice::ReadOnly));
        QVERIFY(!preferences.readAll().contains(password.toUtf8()));

        const QString key = QStringLiteral("127.0.0.1:%1").arg(charlie.port);
        servers->select({key});
        servers->connectServers();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(servers->model(), QStringLiteral("Charlie")), ServerRow::State::Administered,
                                  kWaitMs);
        QVERIFY(dialogs.textQuestions.isEmpty());

        // Removing the server takes its password out of the store as well, also when the store had not
        // yet said that it kept it; the server keeps running.
        addServer(dialogs, servers, QStringLiteral("Delta"), 9, QStringLiteral("Delta-Secret-4"));
        servers->select({key, QStringLiteral("127.0.0.1:9")});
        dialogs.alertAnswers.enqueue(1);
        servers->removeServers();
        QVERIFY(yrl::ProgramPreferences::servers().isEmpty());
        QCOMPARE(servers->model()->rowCount(), 0);
        QVERIFY(charlie.process.state() == QProcess::Running);
        yrl::PasswordStore store;
        for (const QString &removed : {key, QStringLiteral("127.0.0.1:9")}) {
            std::optional<yrl::PasswordLookup> lookup;
            // The removal is queued behind the write: read until it has landed.
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    lookup.reset();
                    store.read(removed, [&](const yrl::PasswordLookup &answer) { lookup = answer; });
                    return QTest::qWaitFor([&] { return lookup.has_value(); }, kWaitMs)
                           && lookup->outcome == yrl::PasswordLookup::NotStored;
                }(),
                kWaitMs);
        }
    }

    // The curve's last figure is the current hour: a window left open moves it on with the hours.
    void curveMovesOnWithTheHours_data()
    {
        QTest::addColumn<QList<int>>("hoursLater"); // after the first figure, for each further one
        QTest::addColumn<QList<int>>("tail");       // the curve's last four figures then
        QTest::newRow("same hour: the most stays") << QList<int>{0, 0} << QList<int>{-1, -1, -1, 5};
        QTest::newRow("next hour") << QList<int>{1} << QList<int>{-1, -1, 5, 3};
        QTest::newRow("two hours on, one left empty") << QList<int>{2} << QList<int>{-1, 5, -1, 3};
        QTest::newRow("a day on: the old figures are gone") << QList<int>{30} << QList<int>{-1, -1, -1, 3};
    }

    void curveMovesOnWithTheHours()
    {
        QFETCH(QList<int>, hoursLater);
        QFETCH(QList<int>, tail);
        constexpr qint64 hourMs = 3600 * 1000;
        const qint64 start = 480000 * hourMs + 60000;
        ServerRow row;
        row.addToCurve(5, start);
        const int figures[] = {3, 1};
        for (int i = 0; i < hoursLater.size(); ++i)
            row.addToCurve(figures[i], start + hoursLater[i] * hourMs);
        QCOMPARE(row.curve.size(), 24);
        QCOMPARE(row.curve.mid(20), tail);
    }

    // Services of this host are found by their documents: a readable one comes in by its port on
    // 127.0.0.1, one readable only to its owner is named with what to do instead.
    void localServices()
    {
        QTemporaryDir folder;
        ServerSettings settings = ServerSettings::defaults();
        settings.netPortLabel = QStringLiteral("12299");
        QVERIFY(yrl::writeSettingsDocument(folder.filePath("objective.yrlmoh"), settings));
        QFile closed(folder.filePath("closed.yrlmoh"));
        QVERIFY(closed.open(QIODevice::WriteOnly));
        closed.write("not a document");
        closed.close();

        ScriptedDialogs dialogs;
        MainInterface iface;
        ServersController *servers = startServers(iface, folder.path());
        servers->addLocalServices();
        const ServerRow *row = servers->model()->row(QStringLiteral("127.0.0.1:12299"));
        QVERIFY(row);
        QCOMPARE(row->name, QStringLiteral("objective"));
        QVERIFY(dialogs.alerts.last().message.contains(QStringLiteral("Not readable here: closed.")));
        // Again: nothing new.
        servers->addLocalServices();
        QCOMPARE(servers->model()->rowCount(), 1);
        QVERIFY(dialogs.alerts.last().message.contains(QStringLiteral("In the list already: objective.")));
    }
};

QTEST_MAIN(TestServersWindow)
#include "tst_serverswindow.moc"
