/*
 * Checks how console text from a server becomes a StatusPollResult, in two ways. A table pairs
 * hand-written logs with the flags, map, sorted players and count text expected of them; then one
 * longer log is cut at every length, and the parser's result is held against a plain line-by-line
 * reading of the same prefix. The helpers at the top build console lines with fixed columns, and
 * both checks compare players as rendered text, so order and padding count too. A separate table
 * covers turning the bytes of a name into readable text while the entry keeps them as they came.
 */
#include "run/statuspoll.h"

#include <QTest>

using yrl::PlayerEntry;
using yrl::StatusPollResult;

namespace {

// The widths matter to the expected results: number at column 0, score at 4, ping at 10, name at
// 15, and the address right-aligned so that it ends at column 59. A name of up to 16 characters
// and an address of up to 21 give exactly 72 characters; a longer name pushes everything after it
// to the right.
QString playerLine(int num, int score, int ping, const char *name, const char *address)
{
    return QString::asprintf("%3d %5d %4d %-16s%7d %21s %5d %5d", num, score, ping, name, 0, address, 12203, 5000);
}

QString block(const char *map, const QStringList &players)
{
    QString text = QStringLiteral("map: ") + QLatin1String(map) + u'\n';
    text += QStringLiteral("num score ping name            lastmsg address               qport rate\n");
    text += QStringLiteral("--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    for (const QString &p : players)
        text += p + u'\n';
    // The player lines already end in a line break, so this second one makes the empty line that
    // closes the block.
    return text + u'\n';
}

// Renders an entry so a table can name it in one text; fields keep their blanks.
QString render(const PlayerEntry &e)
{
    // The slots hold number, ping, score, name and address, while the console prints the score
    // before the ping.
    return e[0] + u'|' + e[1] + u'|' + e[2] + u'|' + e[3] + u'|' + e[4];
}

// Keeps the list order, so comparing two results also checks the sorting.
QStringList rendered(const QList<PlayerEntry> &players)
{
    QStringList out;
    for (const PlayerEntry &e : players)
        out << render(e);
    return out;
}

// The poll written the plain way, line list and all, to hold the in-place walk to the same answer.
StatusPollResult referencePoll(const QString &log)
{
    StatusPollResult r;
    // Empty parts are kept, so a text ending in a line break yields a last empty line. That alone
    // can close a block below.
    const QStringList lines = log.split(u'\n');
    qsizetype start = -1;
    // Walking back from the end finds the newest block first and stops there, so a "not running"
    // line counts only when it comes after that block, or when there is no block at all.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].startsWith(QStringLiteral("map: "))) {
            start = i;
            break;
        }
        if (lines[i] == QStringLiteral("Server is not running."))
            r.sawNotRunning = true;
    }
    if (start < 0)
        return r;
    r.foundStart = true;
    qsizetype finish = -1;
    // A block reaches to its first empty line. Until that has come, the result says foundStart but
    // not rebuilt, and an older complete block is not used instead.
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            finish = i;
            break;
        }
        // Titles and dashes need only more than 30 characters, but a player line needs 56, because
        // the name length is the line length minus 56. With 55, mid() would get -1 and return the
        // whole rest of the line.
        if (lines[i].size() <= 30 || (i > start + 2 && lines[i].size() < 56))
            return r;
    }
    if (finish < 0)
        return r;
    r.rebuilt = true;
    // Only the part between the first two separators is kept, so "map: dm/a: b" gives "dm/a".
    r.map = lines[start].split(QStringLiteral(": ")).value(1);
    for (qsizetype i = start + 3; i < finish; ++i) {
        const QString &l = lines[i];
        PlayerEntry e;
        e[0] = l.mid(0, 3);
        // The word "bot" stands at columns 57 to 59 only when the line is exactly 72 characters
        // long; on other lengths the printed ping is kept and the entry is not counted as a bot.
        e[1] = (l.size() == 72 && l.mid(57, 3) == QStringLiteral("bot")) ? QStringLiteral("bot") : l.mid(10, 4);
        e[2] = l.mid(4, 5);
        e[3] = l.mid(15, l.size() - 56);
        e[4] = QStringLiteral("0.0.0.0");
        const qsizetype c = l.lastIndexOf(u':');
        if (c < 15) {
            e[4] = QStringLiteral("IP Error");
        } else {
            const qsizetype s = l.lastIndexOf(u' ', c - 1);
            if (s >= 15)
                e[4] = l.mid(s + 1, c - s - 1);
        }
        if (e[1] == QStringLiteral("bot"))
            ++r.botCount;
        // Stops at the first entry whose score is not higher, so scores fall down the list and a
        // later line goes ahead of an earlier one with the same score.
        qsizetype at = 0;
        while (at < r.players.size() && yrl::entryScore(r.players[at]) > yrl::entryScore(e))
            ++at;
        r.players.insert(at, e);
    }
    return r;
}

} // namespace

