#include "program/passwordstore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLibrary>
#include <QMap>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

namespace yrl {

namespace {

const QString kServiceName = QStringLiteral("yrlmoh");
const QString kSecretService = QStringLiteral("org.freedesktop.secrets");
// The only KWallet QtKeychain 0.13 talks to on its own; newer ones offer the Secret Service instead.
const QString kWallet = QStringLiteral("org.kde.kwalletd5");

using Attributes = QMap<QString, QString>;

// QtKeychain loads libsecret at run time and no package depends on it; without it every call fails
// with "Unknown error", even with a keyring running.
bool libsecretPresent()
{
    QLibrary libsecret(QStringLiteral("secret-1"), 0);
    return libsecret.load();
}

} // namespace

PasswordStore::PasswordStore(QObject *parent)
    : QObject(parent)
{
    qDBusRegisterMetaType<Attributes>();
}

void PasswordStore::read(const QString &server, std::function<void(const PasswordLookup &)> done)
{
    start(new QKeychain::ReadPasswordJob(kServiceName), Step::Read, server, std::move(done));
}

void PasswordStore::write(const QString &server, const QString &password,
                          std::function<void(const QString &problem)> done)
{
    Answer answer = [done = std::move(done)](const PasswordLookup &result) { done(result.problem); };
    if (password.isEmpty()) {
        start(new QKeychain::DeletePasswordJob(kServiceName), Step::Remove, server, std::move(answer));
        return;
    }
    auto *job = new QKeychain::WritePasswordJob(kServiceName);
    job->setTextData(password);
    start(job, Step::Write, server, std::move(answer));
}

void PasswordStore::remove(const QString &server, std::function<void(const QString &problem)> done)
{
    start(new QKeychain::DeletePasswordJob(kServiceName), Step::Remove, server,
          [done = std::move(done)](const PasswordLookup &result) { done(result.problem); });
}

void PasswordStore::start(QKeychain::Job *job, Step step, const QString &server, Answer answer)
{
    job->setKey(server);
    // Without a secret store nothing is kept: never QtKeychain's plain settings file instead.
    job->setInsecureFallback(false);
    // Not our child: libsecret still calls into a job deleted under it, so each job runs to its end and
    // deletes itself; a store that is gone merely misses the answer.
    job->setAutoDelete(true);
    connect(
        job, &QKeychain::Job::finished, this,
        [this, step, server, answer = std::move(answer)](QKeychain::Job *finishedJob) {
            finished(finishedJob, step, server, answer);
        },
        Qt::SingleShotConnection);
    job->start();
}

void PasswordStore::finished(QKeychain::Job *job, Step step, const QString &server, Answer answer)
{
    switch (job->error()) {
    case QKeychain::NoError:
        if (step == Step::Read) {
            deliver(answer, {PasswordLookup::Found, static_cast<QKeychain::ReadPasswordJob *>(job)->textData(), {}});
        } else if (step == Step::Write) {
            deliver(answer, {PasswordLookup::Found, {}, {}});
        } else {
            // libsecret reports a locked item as removed and leaves it where it is.
            findLeftover(server, [this, server, answer](Leftover left) {
                if (left == Leftover::None)
                    deliver(answer, {PasswordLookup::NotStored, {}, {}});
                else if (left == Leftover::Locked)
                    deliver(answer, {PasswordLookup::Failed, {}, lockedProblem(Step::Remove, server)});
                else
                    deliver(answer,
                            {PasswordLookup::Failed, {}, failedProblem(Step::Remove, server, tr("it is still there"))});
            });
        }
        return;
    case QKeychain::EntryNotFound:
        if (step == Step::Remove) {
            deliver(answer, {PasswordLookup::NotStored, {}, {}});
            return;
        }
        // libsecret also says "not found" when the store is locked and its unlock prompt was dismissed.
        findLeftover(server, [this, server, answer](Leftover left) {
            if (left == Leftover::Locked)
                deliver(answer, {PasswordLookup::Failed, {}, lockedProblem(Step::Read, server)});
            else
                deliver(answer, {PasswordLookup::NotStored, {}, {}});
        });
        return;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        deliver(answer, {PasswordLookup::Failed, {}, lockedProblem(step, server)});
        return;
    default:
        explainFailure(step, server, job->errorString(), answer);
        return;
    }
}

// Asks the Secret Service itself what it holds for the server, without starting one that is not running.
// Anything but a clear answer counts as nothing left.
void PasswordStore::findLeftover(const QString &server, std::function<void(Leftover)> found)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        found(Leftover::None);
        return;
    }
    QDBusMessage search =
        QDBusMessage::createMethodCall(kSecretService, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    // The attributes QtKeychain files a password under.
    search << QVariant::fromValue(
        Attributes{{QStringLiteral("user"), server}, {QStringLiteral("server"), kServiceName}});
    search.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [found = std::move(found)](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>, QList<QDBusObjectPath>> reply = *w;
        if (reply.isError())
            found(Leftover::None);
        else if (!reply.argumentAt<1>().isEmpty())
            found(Leftover::Locked);
        else if (!reply.argumentAt<0>().isEmpty())
            found(Leftover::Kept);
        else
            found(Leftover::None);
    });
}

