/*
 * Checks the rules applied to the text of single fields: filling in an emptied number, dropping
 * two characters from a text, reading a port, and making and judging rcon passwords. The functions
 * are called directly with plain texts, and apart from the generated password each case is a row
 * of input and expected answer, so the tests need no order among themselves.
 */
#include "document/fieldrules.h"

#include <QtTest>

class TestFieldRules : public QObject
{
    Q_OBJECT

private slots:
    void refill_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result");
        QTest::newRow("empty takes the default") << ""
                                                 << "12203";
        // Only a text of length zero is refilled; nothing is trimmed before the test.
        QTest::newRow("a blank is not empty") << " "
                                              << " ";
        QTest::newRow("letters stay as typed") << "25abc"
                                               << "25abc";
        QTest::newRow("zero stays") << "0"
                                    << "0";
    }

    void refill()
    {
        QFETCH(QString, text);
        QFETCH(QString, result);
        QCOMPARE(yrl::refilledNumberText(text, "12203"), result);
    }

    void queryCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        // Just the & and the ? go. The blank on each side of the & stays, which leaves two blanks
        // between the words.
        QTest::newRow("blanks around a removed character stay") << "Fast & Fun?"
                                                                << "Fast  Fun";
        QTest::newRow("only the two characters") << "??&&"
                                                 << "";
        QTest::newRow("inside words") << "Q&A?x"
                                      << "QAx";
        QTest::newRow("look-alikes stay") << QString::fromUtf8("Fun\xEF\xBC\x9F \xEF\xBC\x86") // fullwidth ? and &
                                          << QString::fromUtf8("Fun\xEF\xBC\x9F \xEF\xBC\x86");
        QTest::newRow("nothing to remove") << "Linux YRL server"
                                           << "Linux YRL server";
    }

    void queryCharacters()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(yrl::withoutQueryCharacters(text), cleaned);
    }

    void netPort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("default") << "12203" << 12203;
        QTest::newRow("lowest") << "1" << 1;
        QTest::newRow("highest") << "65535" << 65535;
        QTest::newRow("blanks around") << " 27960 " << 27960;
        // 0 is also the answer for a text that is no port, so a caller cannot tell a typed "0"
        // from a failure and has to treat both as no port.
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("past the highest") << "65536" << 0;
        QTest::newRow("letters first") << "abc99999" << 0;
        QTest::newRow("letters after") << "12203x" << 0;
        // QString::toInt() would accept this sign, so a plain conversion is not enough to get 0
        // here.
        QTest::newRow("signed") << "+12203" << 0;
        QTest::newRow("negative") << "-1" << 0;
        QTest::newRow("empty") << "" << 0;
        // The value would be 12203, a valid port, but ten digits are refused for their number
        // alone.
        QTest::newRow("too many digits") << "0000012203" << 0;
        // QChar::isDigit() is true for these two characters, so the digits have to be tested
        // against 0 to 9 themselves.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0661\u0662") << 0;
    }

    void netPort()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        QCOMPARE(yrl::netPortNumber(text), port);
    }

    void newRconPasswordIsLongLettersAndDigits()
    {
        const QString first = yrl::newRconPassword();
        QCOMPARE(first.size(), 20);
        QVERIFY(QRegularExpression("^[A-Za-z0-9]+$").match(first).hasMatch());
        // A second call must give another password, which rules out a fixed one.
        QVERIFY(yrl::newRconPassword() != first);
        // The sample is itself long and made of letters and digits, so neither the length nor the
        // characters give it away; it has to be recognised as such.
        QVERIFY(yrl::isSampleRconPassword("ChangeThisSampleRcon4Phrases"));
        QVERIFY(!yrl::isSampleRconPassword(first));
    }

    void rconPasswordLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("tooShort");
        // The limit lies between this row and the next: 6 is too short, 7 is enough.
        QTest::newRow("6 characters") << "abcdef" << true;
        QTest::newRow("7 characters") << "abcdefg" << false;
        QTest::newRow("empty") << "" << true;
        // Counting UTF-8 bytes would give 12 and let this password pass; the rule counts
        // characters.
        QTest::newRow("6 accented characters, 12 bytes") << QString(6, QChar(0xE4)) << true;
        // Four characters outside the basic plane are eight UTF-16 units, still four characters.
        QTest::newRow("4 emoji") << QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600\U0001F600") << true;
        // Blanks count like other characters and are not trimmed off first.
        QTest::newRow("7 blanks") << "       " << false;
    }

    void rconPasswordLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, tooShort);
        QCOMPARE(yrl::rconPasswordTooShort(password), tooShort);
    }
};

QTEST_GUILESS_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
