/*
 * Checks the Help menu: the update check, the about box and the web links. The update tests start
 * a small HTTP server on the loopback address, store its address under "updateURL" and let the
 * program fetch from it; the server counts requests while ScriptedDialogs records alerts, beeps
 * and opened addresses. Server and program share one thread, so a reply can only go out while the
 * program runs an event loop during its fetch. The menu check and the silent check go through the
 * same table of replies and differ in what may be shown.
 */
#include "aids/aboutbox.h"
#include "aids/maincontroller.h"
#include "app/maininterface.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "scripteddialogs.h"

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Answers every request on 127.0.0.1 with one canned HTTP response; with an empty response it reads
// the request and never answers.
class CannedHttpServer : public QObject
{
public:
    // The response is fixed for the life of the server. Listening starts here, so url() is valid
    // as soon as the object exists.
    explicit CannedHttpServer(const QByteArray &response)
        : m_response(response)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left. Each socket gets its own handler, which knows where to send the reply.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
        // Without a port number the system picks a free one, so parallel runs do not collide.
        m_server.listen(QHostAddress::LocalHost);
    }

    // Must be read before close(), because serverPort() is 0 once the server no longer listens.
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/versions/versioncheck.xml").arg(m_server.serverPort());
    }
    // Nothing listens on the port any more: connections are refused.
    void close() { m_server.close(); }

    // Counts complete requests, including those that get no reply.
    int requests = 0;

private:
    // A request may arrive in pieces, so this can run several times for one request. It collects
    // the bytes until the blank line that ends the HTTP headers and only then counts and replies.
    void answer(QTcpSocket *socket)
    {
        // The first access creates an empty entry. The reference stays valid because nothing else
        // is inserted while this method runs.
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        if (!pending.contains("\r\n\r\n"))
            return;
        // Emptied so that a further request on the same connection would be counted from its own
        // first byte.
        pending.clear();
        ++requests;
        // Counted but not answered, with the connection left open: the client has to give up by
        // its own timeout.
        if (m_response.isEmpty())
            return;
        socket->write(m_response);
        // Closes only after the written bytes have gone out, so the response is not cut short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_response;
    // Unfinished request text for each connection, so pieces from two connections cannot mix.
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// Builds a complete response. The length is counted from the body, so it fits whatever is passed
// in: a body of 5 bytes gives "Content-Length: 5".
QByteArray httpResponse(const QByteArray &body, const QByteArray &status = "200 OK")
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Wraps finished key and value elements in a property list. The entries go in unescaped, so
// callers must pass well-formed XML.
QByteArray dictionary(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries
           + "</dict>\n</plist>\n";
}

// The good reply in its usual form. The version is inserted as it stands, so the blank in "0.1 "
// reaches the program.
QByteArray published(const QByteArray &version)
{
    return httpResponse(dictionary("<key>yrlmohLinux</key><string>" + version + "</string>\n"));
}

// The position is the answer number used in the tests: 0 is "Yes", 1 is "No".
// silentCheckOnlyOffers() also recognises by this list which rows are offers.
const QStringList kOfferButtons{"Yes", "No"};

} // namespace

