/*
 * Checks the chat lines that announce who leads and who trails. Each case lists players and
 * scores, statusLog prints them as a server's status answer, parseStatusLog turns that into player
 * entries, and leaderLines builds the lines from them. Going through the real parser means the
 * entries carry the order and the padded names that a poll produces, and the expected lines depend
 * on both.
 */
#include "run/leaderlines.h"
#include "run/statuspoll.h"

#include <QTest>

namespace {

struct Row {
    const char *name;
    int score;
};

// A status answer with the players in the server's order, as the poll will read it.
QString statusLog(const QList<Row> &rows)
{
    // The column widths must agree with the format used for the rows below, since the parser cuts
    // by position. With no rows the answer is just this header and a blank line, which must still
    // parse.
    QString text = QStringLiteral("map: dm/mohdm1\n"
                                  "num score ping name            lastmsg address               qport rate\n"
                                  "--- ----- ---- --------------- ------- --------------------- ----- -----\n");
    int num = 0;
    for (const Row &row : rows) {
        // The name is padded to 16 but not shortened, so a longer one in a test case would push
        // the later columns to the right.
        text += QString::asprintf("%3d %5d %4d %-16s%7d %21s %5d %5d\n", num, row.score, 40, row.name, 0,
                                  qPrintable(QStringLiteral("10.0.0.%1:12203").arg(num)), 12203, 5000);
        ++num;
    }
    return text + u'\n';
}

// Names as the poll stores them: the name column keeps its filling blanks.
QString col(const char *name)
{
    // A negative width pads on the right: "A" becomes "A" and 15 blanks, and those blanks appear
    // in the expected lines.
    return QStringLiteral("%1").arg(QLatin1String(name), -16);
}

} // namespace

// The macro specialises a template of Qt's, so it has to stand outside the unnamed namespace that
// holds Row.
Q_DECLARE_METATYPE(Row)

class TestLeaderLines : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestLeaderLines::lines_data()
{
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("expected");

    // Rows are in the server's order; equal scores come out of the poll in reverse.
    QTest::newRow("lead and two behind") << QList<Row>{{"A", 10}, {"C", 5}, {"B", 5}}
                                         << QStringList{"say ---- " + col("A") + " is in the lead with 10 kills!!",
                                                        "say ---- " + col("C") + " & " + col("B")
                                                            + " are behind with 5 kills..."};
    QTest::newRow("two leading and one last")
        << QList<Row>{{"B", 7}, {"A", 7}, {"C", 3}}
        << QStringList{"say ---- " + col("A") + " & " + col("B") + " are leading with 7 kills.",
                       "say ---- " + col("C") + " is last with 3 kills..."};
    QTest::newRow("three leading") << QList<Row>{{"C", 9}, {"B", 9}, {"A", 9}, {"D", 1}}
                                   << QStringList{"say ---- " + col("A") + " & " + col("B") + " & " + col("C")
                                                      + " are leading with 9 kills.",
                                                  "say ---- " + col("D") + " is last with 1 kills..."};
    // Up to three names share a line; with four tied the line for that end is left out, while the
    // other end is still announced.
    QTest::newRow("four tied at the top") << QList<Row>{{"A", 4}, {"B", 4}, {"C", 4}, {"D", 4}, {"E", 2}}
                                          << QStringList{"say ---- " + col("E") + " is last with 2 kills..."};
    // The poll yields A, B, C, D. The trailing line starts with the last entry, D, and then takes
    // the others in table order, B and C; the leading line simply follows the table.
    QTest::newRow("three behind") << QList<Row>{{"A", 8}, {"D", 1}, {"C", 1}, {"B", 1}}
                                  << QStringList{"say ---- " + col("A") + " is in the lead with 8 kills!!",
                                                 "say ---- " + col("D") + " & " + col("B") + " & " + col("C")
                                                     + " are behind with 1 kills..."};
    QTest::newRow("four tied at the bottom") << QList<Row>{{"A", 8}, {"B", 1}, {"C", 1}, {"D", 1}, {"E", 1}}
                                             << QStringList{"say ---- " + col("A") + " is in the lead with 8 kills!!"};
    // With a single entry, or one score shared by all, nobody is ahead or behind, so no line is
    // sent.
    QTest::newRow("one entry") << QList<Row>{{"A", 3}} << QStringList();
    QTest::newRow("all equal") << QList<Row>{{"A", 2}, {"B", 2}, {"C", 2}} << QStringList();
    QTest::newRow("no players") << QList<Row>{} << QStringList();
    QTest::newRow("negative score is signed") << QList<Row>{{"A", 0}, {"B", -4}}
                                              << QStringList{"say ---- " + col("A") + " is in the lead with 0 kills!!",
                                                             "say ---- " + col("B") + " is last with -4 kills..."};
    // A semicolon becomes a comma and a double quote a single one, so the name stays inside the
    // say command. The %2 must come through unchanged, not be taken for a placeholder when the
    // text is put together.
    QTest::newRow("names cannot break the line")
        << QList<Row>{{"x;quit", 6}, {"\"q\";kill %2", 1}}
        << QStringList{"say ---- " + col("x,quit") + " is in the lead with 6 kills!!",
                       "say ---- " + col("'q',kill %2") + " is last with 1 kills..."};
}

void TestLeaderLines::lines()
{
    QFETCH(QList<Row>, rows);
    const yrl::StatusPollResult poll = yrl::parseStatusLog(statusLog(rows));
    // Checked first, so that an answer the parser did not accept fails here and does not pass for
    // an empty player list, which some cases expect to give no lines.
    QVERIFY(poll.rebuilt);
    QTEST(yrl::leaderLines(poll.players), "expected");
}

QTEST_GUILESS_MAIN(TestLeaderLines)
#include "tst_leaderlines.moc"
