#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace yrl {

// Shows notifications through the desktop's notification service (org.freedesktop.Notifications on
// the session bus). Lives on a thread with an event loop; every call is asynchronous. Without a
// session bus or a notification service nothing is shown and nothing is said.
class DesktopNotifier : public QObject
{
    Q_OBJECT
public:
    // How other threads reach a notifier that may be gone by then: post() through the gate does
    // nothing once the notifier has been destroyed.
    class Gate
    {
    public:
        void post(const QString &summary, const QString &body);

    private:
        friend class DesktopNotifier;
        std::mutex m_mutex;
        DesktopNotifier *m_notifier = nullptr;
    };

    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &bus, QObject *parent);
    ~DesktopNotifier() override;

    std::shared_ptr<Gate> gate() const { return m_gate; }

    // On the notifier's thread. `summary` and `body` are plain text: a service that reads markup in
    // the body gets it escaped.
    void notify(const QString &summary, const QString &body);

    // Notifications posted or under way and not yet answered.
    int pending() const { return m_pending.load(); }
    // Runs the notifier's thread's events until nothing is pending or `timeoutMs` has passed: for a
    // program about to leave, so its last notification is not lost.
    void settle(int timeoutMs);

signals:
    // The service took a notification (tests), or refused or was not there.
    void delivered(uint id);
    void failed(const QString &reason);

private:
    void send(const QString &summary, const QString &body);
    void done();

    QDBusConnection m_bus;
    std::shared_ptr<Gate> m_gate;
    std::atomic<int> m_pending{0};
    // Whether the service reads markup in the body; asked once.
    std::optional<bool> m_readsMarkup;
};

} // namespace yrl