// Most tests go through start(), which discards what start-up showed. startUpChecksWhenEnabled()
// calls the interface's own start() instead, because there the start-up alerts are what is
// examined.
class TestHelpMenu : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    // Both checks get the same answers; `closedPort` replaces the server by a refused connection.
    void addUpdateColumns()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("closedPort");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
    }

    // Needs addUpdateColumns() first, as the values are streamed in that column order. The
    // expected texts are those of the menu check; the silent check uses them only for offers.
    void addUpdateRows()
    {
        const QString noAnswer = "Could not check for updates";
        const QString notResponding = "The software server is not responding.";
        const QStringList later{"I'll try later"};
        QTest::newRow("same version") << published("0.1") << false << "No updates found"
                                      << "You already have the latest version (0.1) of YRL for Linux."
                                      << QStringList{"OK"};
        // 0.09 is lower than the running 0.1 and is offered all the same: a version counts as an
        // update when it differs, not when it is higher.
        QTest::newRow("lower number") << published("0.09") << false << "Software update found"
                                      << "Would you like to download version 0.09?" << kOfferButtons;
        // The texts are compared exactly, so a single trailing blank makes a different version,
        // and it shows up in the question.
        QTest::newRow("trailing blank") << published("0.1 ") << false << "Software update found"
                                        << "Would you like to download version 0.1 ?" << kOfferButtons;
        // {"yrlmohLinux": "0.2", "yrlmohMac": "0.2", "notes": ["0.2", "fixes"]} written by Python's plistlib.
        QTest::newRow("binary dictionary") << httpResponse(QByteArray::fromHex(
            "62706c6973743030d30102030404055b79726c6d6f684c696e75785979726c6d6f684d6163556e6f74657353302e32a2"
            "0406556669786573080f1b252b2f3200000000000001010000000000000007000000000000000000000000000000"
            "38")) << false << "Software update found"
                                           << "Would you like to download version 0.2?" << kOfferButtons;
        QTest::newRow("missing key") << httpResponse(dictionary("<key>yrlmohMac</key><string>0.2</string>\n")) << false
                                     << noAnswer << notResponding << later;
        // A valid property list with the right two strings, but as an array, so there is no key to
        // look up.
        QTest::newRow("not a dictionary")
            << httpResponse("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>yrlmohLinux</string>"
                            "<string>0.2</string></array></plist>")
            << false << noAnswer << notResponding << later;
        // The body is a good dictionary; only the status says it is no answer.
        QTest::newRow("404") << httpResponse(dictionary("<key>yrlmohLinux</key><string>0.2</string>\n"),
                                             "404 Not Found")
                             << false << noAnswer << notResponding << later;
        // The padding is plain white space inside a valid dictionary, so size is the only thing
        // wrong with this reply.
        QTest::newRow("oversized answer")
            << httpResponse(dictionary("<key>yrlmohLinux</key><string>0.2</string>\n" + QByteArray(200000, ' ')))
            << false << noAnswer << notResponding << later;
        QTest::newRow("closed port") << published("0.2") << true << noAnswer << notResponding << later;
        // Ends only when the fetch timeout runs out, so it takes about 10 seconds in each of the
        // two tests that use this table.
        QTest::newRow("never answers") << QByteArray() << false << noAnswer << notResponding << later;
    }

    // Usable before start() as well, which startUpChecksWhenEnabled() relies on.
    static MainController *controller(MainInterface &iface) { return iface.outlets().mainController; }

    // Far longer than a loopback answer takes on a loaded machine. A server that never answers is
    // given up on after it, so its request must be in by then too.
    static constexpr int kFetchTimeoutMs = 10000;

    // Starts the program and forgets what its start-up showed (the game folder check has its own tests).
    static void start(MainInterface &iface, ScriptedDialogs &dialogs)
    {
        // init() stores no game folder in these tests, so start-up may raise an alert of its own,
        // which would upset the counts.
        iface.start();
        dialogs.alerts.clear();
        // Drops queued answers too, so tests must queue theirs after this call.
        dialogs.alertAnswers.clear();
        dialogs.openedUrls.clear();
        dialogs.beeps = 0;
    }