// QTest runs the private slots as tests and takes the rows of a test from the slot of the same
// name ending in _data.
class TestStatusPoll : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void sameAsLineSplitAtEveryCut();
    void namesAreReadAsPrinted_data();
    void namesAreReadAsPrinted();
};

// The console keeps one character per byte; names typed on a newer client are UTF-8 bytes.
void TestStatusPoll::namesAreReadAsPrinted_data()
{
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << QByteArray("Kessler   ") << QStringLiteral("Kessler   ");
    QTest::newRow("UTF-8") << QByteArray("J\xc3\xb6rg \xe2\x98\x85") << QStringLiteral("J\u00f6rg \u2605");
    QTest::newRow("Latin-1, not UTF-8") << QByteArray("J\xf6rg") << QStringLiteral("J\u00f6rg");
    // 0xC3 opens a two-byte UTF-8 sequence that never ends here, so the text is not valid UTF-8
    // and the byte is shown as its Latin-1 character.
    QTest::newRow("cut UTF-8 stays bytes") << QByteArray("J\xc3") << QStringLiteral("J\u00c3");
}

void TestStatusPoll::namesAreReadAsPrinted()
{
    QFETCH(QByteArray, printed);
    QFETCH(QString, shown);
    // Latin-1 maps each byte to one character without loss: the UTF-8 row holds 9 characters here
    // and 6 once made readable.
    const QString kept = QString::fromLatin1(printed);
    QCOMPARE(yrl::readableText(kept), shown);
    yrl::PlayerEntry entry{QStringLiteral("  1"), QStringLiteral("  50"), QStringLiteral("    3"), kept,
                           QStringLiteral("192.0.2.1")};
    QCOMPARE(entry.shownName(), shown);
    // What goes back to the server keeps the server's own characters.
    QCOMPARE(entry[3], kept);
}

