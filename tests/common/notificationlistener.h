#pragma once

// A small stand-in for the desktop's notification service, for tests that run inside a session bus of
// their own (dbus-run-session): it answers GetCapabilities and Notify and keeps what it was shown.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariant>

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

// The listener on a bus connection of its own, holding the service's name while it exists.
class ListeningService
{
public:
    explicit ListeningService(bool readsMarkup)
        : listener(readsMarkup)
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-listener")))
    {
        m_ok = m_bus.isConnected()
               && m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &listener)
               && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~ListeningService()
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-listener"));
    }
    ListeningService(const ListeningService &) = delete;
    ListeningService &operator=(const ListeningService &) = delete;

    // Connected, with the object and the service's name registered.
    bool ok() const { return m_ok; }
    const QList<Shown> &shown() const { return listener.shown; }

    NotificationListener listener;

private:
    QDBusConnection m_bus;
    bool m_ok = false;
};
