/*
 * Sends notifications as asynchronous D-Bus calls and counts each one until it is answered.
 * Another thread enters through Gate::post(), which queues notify() onto the notifier's thread;
 * notify() first learns from GetCapabilities whether markup is read, then send() issues the Notify
 * call, whose answer becomes delivered() or failed(). Posts and calls each hold a count in
 * m_pending, released by done(), and settle() runs events until that count reaches zero or time is
 * up.
 */
#include "desktopnotifier.h"

#include "history/runrecord.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QVariantMap>

namespace yrl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 5000;

} // namespace

void DesktopNotifier::Gate::post(const QString &summary, const QString &body)
{
    std::lock_guard lock(m_mutex);
    // Held while posting: the notifier cannot be destroyed meanwhile, since its destructor closes the gate.
    if (DesktopNotifier *notifier = m_notifier) {
        // Raised before the event is queued, so settle() already sees a post whose lambda has not
        // run.
        ++notifier->m_pending;
        QMetaObject::invokeMethod(
            notifier,
            [notifier, summary, body] {
                notifier->notify(summary, body);
                notifier->done(); // the post's own count; the calls it started hold theirs
            },
            Qt::QueuedConnection);
    }
}

DesktopNotifier::DesktopNotifier(QObject *parent)
    : DesktopNotifier(QDBusConnection::sessionBus(), parent)
{
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_gate(std::make_shared<Gate>())
{
    m_gate->m_notifier = this;
}

// Waits for a post() in progress, then empties the gate. Holders of the shared Gate may keep it
// longer; their later posts find a null notifier and do nothing.
DesktopNotifier::~DesktopNotifier()
{
    std::lock_guard lock(m_gate->m_mutex);
    m_gate->m_notifier = nullptr;
}

void DesktopNotifier::done()
{
    --m_pending;
}

void DesktopNotifier::settle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_pending.load() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

void DesktopNotifier::notify(const QString &summary, const QString &body)
{
    if (!m_bus.isConnected()) {
        emit failed(QStringLiteral("no session bus"));
        return;
    }
    if (m_readsMarkup.has_value()) {
        send(summary, body);
        return;
    }
    // Whether the service reads markup decides how the body is sent, so a player called "<b>x</b>"
    // shows as that text everywhere. Asked once, with the first notification.
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    ++m_pending;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, summary, body](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // m_readsMarkup stays empty on an error, so this notification is dropped and the next one
        // asks again.
        if (reply.isError()) {
            done();
            emit failed(reply.error().message());
            return;
        }
        m_readsMarkup = reply.value().contains(QStringLiteral("body-markup"));
        // send() raises the count for its own call before done() releases this one, so the count
        // does not touch zero in between and settle() keeps waiting.
        send(summary, body);
        done();
    });
}

void DesktopNotifier::send(const QString &summary, const QString &body)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QString text = printableLine(body);
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("yrlmoh"));
    // Id 0 replaces no earlier notification, and -1 leaves the display time to the service. The
    // casts fix the D-Bus types of the arguments.
    message << QStringLiteral("yrlmoh") << uint(0) << QStringLiteral("yrlmoh") << printableLine(summary)
            << (m_readsMarkup.value_or(true) ? text.toHtmlEscaped() : text) << QStringList() << hints << int(-1);
    ++m_pending;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        // Released before the signals, so a slot that reads pending() no longer counts this call.
        done();
        if (reply.isError())
            emit failed(reply.error().message());
        else
            emit delivered(reply.value());
    });
}

} // namespace yrl
