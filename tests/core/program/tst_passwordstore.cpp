// Runs inside tests/common/with-keyring.sh (see tests/CMakeLists.txt): a session bus of its own with a
// throwaway GNOME Keyring on it. The cases without a secret store run this program again as a child,
// because QtKeychain and libsecret settle on their bus and backend once per process.
#include "program/passwordstore.h"
#include "throwawaykeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace yrl;

namespace {

// Generous: a keyring daemon on a loaded machine; nothing waits this long unless something is wrong.
constexpr int kAnswerWaitMs = 60000;
// Set in the child: the server it works on.
constexpr char kProbeVariable[] = "YRL_PASSWORDSTORE_PROBE";

// Calls the store and waits for each answer, keeping count of how often every call was answered and
// whether one was answered inside the call.
class Requests
{
public:
    explicit Requests(PasswordStore &store)
        : m_store(store)
    {
    }

    PasswordLookup read(const QString &server)
    {
        auto answer = std::make_shared<std::optional<PasswordLookup>>();
        auto count = countNext();
        m_store.read(server, [answer, count](const PasswordLookup &lookup) {
            ++*count;
            *answer = lookup;
        });
        return waitFor(answer, count).value_or(PasswordLookup{PasswordLookup::Failed, {}, noAnswer()});
    }

    QString write(const QString &server, const QString &password)
    {
        auto answer = std::make_shared<std::optional<QString>>();
        auto count = countNext();
        m_store.write(server, password, [answer, count](const QString &problem) {
            ++*count;
            *answer = problem;
        });
        return waitFor(answer, count).value_or(noAnswer());
    }

    QString remove(const QString &server)
    {
        auto answer = std::make_shared<std::optional<QString>>();
        auto count = countNext();
        m_store.remove(server, [answer, count](const QString &problem) {
            ++*count;
            *answer = problem;
        });
        return waitFor(answer, count).value_or(noAnswer());
    }

    // Once for every call, none inside the call. A second answer already queued shows here.
    bool eachAnsweredOnce()
    {
        QCoreApplication::processEvents();
        for (const auto &count : m_counts) {
            if (*count != 1)
                return false;
        }
        return !m_answeredInside;
    }

private:
    static QString noAnswer() { return QStringLiteral("no answer in time"); }

    std::shared_ptr<int> countNext()
    {
        m_counts.push_back(std::make_shared<int>(0));
        return m_counts.back();
    }

    template <typename T>
    std::optional<T> waitFor(const std::shared_ptr<std::optional<T>> &answer, const std::shared_ptr<int> &count)
    {
        if (*count > 0)
            m_answeredInside = true;
        if (!QTest::qWaitFor([&] { return answer->has_value(); }, kAnswerWaitMs))
            return std::nullopt;
        return *answer;
    }

    PasswordStore &m_store;
    QList<std::shared_ptr<int>> m_counts;
    bool m_answeredInside = false;
};

QString outcomeName(PasswordLookup::Outcome outcome)
{
    switch (outcome) {
    case PasswordLookup::Found:
        return QStringLiteral("Found");
    case PasswordLookup::NotStored:
        return QStringLiteral("NotStored");
    case PasswordLookup::NoSecretStore:
        return QStringLiteral("NoSecretStore");
    case PasswordLookup::Failed:
        break;
    }
    return QStringLiteral("Failed");
}

// The outcome and problem, never the password: what a failed comparison may print.
QString described(const PasswordLookup &lookup)
{
    return outcomeName(lookup.outcome) + QStringLiteral(" \"") + lookup.problem + QStringLiteral("\"");
}

// The child: writes, reads and removes the password given on standard input for the server named in
// kProbeVariable, and prints each answer without the password (which it never prints).
int probe()
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 2;
    const QString password = QString::fromUtf8(input.readAll());
    const QString server = qEnvironmentVariable(kProbeVariable);
    PasswordStore store;
    QEventLoop loop;
    QString written, removed;
    PasswordLookup lookup;
    store.write(server, password, [&](const QString &problem) {
        written = problem;
        loop.quit();
    });
    loop.exec();
    store.read(server, [&](const PasswordLookup &answer) {
        lookup = answer;
        loop.quit();
    });
    loop.exec();
    store.remove(server, [&](const QString &problem) {
        removed = problem;
        loop.quit();
    });
    loop.exec();
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return 2;
    output.write(
        QStringLiteral("%1\n%2\n%3\n%4\n").arg(written, outcomeName(lookup.outcome), lookup.problem, removed).toUtf8());
    return 0;
}

} // namespace

class TestPasswordStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void passwordsRoundTrip_data();
    void passwordsRoundTrip();
    void serversAreKeptApart();
    void answersAfterTheStoreIsGoneAreDropped();
    void withoutSecretStoreSaysWhy_data();
    void withoutSecretStoreSaysWhy();
    // Last: the store stays locked, as nothing unlocks it again without a prompt.
    void lockedStoreFails();
};

