/*
 * Checks how the console log keeps its length near kBound, how it turns the server's raw bytes
 * into text, and how a player count is read from a line. The log tests fill a ConsoleLog through
 * reset, add to it with appendChunk or appendText, and then look at the whole text. One of them
 * passes that text on to parseStatusLog, because the parser depends on exact columns.
 */
#include "run/consolelog.h"
#include "run/statuspoll.h"

#include <QTest>

#include <cstdio>

class TestConsoleLog : public QObject
{
    Q_OBJECT

private slots:
    void bound_data();
    void bound();
    void ownLinesKeepTheServersLastWords();
    void emptyChunkKeepsFullLog();
    void latin1KeepsColumns();
    void quitPlayerCount_data();
    void quitPlayerCount();
};

void TestConsoleLog::bound_data()
{
    QTest::addColumn<qsizetype>("before");
    QTest::addColumn<bool>("ownText");
    QTest::addColumn<bool>("replaced");

    // Only the length before the append decides: at kBound the piece is still added, even though
    // the result then exceeds the bound; one character more and the old text is cut or dropped.
    QTest::newRow("chunk at the bound is appended") << yrl::ConsoleLog::kBound << false << false;
    QTest::newRow("chunk past the bound replaces") << yrl::ConsoleLog::kBound + 1 << false << true;
    QTest::newRow("own line at the bound is appended") << yrl::ConsoleLog::kBound << true << false;
    QTest::newRow("own line past the bound keeps the tail") << yrl::ConsoleLog::kBound + 1 << true << true;
    // QTest checks the type of each value against its column, so a plain 10, an int, would not fit
    // the qsizetype column.
    QTest::newRow("short log grows") << qsizetype(10) << false << false;
}

void TestConsoleLog::bound()
{
    QFETCH(qsizetype, before);
    QFETCH(bool, ownText);
    QFETCH(bool, replaced);

    // The banner line is 7 characters, so the log is exactly `before` long. At kBound + 1 an own
    // line drops the banner and keeps the kBound - 6 characters after it, which is old.mid(7)
    // below.
    const QString old = QStringLiteral("banner\n") + QString(before - 7, u'o');
    const QString piece = QStringLiteral("\nPlease wait, server is going down...\n");
    yrl::ConsoleLog log;
    log.reset(old);
    if (ownText)
        log.appendText(piece);
    else
        log.appendChunk(piece.toLatin1());
    // A chunk starts afresh; our own line keeps the whole lines that fit under the bound.
    const QString expected = !replaced ? old + piece : ownText ? old.mid(7) + piece : piece;
    QCOMPARE(log.text(), expected);
}

// The end of a run must not cost the server's last output, which often says why it ended.
void TestConsoleLog::ownLinesKeepTheServersLastWords()
{
    QString old;
    for (int i = 0; old.size() <= 3 * yrl::ConsoleLog::kBound; ++i)
        old += QStringLiteral("line %1 of the server's output\n").arg(i);
    old += QStringLiteral("Sys_Error: Z_Malloc: failed on allocation of 1048576 bytes\n");
    yrl::ConsoleLog log;
    log.reset(old);
    const QString piece = QStringLiteral("\nPlease wait, server is going down...\n");
    log.appendText(piece);
    const QString &text = log.text();
    QVERIFY(text.endsWith(QStringLiteral("Sys_Error: Z_Malloc: failed on allocation of 1048576 bytes\n") + piece));
    QVERIFY(text.size() <= yrl::ConsoleLog::kBound + piece.size());
    // Keeping whole lines may waste part of one line at the cut, and every line here is shorter
    // than 100 characters.
    QVERIFY(text.size() > yrl::ConsoleLog::kBound - 100);
    QVERIFY(text.startsWith(QStringLiteral("line "))); // whole lines only
    // What is kept must be one unbroken stretch up to the old end, with nothing left out in
    // between.
    QVERIFY(old.endsWith(text.chopped(piece.size())));
}

void TestConsoleLog::emptyChunkKeepsFullLog()
{
    // Already past the bound, where a chunk with content would replace everything; an empty one
    // must not wipe the log.
    const QString old(yrl::ConsoleLog::kBound + 100, u'x');
    yrl::ConsoleLog log;
    log.reset(old);
    log.appendChunk(QByteArray());
    QCOMPARE(log.text(), old);
}

// A name holding bytes beyond ASCII must not shift the columns the poll cuts the line at.
void TestConsoleLog::latin1KeepsColumns()
{
    QByteArray answer("map: dm/mohdm1\n"
                      "num score ping name            lastmsg address               qport rate\n"
                      "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    char line[128];
    // The name is 8 bytes and is padded by bytes with 8 blanks to fill its 16 columns, so each
    // byte must become exactly one character.
    std::snprintf(line, sizeof line, "%3d %5d %4d %-16s%7d %21s %5d %5d\n\n", 4, 12, 30, "J\xe9r\xf4me\x80\xff", 0,
                  "10.0.0.9:12203", 12203, 5000);
    answer += line;
    yrl::ConsoleLog log;
    log.reset(QStringLiteral("banner\n"));
    // Byte 100 lies inside the row of dashes, so neither chunk holds the complete answer.
    log.appendChunk(answer.left(100));
    log.appendChunk(answer.mid(100));
    QCOMPARE(log.text().size(), 7 + answer.size());

    const yrl::StatusPollResult r = yrl::parseStatusLog(log.text());
    QVERIFY(r.rebuilt);
    QCOMPARE(r.players.size(), 1);
    QCOMPARE(r.players[0][3], QString::fromLatin1("J\xe9r\xf4me\x80\xff        "));
    QCOMPARE(r.players[0][4], QStringLiteral("10.0.0.9"));
}

void TestConsoleLog::quitPlayerCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");

    QTest::newRow("nobody") << "0 player(s) and 0 bot(s)" << 0;
    QTest::newRow("waiting") << "Please wait while the game starts..." << 0;
    // The result is the player figure alone: 3, not the sum 6.
    QTest::newRow("bots count") << "3 player(s) and 3 bot(s)" << 3;
    QTest::newRow("two digits") << "12 player(s) and 0 bot(s)" << 12;
}

void TestConsoleLog::quitPlayerCount()
{
    QFETCH(QString, text);
    QTEST(yrl::quitPlayerCount(text), "count");
}

QTEST_GUILESS_MAIN(TestConsoleLog)
#include "tst_consolelog.moc"
