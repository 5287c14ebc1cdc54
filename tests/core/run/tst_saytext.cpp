/*
 * Checks how typed text becomes a line for the game console. Each _data slot fills a table, and Qt
 * Test runs the slot of the same name once per row, comparing the result with the last column.
 * neutraliseSayText is checked alone, then adminInputLine, which is expected to make the same
 * replacements in chat but none after a leading slash.
 */
#include "run/saytext.h"

#include <QTest>

class TestSayText : public QObject
{
    Q_OBJECT

private slots:
    void neutralise_data();
    void neutralise();
    void adminInput_data();
    void adminInput();
};

void TestSayText::neutralise_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text stays") << "Hello  all, 100% \u00e9t\u00e9!"
                                      << "Hello  all, 100% \u00e9t\u00e9!";
    QTest::newRow("semicolons") << "x;quit;;"
                                << "x,quit,,";
    QTest::newRow("quotes") << "say \"a;b\""
                            << "say 'a,b'";
    // Breaks and tabs vanish instead of becoming blanks, so the words on either side join.
    QTest::newRow("line breaks and tabs") << "a\r\nquit\tb\n"
                                          << "aquitb";
    // The NUL goes in as a QChar, since inside a plain literal it would end the text.
    QTest::newRow("other controls") << QString("a") + QChar(0) + QChar(0x1b) + QChar(0x7f) + QChar(0x85) + "b"
                                    << "ab";
    QTest::newRow("empty") << ""
                           << "";
}

void TestSayText::neutralise()
{
    QFETCH(QString, text);
    QTEST(yrl::neutraliseSayText(text), "expected");
}

void TestSayText::adminInput_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");

    QTest::newRow("raw command") << "/status"
                                 << "status";
    QTest::newRow("raw command is the admin's own") << "/say a;b"
                                                    << "say a;b";
    QTest::newRow("chat") << "hello all"
                          << "say hello all";
    QTest::newRow("empty chat") << ""
                                << "say ";
    QTest::newRow("slash alone") << "/"
                                 << "";
    QTest::newRow("chat cannot run a command") << "gg;quit\nkill \"x\""
                                               << "say gg,quitkill 'x'";
    // Only a slash in first place marks a command. The leading blank is kept, hence two blanks
    // after say.
    QTest::newRow("slash later is chat") << " /quit"
                                         << "say  /quit";
}

void TestSayText::adminInput()
{
    QFETCH(QString, typed);
    QTEST(yrl::adminInputLine(typed), "line");
}

QTEST_GUILESS_MAIN(TestSayText)
#include "tst_saytext.moc"