// QtKeychain reports a missing bus, a missing service and a missing libsecret alike as some error with a
// technical text; the administrator is told which it is.
void PasswordStore::explainFailure(Step step, const QString &server, const QString &detail, Answer answer)
{
    const QString noStore = tr("No secret store is running on this desktop (%1): the password is asked for each time.");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        deliver(answer, {PasswordLookup::NoSecretStore, {}, noStore.arg(tr("there is no session bus"))});
        return;
    }
    const QDBusMessage listNames =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(listNames), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, step, server, detail, noStore, answer](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> reply = *w;
                if (reply.isError()) {
                    deliver(answer, {PasswordLookup::Failed, {}, failedProblem(step, server, detail)});
                    return;
                }
                const QStringList names = reply.value();
                const bool wallet = names.contains(kWallet);
                if (!wallet && !libsecretPresent()) {
                    deliver(answer, {PasswordLookup::NoSecretStore,
                                     {},
                                     tr("The desktop's secret store cannot be reached, because libsecret is missing "
                                        "(install the Debian package libsecret-1-0): the password is asked for "
                                        "each time.")});
                } else if (!wallet && !names.contains(kSecretService)) {
                    deliver(answer, {PasswordLookup::NoSecretStore,
                                     {},
                                     noStore.arg(tr("nothing such as GNOME Keyring or KWallet offers the Secret "
                                                    "Service on the session bus"))});
                } else {
                    deliver(answer, {PasswordLookup::Failed, {}, failedProblem(step, server, detail)});
                }
            });
}

// Every answer takes this queued hop: never inside the call, always on this object's thread, and never
// once the store is gone.
void PasswordStore::deliver(Answer answer, const PasswordLookup &lookup)
{
    QMetaObject::invokeMethod(
        this, [answer = std::move(answer), lookup] { answer(lookup); }, Qt::QueuedConnection);
}

QString PasswordStore::lockedProblem(Step step, const QString &server)
{
    const QString why = tr("The secret store is locked or refused access (its prompt was dismissed or could not be "
                           "shown), so %1.");
    switch (step) {
    case Step::Read:
        return why.arg(tr("the saved remote-console password of %1 could not be read").arg(server));
    case Step::Write:
        return why.arg(tr("the remote-console password of %1 was not saved").arg(server));
    case Step::Remove:
        break;
    }
    return why.arg(tr("the saved remote-console password of %1 was not removed").arg(server));
}

QString PasswordStore::failedProblem(Step step, const QString &server, const QString &detail)
{
    QString reason = detail.trimmed();
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = tr("it gave no reason");
    switch (step) {
    case Step::Read:
        return tr("The secret store could not read the remote-console password of %1: %2.").arg(server, reason);
    case Step::Write:
        return tr("The secret store could not save the remote-console password of %1: %2.").arg(server, reason);
    case Step::Remove:
        break;
    }
    return tr("The secret store could not remove the remote-console password of %1: %2.").arg(server, reason);
}

} // namespace yrl
