// Runs inside its own session bus (dbus-run-session, see tests/CMakeLists.txt), with a small listener
// that takes the name org.freedesktop.Notifications on a connection of its own.
#include "notify/desktopnotifier.h"
#include "notify/runnotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

using namespace yrl;

namespace {

struct Shown {
    QString appName;
    QString summary;
    QString body;
};

// Answers GetCapabilities and Notify the way a desktop's service does, and keeps what it was shown.
class NotificationListener : public QDBusVirtualObject
{
public:
    explicit NotificationListener(bool readsMarkup)
        : m_readsMarkup(readsMarkup)
    {
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.Notifications"))
            return false;
        if (message.member() == QLatin1String("GetCapabilities")) {
            QStringList caps{QStringLiteral("body")};
            if (m_readsMarkup)
                caps << QStringLiteral("body-markup");
            connection.send(message.createReply(QVariant(caps)));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            const QList<QVariant> args = message.arguments();
            shown.append({args.value(0).toString(), args.value(3).toString(), args.value(4).toString()});
            connection.send(message.createReply(QVariant::fromValue(uint(shown.size()))));
            return true;
        }
        return false;
    }
    QList<Shown> shown;

private:
    bool m_readsMarkup;
};

constexpr const char *kService = "org.freedesktop.Notifications";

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
    void cleanup();
    void runEventsBecomeNotifications_data();
    void runEventsBecomeNotifications();
    void switchedOffKindsStaySilent();
    void withoutServiceOrBusNothingHappens();

private:
    void listen(bool readsMarkup);
    QDBusConnection m_listenerBus{QStringLiteral("unused")};
    std::unique_ptr<NotificationListener> m_listener;
};

void TestDesktopNotifications::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("run this test inside dbus-run-session (ctest does)");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void TestDesktopNotifications::listen(bool readsMarkup)
{
    m_listener = std::make_unique<NotificationListener>(readsMarkup);
    m_listenerBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    QVERIFY(m_listenerBus.isConnected());
    QVERIFY(m_listenerBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), m_listener.get()));
    QVERIFY(m_listenerBus.registerService(QLatin1String(kService)));
}

void TestDesktopNotifications::cleanup()
{
    if (m_listenerBus.isConnected()) {
        m_listenerBus.unregisterService(QLatin1String(kService));
        m_listenerBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
    }
    m_listenerBus = QDBusConnection(QStringLiteral("unused"));
    m_listener.reset();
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
    listen(readsMarkup);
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

    QTRY_COMPARE(m_listener->shown.size(), 5);
    const QString plainEvil = QStringLiteral("<b>Boss</b><img src=x>?[31m&amp;");
    const QString shownEvil = readsMarkup ? plainEvil.toHtmlEscaped() : plainEvil;
    const QList<Shown> &s = m_listener->shown;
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
    listen(false);
    DesktopNotifier notifier;
    NotificationSwitches off;
    off.serverEnded = off.autoKick = off.firstPlayer = false;
    RunNotifications run(&notifier, QStringLiteral("S"), true, off);
    run.sampleTaken(humans(0));
    run.sampleTaken(humans(1, {QStringLiteral("A")}));
    run.eventHappened({0, RunEventKind::AutoKick, QStringLiteral("B (1.2.3.4:5)")});
    run.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
    // The one kind left on comes through, after the others would have, had they been sent.
    run.eventHappened({0, RunEventKind::RestartGaveUp, QStringLiteral("last")});
    QTRY_COMPARE(m_listener->shown.size(), 1);
    QCOMPARE(m_listener->shown.at(0).body, QStringLiteral("last"));

    // Switched on while the run goes on.
    off.autoKick = true;
    run.setSwitches(off);
    run.eventHappened({0, RunEventKind::AutoKick, QStringLiteral("C (1.2.3.4:6)")});
    QTRY_COMPARE(m_listener->shown.size(), 2);
    // A server that was not known to be empty (a remote session) gives no first-player notice.
    RunNotifications remote(&notifier, QStringLiteral("R"), false, NotificationSwitches{});
    remote.sampleTaken(humans(4, {QStringLiteral("D")}));
    remote.eventHappened({0, RunEventKind::Crash, QStringLiteral("quiet")});
    QTRY_COMPARE(m_listener->shown.size(), 3);
    QCOMPARE(m_listener->shown.at(2).body, QStringLiteral("quiet"));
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
    // A run without a notifier.
    RunNotifications none(nullptr, QStringLiteral("S"), true, NotificationSwitches{});
    none.eventHappened({0, RunEventKind::Crash, QStringLiteral("gone")});
}

QTEST_GUILESS_MAIN(TestDesktopNotifications)
#include "tst_desktopnotifications.moc"