void TestPasswordStore::initTestCase()
{
    if (!onThrowawayKeyring())
        QFAIL("run this test inside tests/common/with-keyring.sh (ctest does): it never touches a real keyring");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QVERIFY(bus.isConnected());
    QVERIFY2(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")),
             "the throwaway keyring offers no Secret Service on the bus");
}

void TestPasswordStore::passwordsRoundTrip_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << QStringLiteral("10.0.0.5:12203") << QStringLiteral("rcon-Pass1");
    QTest::newRow("quotes, spaces, shell and format characters")
        << QStringLiteral("quotes.test:12203") << QStringLiteral("  say \"hi\" 'there'\t$(x) %1 \\n ;  ");
    QTest::newRow("unicode") << QStringLiteral("unicode.test:12203") << QStringLiteral("pässwörd ✓ 密码 \U0001F3AE Ω");
    QTest::newRow("long") << QStringLiteral("long.test:12203") << QStringLiteral("0123456789abcdef").repeated(256);
}

void TestPasswordStore::passwordsRoundTrip()
{
    QFETCH(QString, server);
    QFETCH(QString, password);
    PasswordStore store;
    Requests requests(store);
    const QString changed = QStringLiteral("changed ") + password;

    QCOMPARE(requests.write(server, password), QString());
    PasswordLookup lookup = requests.read(server);
    QVERIFY2(lookup.outcome == PasswordLookup::Found, qPrintable(described(lookup)));
    QVERIFY2(lookup.password == password, "a different password came back");
    QVERIFY(lookup.problem.isEmpty());

    QCOMPARE(requests.write(server, changed), QString());
    lookup = requests.read(server);
    QVERIFY2(lookup.outcome == PasswordLookup::Found, qPrintable(described(lookup)));
    QVERIFY2(lookup.password == changed, "the password was not overwritten");

    QCOMPARE(requests.remove(server), QString());
    lookup = requests.read(server);
    QVERIFY2(lookup.outcome == PasswordLookup::NotStored, qPrintable(described(lookup)));
    QVERIFY(lookup.password.isEmpty());
    QVERIFY(lookup.problem.isEmpty());
    // Removing one that is not stored is no problem.
    QCOMPARE(requests.remove(server), QString());
    QVERIFY(requests.eachAnsweredOnce());
}

void TestPasswordStore::serversAreKeptApart()
{
    PasswordStore store;
    Requests requests(store);
    // Same host on neighbouring ports, a port that is a prefix of another, another host.
    const QList<std::pair<QString, QString>> kept = {
        {QStringLiteral("10.0.0.7:12203"), QStringLiteral("first")},
        {QStringLiteral("10.0.0.7:12204"), QStringLiteral("second")},
        {QStringLiteral("10.0.0.7:1220"), QStringLiteral("third")},
        {QStringLiteral("mohaa.example.org:12203"), QStringLiteral("fourth")},
    };
    for (const auto &[server, password] : kept)
        QCOMPARE(requests.write(server, password), QString());
    for (const auto &[server, password] : kept) {
        const PasswordLookup lookup = requests.read(server);
        QVERIFY2(lookup.outcome == PasswordLookup::Found, qPrintable(described(lookup)));
        QVERIFY2(lookup.password == password, qPrintable(server + QStringLiteral(" got another server's password")));
    }

    // One removed, and one written empty, which removes it: the others stay.
    QCOMPARE(requests.remove(kept.at(0).first), QString());
    QCOMPARE(requests.write(kept.at(1).first, QString()), QString());
    for (int i = 0; i < kept.size(); ++i) {
        const PasswordLookup lookup = requests.read(kept.at(i).first);
        if (i < 2) {
            QVERIFY2(lookup.outcome == PasswordLookup::NotStored, qPrintable(described(lookup)));
        } else {
            QVERIFY2(lookup.outcome == PasswordLookup::Found, qPrintable(described(lookup)));
            QVERIFY(lookup.password == kept.at(i).second);
        }
    }
    for (const auto &[server, password] : kept)
        QCOMPARE(requests.remove(server), QString());
    QVERIFY(requests.eachAnsweredOnce());
}

void TestPasswordStore::answersAfterTheStoreIsGoneAreDropped()
{
    const QString server = QStringLiteral("gone.test:12203");
    auto answered = std::make_shared<bool>(false);
    auto gone = std::make_unique<PasswordStore>();
    gone->write(server, QStringLiteral("written by a store that left"),
                [answered](const QString &) { *answered = true; });
    gone.reset();

    // The keychain runs one call at a time: once a later call is answered, the earlier one has finished,
    // and it did its work all the same.
    PasswordStore store;
    Requests requests(store);
    const PasswordLookup lookup = requests.read(server);
    QVERIFY2(lookup.outcome == PasswordLookup::Found, qPrintable(described(lookup)));
    QVERIFY(lookup.password == QStringLiteral("written by a store that left"));
    QVERIFY(!*answered);
    QCOMPARE(requests.remove(server), QString());
    QVERIFY(!*answered);
    QVERIFY(requests.eachAnsweredOnce());
}

