// Runs inside its own session bus (dbus-run-session, see tests/CMakeLists.txt), with a small listener
// that takes the name org.freedesktop.Notifications on a connection of its own.
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"
#include "notificationlistener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

using namespace yrl;

namespace {

PollSample humans(int count, const QStringList &names = {})
{
    return PollSample{0, count, 2, QStringLiteral("dm/mohdm1"), true, names};
}

} // namespace

class TestDesktopNotifications : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void runEventsBecomeNotifications_data();
    void runEventsBecomeNotifications();
    void switchedOffKindsStaySilent();
    void withoutServiceOrBusNothingHappens();
};

void TestDesktopNotifications::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("run this test inside dbus-run-session (ctest does)");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestDesktopNotifications::runEventsBecomeNotifications_data()
{
    QTest::addColumn<bool>("readsMarkup");
    QTest::newRow("service reads markup: names are escaped") << true;
    QTest::newRow("service shows plain text: names as they are") << false;
}

void TestDesktopNotifications::runEventsBecomeNotifications()
{
    QFETCH(bool, readsMarkup);
    ListeningService service(readsMarkup);
    QVERIFY(service.ok());
    DesktopNotifier notifier;
    RunNotifications run(&notifier, QStringLiteral("Night Ops"), true, NotificationSwitches{});

    // A player name is the player's choice: markup and a terminal escape in it must stay text.
    const QString evil = QStringLiteral("<b>Boss</b><img src=x>\x1b[31m&amp;");
    run.eventHappened({0, RunEventKind::Start, QStringLiteral("launched")});
    run.sampleTaken(humans(0));
    run.sampleTaken(humans(2, {evil, QStringLiteral("Other")}));
    run.sampleTaken(humans(3)); // not empty before: nothing
    run.eventHappened({0, RunEventKind::AutoKick, evil + QStringLiteral(" (10.0.0.9:12203)")});
    run.eventHappened({0, RunEventKind::MapChange, QStringLiteral("dm/mohdm2")}); // never notified
    run.eventHappened({0, RunEventKind::Crash, QStringLiteral("The server ended without being asked to quit.")});
    run.eventHappened({0, RunEventKind::RestartGaveUp, QStringLiteral("Ended again within 60 seconds.")});
    // A restarted server starts empty again.
    run.eventHappened({0, RunEventKind::Restart, {}});
    run.sampleTaken(humans(1, {QStringLiteral("Early")}));

    // What a leaving program does: wait until the service has taken everything posted.
    QVERIFY(notifier.pending() > 0);
    notifier.settle(10000);
    QCOMPARE(notifier.pending(), 0);
    QCOMPARE(service.listener.shown.size(), 5);
    const QString plainEvil = QStringLiteral("<b>Boss</b><img src=x>?[31m&amp;");
    const QString shownEvil = readsMarkup ? plainEvil.toHtmlEscaped() : plainEvil;
    const QList<Shown> &s = service.listener.shown;
    QCOMPARE(s.at(0).appName, QStringLiteral("yrlmoh"));
    QCOMPARE(s.at(0).summary, QStringLiteral("First player on Night Ops"));
    QCOMPARE(s.at(0).body, shownEvil + QStringLiteral(" and 1 more joined the empty server."));
    QCOMPARE(s.at(1).summary, QStringLiteral("Banned player kicked from Night Ops"));
    QCOMPARE(s.at(1).body, shownEvil + QStringLiteral(" (10.0.0.9:12203) was kicked: the address is banned."));
    QCOMPARE(s.at(2).summary, QStringLiteral("Night Ops has ended"));
    QCOMPARE(s.at(2).body, QStringLiteral("The server ended without being asked to quit."));
    QCOMPARE(s.at(3).summary, QStringLiteral("Night Ops is not restarted"));
    QCOMPARE(s.at(4).body, QStringLiteral("Early joined the empty server."));
}

void TestDesktopNotifications::switchedOffKindsStaySilent()
{
    ListeningService service(false);
    QVERIFY(service.ok());
    DesktopNotifier notifier;
    NotificationSwitches off;
    off.serverEnded = off.autoKick = off.firstPlayer = false;
    RunNotifications run(&notifier, QStringLiteral("S"), true, off);
    run.sampleTaken(humans(0));
    run.sampleTaken(humans(1, {QStringLiteral("A")}));
    run.eventHappened({0, RunEventKind::AutoKick, QStringLiteral("B (1.2.3.4:5)")});
    run.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
    // Off unless asked for: a nightly restart is no news by itself.
    run.eventHappened({0, RunEventKind::ScheduledRestart, QStringLiteral("daily at 05:00")});
    // The one kind left on comes through, after the others would have, had they been sent.
    run.eventHappened({0, RunEventKind::RestartGaveUp, QStringLiteral("last")});
    QTRY_COMPARE(service.listener.shown.size(), 1);
    QCOMPARE(service.listener.shown.at(0).body, QStringLiteral("last"));

    // Switched on while the run goes on.
    off.autoKick = true;
    off.scheduledRestart = true;
    run.setSwitches(off);
    run.eventHappened({0, RunEventKind::AutoKick, QStringLiteral("C (1.2.3.4:6)")});
    QTRY_COMPARE(service.listener.shown.size(), 2);
    run.eventHappened({0, RunEventKind::ScheduledQuit, QStringLiteral("Sun at 03:00")});
    QTRY_COMPARE(service.listener.shown.size(), 3);
    QCOMPARE(service.listener.shown.at(2).summary, QStringLiteral("S quits as scheduled"));
    QCOMPARE(service.listener.shown.at(2).body, QStringLiteral("The schedule quits the server (Sun at 03:00)."));
    // A server that was not known to be empty (a remote session) gives no first-player notice.
    RunNotifications remote(&notifier, QStringLiteral("R"), false, NotificationSwitches{});
    remote.sampleTaken(humans(4, {QStringLiteral("D")}));
    remote.eventHappened({0, RunEventKind::Crash, QStringLiteral("quiet")});
    QTRY_COMPARE(service.listener.shown.size(), 4);
    QCOMPARE(service.listener.shown.at(3).body, QStringLiteral("quiet"));
}

void TestDesktopNotifications::withoutServiceOrBusNothingHappens()
{
    // The session bus is there, nobody listens.
    {
        DesktopNotifier notifier;
        QSignalSpy failed(&notifier, &DesktopNotifier::failed);
        RunNotifications run(&notifier, QStringLiteral("S"), true, NotificationSwitches{});
        run.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
        QTRY_COMPARE(failed.size(), 1);
    }
    // No bus at all, as under a service manager.
    {
        DesktopNotifier notifier(QDBusConnection(QStringLiteral("no such bus")), nullptr);
        QSignalSpy failed(&notifier, &DesktopNotifier::failed);
        RunNotifications run(&notifier, QStringLiteral("S"), true, NotificationSwitches{});
        run.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("no session bus"));
    }
    // A run without a notifier, and one whose notifier has gone (the program leaving under it).
    RunNotifications none(nullptr, QStringLiteral("S"), true, NotificationSwitches{});
    none.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
    auto notifier = std::make_unique<DesktopNotifier>();
    RunNotifications orphan(notifier.get(), QStringLiteral("S"), true, NotificationSwitches{});
    notifier.reset();
    orphan.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
