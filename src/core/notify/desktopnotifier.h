#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace yrl {

// Shows notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Lives on a thread with an event loop; every call is asynchronous. Without a
// session bus or a notification service nothing is shown and nothing is said.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &bus, QObject *parent);

    // `summary` and `body` are plain text: a service that reads markup in the body gets it escaped.
    void notify(const QString &summary, const QString &body);

signals:
    // The service took a notification (tests), or refused or was not there.
    void delivered(uint id);
    void failed(const QString &reason);

private:
    void send(const QString &summary, const QString &body, bool escapeBody);

    QDBusConnection m_bus;
};

} // namespace yrl