void TestPasswordStore::withoutSecretStoreSaysWhy_data()
{
    QTest::addColumn<bool>("withBus");
    QTest::addColumn<QString>("why");
    // As under a service manager, or over ssh without a desktop.
    QTest::newRow("no session bus") << false << QStringLiteral("there is no session bus");
    // A desktop without a keyring: a bus of its own with nothing that could be started on it.
    QTest::newRow("a session bus without a Secret Service") << true << QStringLiteral("Secret Service");
}

void TestPasswordStore::withoutSecretStoreSaysWhy()
{
    QFETCH(bool, withBus);
    QFETCH(QString, why);
    const QByteArray password = "never-shown \"rcon\" pässwörd";
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kProbeVariable), QStringLiteral("nowhere.test:12203"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess child;
    if (withBus) {
        const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        QVERIFY(!runSession.isEmpty());
        QFile config(folder.filePath(QStringLiteral("session.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // A session bus like the desktop's, but with no service folders: nothing can be started on it.
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                                    "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                    "</busconfig>\n")
                         .arg(folder.path())
                         .toUtf8());
        config.close();
        child.setProgram(runSession);
        child.setArguments({QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--"),
                            QCoreApplication::applicationFilePath()});
    } else {
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus")));
        child.setProgram(QCoreApplication::applicationFilePath());
    }
    child.setProcessEnvironment(environment);
    child.start();
    QVERIFY(child.waitForStarted());
    child.write(password);
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(kAnswerWaitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QByteArray output = child.readAllStandardOutput();
    QVERIFY2(!output.contains(password) && !child.readAllStandardError().contains(password), "the password was shown");
    const QStringList answers = QString::fromUtf8(output).split(QLatin1Char('\n'));
    QCOMPARE(answers.size(), 5);
    const QString &written = answers.at(0);
    const QString &outcome = answers.at(1);
    const QString &readProblem = answers.at(2);
    const QString &removed = answers.at(3);
    QCOMPARE(outcome, QStringLiteral("NoSecretStore"));
    for (const QString &problem : {written, readProblem, removed}) {
        QVERIFY2(problem.startsWith(QStringLiteral("No secret store is running on this desktop")), qPrintable(problem));
        QVERIFY2(problem.contains(why), qPrintable(problem));
        QVERIFY2(problem.endsWith(QStringLiteral("the password is asked for each time.")), qPrintable(problem));
    }
}

void TestPasswordStore::lockedStoreFails()
{
    const QString server = QStringLiteral("locked.test:12203");
    const QString password = QStringLiteral("kept before the lock");
    PasswordStore store;
    Requests requests(store);
    QCOMPARE(requests.write(server, password), QString());

    // As when the screen locks or the administrator locks the keyring: unlocking then needs a prompt, which
    // cannot be shown here (no display), as if it were dismissed.
    QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                           QStringLiteral("org.freedesktop.Secret.Service"));
    const QDBusReply<QDBusObjectPath> collection = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    QVERIFY2(collection.isValid(), qPrintable(collection.error().message()));
    const QDBusMessage locked =
        service.call(QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
    QVERIFY2(locked.type() == QDBusMessage::ReplyMessage, qPrintable(locked.errorMessage()));

    // Kept but out of reach is not "not stored": the administrator learns why they are asked.
    const PasswordLookup lookup = requests.read(server);
    QVERIFY2(lookup.outcome == PasswordLookup::Failed, qPrintable(described(lookup)));
    QVERIFY(lookup.password.isEmpty());
    QVERIFY2(lookup.problem.contains(QStringLiteral("locked")), qPrintable(lookup.problem));
    QVERIFY(lookup.problem.contains(server));

    for (const QString &problem : {requests.write(server, QStringLiteral("another")), requests.remove(server)}) {
        QVERIFY2(problem.contains(QStringLiteral("locked")), qPrintable(problem));
        QVERIFY(problem.contains(server));
        QVERIFY(!problem.contains(password));
    }
    // Nothing kept under another name is no failure, locked or not.
    const PasswordLookup never = requests.read(QStringLiteral("never.test:12203"));
    QVERIFY2(never.outcome == PasswordLookup::NotStored, qPrintable(described(never)));
    QVERIFY(requests.eachAnsweredOnce());
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Only as the child of a test on a throwaway keyring.
    if (qEnvironmentVariableIsSet(kProbeVariable) && qEnvironmentVariableIsSet("YRL_THROWAWAY_KEYRING_BUS"))
        return probe();
    TestPasswordStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_passwordstore.moc"