void TestStatusPoll::parse_data()
{
    // The values of each row below must be streamed in the order and with the types of these
    // columns.
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("sawNotRunning");
    QTest::addColumn<bool>("foundStart");
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<QString>("map");
    QTest::addColumn<QStringList>("players");
    QTest::addColumn<QString>("countText");

    const QString alice = playerLine(1, 3, 50, "Alice", "10.0.0.1:12203");
    const QString bob = playerLine(2, 7, 60, "Bob", "10.0.0.2:12203");
    const QString aliceEntry = "  1|  50|    3|Alice           |10.0.0.1";
    const QString bobEntry = "  2|  60|    7|Bob             |10.0.0.2";

    QTest::newRow("empty log") << QString() << false << false << false << QString() << QStringList() << QString();
    QTest::newRow("only the later of two blocks counts")
        << "banner\n" + block("dm/mohdm1", {alice}) + "chatter\n" + block("dm/mohdm2", {bob}) << false << true << true
        << "dm/mohdm2" << QStringList{bobEntry} << "1 player(s) and 0 bot(s)";
    QTest::newRow("block then not running: block wins")
        << block("dm/mohdm6", {alice}) + "Server is not running.\n"
        << true << true << true << "dm/mohdm6" << QStringList{aliceEntry} << "1 player(s) and 0 bot(s)";
    QTest::newRow("not running before the block is not seen")
        << "Server is not running.\n" + block("dm/mohdm6", {alice}) << false << true << true << "dm/mohdm6"
        << QStringList{aliceEntry} << "1 player(s) and 0 bot(s)";
    QTest::newRow("not running alone") << "banner\nServer is not running.\n"
                                       << true << false << false << QString() << QStringList() << QString();
    QTest::newRow("not running needs the exact line")
        << "Server is not running. \nServer is not running\n"
        << false << false << false << QString() << QStringList() << QString();
    QTest::newRow("block without its empty line")
        << "map: dm/mohdm1\ntitles " + QString(40, u'x') + "\ndashes " + QString(40, u'-') + "\n" + alice << false
        << true << false << QString() << QStringList() << QString();
    // The cut title line has 38 characters and so passes the length check; it is the missing empty
    // line that leaves this block unfinished.
    QTest::newRow("newer incomplete block hides an older complete one")
        << block("dm/mohdm1", {alice}) + "map: dm/mohdm2\nnum score ping name            lastmsg" << false << true
        << false << QString() << QStringList() << QString();
    // section() takes just the title and dash lines out of a block, so the log ends right after
    // Bob's line break, with no empty line of its own.
    QTest::newRow("final line break ends a block")
        << "map: obj/obj_team1\n" + block("x", {}).section(u'\n', 1, 2) + "\n" + bob + "\n"
        << false << true << true << "obj/obj_team1" << QStringList{bobEntry} << "1 player(s) and 0 bot(s)";
    QTest::newRow("short line inside the block abandons") << block("dm/mohdm1", {alice, "Bob connected", bob}) << false
                                                          << true << false << QString() << QStringList() << QString();
    QTest::newRow("title line of 30 characters abandons")
        << "map: dm/mohdm1\n" + QString(30, u'-') + "\n" + QString(40, u'-') + "\n" + alice + "\n\n"
        << false << true << false << QString() << QStringList() << QString();
    QTest::newRow("title line of 31 characters belongs")
        << "map: dm/mohdm1\n" + QString(31, u'-') + "\n" + QString(40, u'-') + "\n" + alice + "\n\n"
        << false << true << true << "dm/mohdm1" << QStringList{aliceEntry} << "1 player(s) and 0 bot(s)";
    // 40 characters are enough for a title line but not for a player line, which needs 56.
    QTest::newRow("line too short for a name abandons") << block("dm/mohdm1", {alice, QString(40, u'#')}) << false
                                                        << true << false << QString() << QStringList() << QString();
    QTest::newRow("no players") << block("dm/mohdm3", {}) << false << true << true << "dm/mohdm3" << QStringList()
                                << "0 player(s) and 0 bot(s)";
    QTest::newRow("map name holding a colon")
        << block("dm/a: b", {}) << false << true << true << "dm/a" << QStringList() << "0 player(s) and 0 bot(s)";
    // Scores arrive as 5, 10, -3, 0, 5. The last 5 passes the 10 and stops before the first 5,
    // which puts Second ahead of First.
    QTest::newRow("equal scores: later line first, negative last")
        << block("dm/mohdm1", {playerLine(0, 5, 10, "First", "1.1.1.1:1"), playerLine(1, 10, 10, "Top", "1.1.1.2:1"),
                               playerLine(2, -3, 10, "Neg", "1.1.1.3:1"), playerLine(3, 0, 10, "Zero", "1.1.1.4:1"),
                               playerLine(4, 5, 10, "Second", "1.1.1.5:1")})
        << false << true << true << "dm/mohdm1"
        << QStringList{"  1|  10|   10|Top             |1.1.1.2", "  4|  10|    5|Second          |1.1.1.5",
                       "  0|  10|    5|First           |1.1.1.1", "  3|  10|    0|Zero            |1.1.1.4",
                       "  2|  10|   -3|Neg             |1.1.1.3"}
        << "5 player(s) and 0 bot(s)";
    QTest::newRow("bot only on a 72-character line")
        << block("dm/mohdm1",
                 {playerLine(5, 2, 0, "Bot_Short", "bot"), playerLine(6, 1, 0, "Bot_With_Long_Name", "bot")})
        << false << true << true << "dm/mohdm1"
        << QStringList{"  5|bot|    2|Bot_Short       |IP Error", "  6|   0|    1|Bot_With_Long_Name|IP Error"}
        << "2 player(s) and 1 bot(s)";
    // The sibling engines' layout (ioquake3): their title line tells it apart. Bots as the real server
    // prints them; a human's line, colour codes in the name, and an IPv6 address as its source prints them.
    const QString siblingTitles = "cl score ping name            address                                 rate \n"
                                  "-- ----- ---- --------------- --------------------------------------- -----\n";
    QTest::newRow("sibling layout")
        << "map: oa_dm1\n" + siblingTitles
               + " 0     0    0 Sarge           ^7bot                                     16384\n"
                 " 3    12   48 ^1Red^7Baron      ^7192.0.2.15:27960                        25000\n"
                 " 4    -2  999 Name With Blanks ^7[2001:db8::7]:27960                     25000\n"
                 "\n"
        << false << true << true << "oa_dm1"
        << QStringList{" 3|  48|   12|^1Red^7Baron      |192.0.2.15", " 0|bot|    0|Sarge           |IP Error",
                       " 4| 999|   -2|Name With Blanks |2001:db8::7"}
        << "3 player(s) and 1 bot(s)";
    QTest::newRow("address forms")
        << block("dm/mohdm1",
                 {playerLine(1, 4, 20, "Plain", "192.168.0.12:12203"), playerLine(2, 3, 20, "NoPort", "192.168.0.13"),
                  playerLine(3, 2, 20, "a:b c", "192.168.0.14:12203"), playerLine(4, 1, 20, "x:y", "10.1.1.1")})
        << false << true << true << "dm/mohdm1"
        << QStringList{"  1|  20|    4|Plain           |192.168.0.12", "  2|  20|    3|NoPort          |IP Error",
                       "  3|  20|    2|a:b c           |192.168.0.14", "  4|  20|    1|x:y             |0.0.0.0"}
        << "4 player(s) and 0 bot(s)";
    const QString colonAtName = QString(15, u' ') + u':' + QString(56, u'z');
    QTest::newRow("colon at the name column keeps 0.0.0.0")
        << block("dm/mohdm1", {colonAtName}) << false << true << true << "dm/mohdm1"
        << QStringList{"   |    |     |:zzzzzzzzzzzzzzz|0.0.0.0"} << "1 player(s) and 0 bot(s)";
}