private slots:
    void initTestCase()
    {
        // Comes before the first QSettings for a reason: init() clears the store, and without this
        // it would be the user's own.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName("yrlmoh");
        QCoreApplication::setApplicationName("yrlmoh");
    }

    // No start of the program below may reach out to the real update address.
    void init()
    {
        QSettings store;
        store.clear();
        // startUpChecksWhenEnabled() overwrites this value, after pointing "updateURL" at its
        // local server.
        store.setValue("autoUpdateCheck", "0");
    }

    void menuCheckReports_data()
    {
        addUpdateColumns();
        addUpdateRows();
    }

    // Whatever the reply, a check asked for from the menu must end in exactly one alert.
    void menuCheckReports()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, closedPort);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        CannedHttpServer server(response);
        // Stored before the server may be closed, while the address still holds the real port.
        QSettings().setValue("updateURL", server.url());
        if (closedPort)
            server.close();
        ScriptedDialogs dialogs;
        MainInterface iface;
        start(iface, dialogs);
        controller(iface)->updateFetchTimeoutMs = kFetchTimeoutMs;
        dialogs.alertAnswers.enqueue(1); // "No" where an offer comes

        // The results are read right after this, so the whole check, waiting included, must be
        // over when trigger() returns.
        iface.outlets().mainWindow->ui.checkUpdateMenuItem->trigger();

        // One request even for a 404 or a missing reply, so a failed check is not repeated.
        QCOMPARE(server.requests, closedPort ? 0 : 1);
        QCOMPARE(dialogs.alerts.size(), 1);
        QCOMPARE(dialogs.alerts[0].title, title);
        QCOMPARE(dialogs.alerts[0].message, message);
        QCOMPARE(dialogs.alerts[0].buttons, buttons);
        // The beep belongs to the failed check alone; an offer and "No updates found" are silent.
        QCOMPARE(dialogs.beeps, title == "Could not check for updates" ? 1 : 0);
        QVERIFY(dialogs.openedUrls.isEmpty());
    }

    void silentCheckOnlyOffers_data()
    {
        addUpdateColumns();
        addUpdateRows();
    }

    // Uses the same replies as menuCheckReports(), but only the offers may reach the screen.
    void silentCheckOnlyOffers()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, closedPort);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        CannedHttpServer server(response);
        QSettings().setValue("updateURL", server.url());
        if (closedPort)
            server.close();
        ScriptedDialogs dialogs;
        MainInterface iface;
        start(iface, dialogs);
        controller(iface)->updateFetchTimeoutMs = kFetchTimeoutMs;
        dialogs.alertAnswers.enqueue(1);

        controller(iface)->checkForUpdate();

        QCOMPARE(dialogs.beeps, 0);
        if (buttons == kOfferButtons) {
            QCOMPARE(dialogs.alerts.size(), 1);
            QCOMPARE(dialogs.alerts[0].title, title);
            QCOMPARE(dialogs.alerts[0].message, message);
            QCOMPARE(dialogs.alerts[0].buttons, buttons);
        } else {
            // An unchanged version and a failed check both pass without a word here, so the
            // expected texts of those rows are not used.
            QVERIFY(dialogs.alerts.isEmpty());
        }
    }

    void startUpChecksWhenEnabled_data()
    {
        QTest::addColumn<QString>("preference");
        // Serves as the expected number of requests and also of offers, since the reply 0.2 always
        // differs from the running version.
        QTest::addColumn<int>("requests");
        QTest::newRow("on") << "1" << 1;
        QTest::newRow("off") << "0" << 0;
    }

    void startUpChecksWhenEnabled()
    {
        QFETCH(QString, preference);
        QFETCH(int, requests);
        CannedHttpServer server(published("0.2"));
        QSettings().setValue("updateURL", server.url());
        QSettings().setValue("autoUpdateCheck", preference);
        ScriptedDialogs dialogs;
        MainInterface iface;
        // Set before start(), because the check under test happens inside that call.
        controller(iface)->updateFetchTimeoutMs = kFetchTimeoutMs;
        iface.start();
        QCOMPARE(server.requests, requests);
        // Counted by title, since start-up may also show an alert about the game folder and the
        // plain number of alerts would then be too high.
        const auto offers = std::count_if(dialogs.alerts.cbegin(), dialogs.alerts.cend(),
                                          [](const auto &alert) { return alert.title == "Software update found"; });
        QCOMPARE(int(offers), requests);
    }

    // "Yes" sends the administrator to the product's web page, never to anything the answer named;
    // "No" changes nothing and the next check asks again.
    void offerAnswers_data()
    {
        // An invalid QVariant means that the key is not stored at all, which leaves the built-in
        // address in force.
        QTest::addColumn<QVariant>("productUrl");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<QUrl>>("opened");
        const QUrl builtIn(QString::fromLatin1(Preferences::kDefaultProductUrl));
        const QUrl own("https://help.example.net/yrl/");
        QTest::newRow("yes") << QVariant() << QList<int>{0} << QList<QUrl>{builtIn};
        QTest::newRow("yes, product address set") << QVariant(own.toString()) << QList<int>{0} << QList<QUrl>{own};
        // Two checks with two offers, but only the second is accepted, so the page opens once.
        QTest::newRow("no, then yes") << QVariant() << QList<int>{1, 0} << QList<QUrl>{builtIn};
        QTest::newRow("no twice") << QVariant() << QList<int>{1, 1} << QList<QUrl>{};
    }

    void offerAnswers()
    {
        QFETCH(QVariant, productUrl);
        QFETCH(QList<int>, answers);
        QFETCH(QList<QUrl>, opened);
        // The version text is itself an address. It differs from 0.1 and is therefore offered, yet
        // "Yes" must still open the product page.
        CannedHttpServer server(published("http://evil.example/run.sh"));
        QSettings().setValue("updateURL", server.url());
        if (productUrl.isValid())
            QSettings().setValue("productURL", productUrl);
        ScriptedDialogs dialogs;
        MainInterface iface;
        start(iface, dialogs);
        for (int answer : answers) {
            // One answer for each check. The second offer appears only if the first "No" was not
            // remembered.
            dialogs.alertAnswers.enqueue(answer);
            iface.outlets().mainWindow->ui.checkUpdateMenuItem->trigger();
        }
        QCOMPARE(dialogs.alerts.size(), answers.size());
        for (const auto &alert : dialogs.alerts)
            QCOMPARE(alert.title, QString("Software update found"));
        // Compares the whole list, so an extra or repeated opening fails as well.
        QCOMPARE(dialogs.openedUrls, opened);
    }

    void aboutBoxShowsVersion()
    {
        QSettings().setValue("productURL", "https://moh.example.net/yrl/");
        ScriptedDialogs dialogs;
        MainInterface iface;
        start(iface, dialogs);
        iface.outlets().mainWindow->ui.aboutMenuItem->trigger();
        // Read after the menu item was triggered and checked for null before use.
        AboutBox *box = controller(iface)->aboutBox;
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // The box must not block the main window while it is open.
        QVERIFY(!box->isModal());
        QCOMPARE(box->ui.appTitle->text(), QString("Garvelon\n(Vozar)"));
        const QStringList version = box->ui.versionString->text().split(u'\n');
        // Exactly two lines: the version, then one that contains the host of the stored product
        // address.
        QCOMPARE(version.size(), 2);
        QCOMPARE(version[0], QString("version 0.1"));
        QVERIFY2(version[1].contains("moh.example.net"), qPrintable(version[1]));
        QVERIFY(box->ui.disclaimString->text().contains("vozar_lnxded"));

        // Shown again, it is the same box with its texts set anew.
        box->close();
        // The box must outlive close() for this to work. The marker text then shows whether
        // opening it again really writes the texts anew.
        box->ui.versionString->setText("stale");
        iface.outlets().mainWindow->ui.aboutMenuItem->trigger();
        // The same pointer means that the box is kept and reused, not built a second time.
        QCOMPARE(controller(iface)->aboutBox, box);
        QVERIFY(box->isVisible());
        QVERIFY(box->ui.versionString->text().startsWith("version 0.1\n"));
    }

    // The donate item takes its own address if one is set, then the product address, then the
    // built-in one. The help item starts at the product address.
    void webLinks_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QVariant>("productUrl");
        QTest::addColumn<QVariant>("donateUrl");
        QTest::addColumn<QUrl>("opened");
        const QUrl builtIn(QString::fromLatin1(Preferences::kDefaultProductUrl));
        QTest::newRow("help") << "helpMenuItem" << QVariant() << QVariant() << builtIn;
        // The donate address is set as well, to show that the help item ignores it.
        QTest::newRow("help, product address set")
            << "helpMenuItem" << QVariant("https://moh.example.net/") << QVariant("https://pay.example.net/")
            << QUrl("https://moh.example.net/");
        QTest::newRow("donate") << "donateMenuItem" << QVariant() << QVariant() << builtIn;
        QTest::newRow("donate follows the product address") << "donateMenuItem" << QVariant("https://moh.example.net/")
                                                            << QVariant() << QUrl("https://moh.example.net/");
        QTest::newRow("donate, own address set")
            << "donateMenuItem" << QVariant("https://moh.example.net/") << QVariant("https://pay.example.net/")
            << QUrl("https://pay.example.net/");
    }

    void webLinks()
    {
        QFETCH(QString, item);
        QFETCH(QVariant, productUrl);
        QFETCH(QVariant, donateUrl);
        QFETCH(QUrl, opened);
        if (productUrl.isValid())
            QSettings().setValue("productURL", productUrl);
        if (donateUrl.isValid())
            QSettings().setValue("donateURL", donateUrl);
        ScriptedDialogs dialogs;
        MainInterface iface;
        start(iface, dialogs);
        // Looked up by object name so that one test serves both items; null if no action has that
        // name.
        auto *action = iface.outlets().mainWindow->findChild<QAction *>(item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(dialogs.openedUrls, QList<QUrl>{opened});
        QVERIFY(dialogs.alerts.isEmpty());
    }
};

// Provides main() and the application object, which has to exist before the interface creates its
// windows.
QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
