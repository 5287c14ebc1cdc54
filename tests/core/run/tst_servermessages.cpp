/*
 * Checks how the text of the server messages is tidied, how empty settings are filled in and which
 * lines are said. Tables feed normaliseServerMessages and the two refill functions;
 * checkServMessNow then works on a whole ServerSettings, and serverMessageLines turns finished
 * text into a list. The prompt and the closing line are spelled out here, so rewording them means
 * changing these tests too.
 */
#include "run/servermessages.h"
#include "document/serversettings.h"

#include <QTest>

class TestServerMessages : public QObject
{
    Q_OBJECT

private slots:
    void normalise_data();
    void normalise();
    void refill_data();
    void refill();
    void checkSettings();
    void cycleLines();
};

void TestServerMessages::normalise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty gets the prompt") << ""
                                           << "Please enter messages here or disable server messages!\n";
    QTest::newRow("empty lines dropped, last line ended") << "first\n\nlast"
                                                          << "first\nlast\n";
    // Text made up of line breaks alone comes out empty; only text that was empty to begin with
    // gets the prompt.
    QTest::newRow("line breaks only") << "\n\n\n"
                                      << "";
    QTest::newRow("blank line stays") << "  \nx\n"
                                      << "  \nx\n";
    QTest::newRow("links broken up") << "see http://a.example and ftp://b ://"
                                     << "see http:/ /a.example and ftp:/ /b :/ /\n";
    // The blank goes between the first two slashes, and the third stays attached to the second.
    QTest::newRow("triple slash") << "file:///x"
                                  << "file:/ //x\n";
    QTest::newRow("signs") << "Pay \u20ac5 or \u00a33 \u00a9\u00ae\u2122 now"
                           << "Pay EUR5 or GBP3 (C)(R)(TM) now\n";
    QTest::newRow("other characters untouched") << "caf\u00e9 \u00a5 ;\"\t%1"
                                                << "caf\u00e9 \u00a5 ;\"\t%1\n";
}

void TestServerMessages::normalise()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString once = yrl::normaliseServerMessages(text);
    QCOMPARE(once, expected);
    // Tidying a second time must change nothing. An empty result is the exception, since the next
    // pass would turn it into the prompt.
    if (!once.isEmpty())
        QCOMPARE(yrl::normaliseServerMessages(once), once);
}

void TestServerMessages::refill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("wait");

    QTest::newRow("empty") << ""
                           << "4"
                           << "8";
    // A single blank counts as a value and is kept; the defaults replace only empty text.
    QTest::newRow("blank is not empty") << " "
                                        << " "
                                        << " ";
    QTest::newRow("value kept") << "12"
                                << "12"
                                << "12";
}

void TestServerMessages::refill()
{
    QFETCH(QString, text);
    QTEST(yrl::refillServMessTime(text), "time");
    QTEST(yrl::refillServMessWait(text), "wait");
}

void TestServerMessages::checkSettings()
{
    ServerSettings s;
    s.servMessTime = QString();
    s.servMessWait = QStringLiteral("3");
    s.servMessText = QStringLiteral("\n");
    yrl::checkServMessNow(s);
    QCOMPARE(s.servMessTime, QStringLiteral("4"));
    QCOMPARE(s.servMessWait, QStringLiteral("3"));
    QCOMPARE(s.servMessText, QString());
    // The first check left the text empty, so this one puts the prompt in: two checks in a row can
    // give different results.
    yrl::checkServMessNow(s);
    QCOMPARE(s.servMessText, QStringLiteral("Please enter messages here or disable server messages!\n"));
}

void TestServerMessages::cycleLines()
{
    // The final line break adds no line of its own. The empty entry separates the messages from
    // the closing line and is there even without messages, as the next check shows.
    QCOMPARE(yrl::serverMessageLines(QStringLiteral("Welcome\nNo camping\n"), QStringLiteral("maps.yrlmoh.example")),
             (QStringList{"Welcome", "No camping", "",
                          "*** this server is run by YRL for Linux! (maps.yrlmoh.example) ***"}));
    QCOMPARE(yrl::serverMessageLines(QString(), QStringLiteral("h")),
             (QStringList{"", "*** this server is run by YRL for Linux! (h) ***"}));
}

QTEST_GUILESS_MAIN(TestServerMessages)
#include "tst_servermessages.moc"