void TestStatusPoll::parse()
{
    QFETCH(QString, log);
    const StatusPollResult r = yrl::parseStatusLog(log);
    QTEST(r.sawNotRunning, "sawNotRunning");
    QTEST(r.foundStart, "foundStart");
    QTEST(r.rebuilt, "rebuilt");
    QTEST(r.map, "map");
    QTEST(rendered(r.players), "players");
    // The count text is compared only for a rebuilt block; the other rows leave that column empty.
    if (r.rebuilt)
        QTEST(yrl::playerCountText(r), "countText");
}

// Every prefix of a busy log is what a poll may meet while the answer is still arriving.
void TestStatusPoll::sameAsLineSplitAtEveryCut()
{
    // Mixes "not running" lines before, between and after blocks, a block with an empty map name,
    // a bot, equal scores and a colon in a name, so that the cuts pass through each of these.
    QString log = QStringLiteral("\nbanner\nServer is not running.\n");
    log += block("dm/mohdm1", {playerLine(1, 3, 50, "Alice", "10.0.0.1:12203")});
    log += QStringLiteral("Server is not running.\nmap: \n\n");
    log += block("obj/obj_team2", {playerLine(2, 7, 60, "Bob", "10.0.0.2:12203"), playerLine(3, 7, 0, "Bot", "bot"),
                                   playerLine(4, -1, 80, "c:d", "10.0.0.4")});
    log += QStringLiteral("Server is not running.\n");
    // Starts at the empty text and includes the whole log. A cut just after a line break inside a
    // block counts as its end: after Bob's line the poll is rebuilt with Bob alone, while one
    // character earlier it is not rebuilt.
    for (qsizetype cut = 0; cut <= log.size(); ++cut) {
        const QString prefix = log.left(cut);
        const StatusPollResult got = yrl::parseStatusLog(prefix);
        const StatusPollResult want = referencePoll(prefix);
        // Stops at the first difference, so the message names the shortest prefix that fails.
        QVERIFY2(got.sawNotRunning == want.sawNotRunning && got.foundStart == want.foundStart
                     && got.rebuilt == want.rebuilt && got.map == want.map && got.botCount == want.botCount
                     && rendered(got.players) == rendered(want.players),
                 qPrintable(QStringLiteral("differs at cut %1").arg(cut)));
    }
}

// Runs without a display. The moc output has to be included after the class, because Q_OBJECT is
// used in a source file and not in a header.
QTEST_GUILESS_MAIN(TestStatusPoll)
#include "tst_statuspoll.moc"
