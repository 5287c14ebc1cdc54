/*
 * Pins down how a map rotation is edited and reported: filling it with stock maps, adding,
 * removing and moving entries by row number, and the texts and button states derived from it. Most
 * tests are table driven: a function ending in _data fills a table, and Qt Test runs the slot of
 * the same name once per row, where QFETCH reads the columns. Edits run on a rotation built inside
 * the test, so no row depends on an earlier one. The list is then compared along with the returned
 * Change, which tells the caller about beeps, edits, selection and scrolling.
 */
#include "maps/maprotation.h"

#include <QtTest>

using yrl::MapRotation;

namespace {

// Yields distinct names, dm/m0 up to dm/m(count-1), so a lost or swapped entry shows in a
// comparison. The callers use 49 and 50 to stand just below and exactly at the rotation's limit.
QStringList numberedMaps(int count)
{
    QStringList maps;
    for (int i = 0; i < count; ++i)
        maps.append(QStringLiteral("dm/m%1").arg(i));
    return maps;
}

const QStringList kAbcde{"A", "B", "C", "D", "E"};

} // namespace

class TestMapRotation : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name, so a test and its _data function must be renamed together.
    void stockMaps_data();
    void stockMaps();
    void addMap_data();
    void addMap();
    void removeMap_data();
    void removeMap();
    void moveBlock_data();
    void moveBlock();
    void refreshState_data();
    void refreshState();
    void gameTypeChangeReplacesRotation();
    void safeMapNames_data();
    void safeMapNames();
    void availableMapListKeepsTextWhenEmpty();
};

void TestMapRotation::stockMaps_data()
{
    // Column names and types must match the QFETCH calls in the test exactly, or the fetch fails
    // at run time.
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("maps");

    const QStringList dm{"dm/mohdm1", "dm/mohdm2", "dm/mohdm3", "dm/mohdm4", "dm/mohdm5", "dm/mohdm6", "dm/mohdm7"};
    QTest::newRow("tag 1") << 1 << dm;
    QTest::newRow("tag 2") << 2 << dm;
    QTest::newRow("tag 3") << 3 << dm;
    QTest::newRow("tag 4") << 4 << QStringList{"obj/obj_team1", "obj/obj_team2", "obj/obj_team3", "obj/obj_team4"};
    // Tags on either side of 1 to 4 give an empty list, not a fallback to some other game type.
    QTest::newRow("tag 0") << 0 << QStringList();
    QTest::newRow("tag 5") << 5 << QStringList();
    QTest::newRow("tag 6") << 6 << QStringList();
}

void TestMapRotation::stockMaps()
{
    QFETCH(int, tag);
    QFETCH(QStringList, maps);

    QCOMPARE(yrl::stockMaps(tag), maps);
    // defaultMapArray appends to what is there.
    QStringList list{QStringLiteral("dm/keep")};
    // Starting from one entry tells appending from replacing. For tags 0, 5 and 6 that entry must
    // be all that is left.
    yrl::defaultMapArray(list, tag);
    QCOMPARE(list, QStringList{QStringLiteral("dm/keep")} + maps);
}

void TestMapRotation::addMap_data()
{
    QTest::addColumn<QStringList>("rotation");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("addEnabled");

    const QStringList available{"dm/x", "dm/y", "dm/z", "dm/w"};
    // Row 0 brings the count to 50. Rows 2 and 3 no longer fit and beep once each, hence 2 beeps,
    // and the add button goes off.
    QTest::newRow("three onto 49") << numberedMaps(49) << available << QList<int>{0, 2, 3}
                                   << (numberedMaps(49) << "dm/x") << 2 << true << false;
    // Rows picked as 3, 1 are added as 1, 3, so the order of clicking has no effect.
    QTest::newRow("selection order is row order")
        << QStringList{"A"} << available << QList<int>{3, 1} << QStringList{"A", "dm/y", "dm/w"} << 0 << true << true;
    QTest::newRow("map already in rotation is added again")
        << QStringList{"dm/x"} << available << QList<int>{0} << QStringList{"dm/x", "dm/x"} << 0 << true << true;
    // A refused addition still reports edited, though the list is unchanged. Only an empty
    // selection leaves it false.
    QTest::newRow("full rotation") << numberedMaps(50) << available << QList<int>{1} << numberedMaps(50) << 1 << true
                                   << false;
    QTest::newRow("nothing selected") << QStringList{"A"} << available << QList<int>() << QStringList{"A"} << 0 << false
                                      << true;
    // Row 7 lies beyond the four available maps: it costs one beep, and row 1 is added all the
    // same.
    QTest::newRow("stale row") << QStringList{"A"} << available << QList<int>{1, 7} << QStringList{"A", "dm/y"} << 1
                               << true << true;
}

void TestMapRotation::addMap()
{
    QFETCH(QStringList, rotation);
    QFETCH(QStringList, available);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, after);
    QFETCH(int, beeps);
    QFETCH(bool, edited);
    QFETCH(bool, addEnabled);

    MapRotation r(rotation);
    const MapRotation::Change change = r.addMap(available, rows);
    QCOMPARE(r.maps(), after);
    QCOMPARE(change.beeps, beeps);
    QCOMPARE(change.edited, edited);
    QCOMPARE(r.addButtonEnabled(), addEnabled);
}

void TestMapRotation::removeMap_data()
{
    QTest::addColumn<QStringList>("rotation");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("edited");

    // A, B and C go. D is then the last entry, so its removal is refused with a single beep.
    QTest::newRow("all rows of four") << QStringList{"A", "B", "C", "D"} << QList<int>{0, 1, 2, 3} << QStringList{"D"}
                                      << 1 << true;
    QTest::newRow("rows 1 and 3") << kAbcde << QList<int>{1, 3} << QStringList{"A", "C", "E"} << 0 << true;
    // The order of rows must not matter. Removing 1 and then 3 without allowing for the shift
    // would leave A, C, D, because E has moved to row 3 by then.
    QTest::newRow("rows 3 and 1") << kAbcde << QList<int>{3, 1} << QStringList{"A", "C", "E"} << 0 << true;
    QTest::newRow("last entry stays") << QStringList{"A"} << QList<int>{0} << QStringList{"A"} << 1 << true;
    QTest::newRow("nothing selected") << kAbcde << QList<int>() << kAbcde << 0 << false;
    QTest::newRow("empty rotation") << QStringList() << QList<int>{0} << QStringList() << 1 << true;
    // Removal goes by position: taking out the first "A" by name would leave B, A, A instead.
    QTest::newRow("duplicates") << QStringList{"A", "B", "A", "A"} << QList<int>{2} << QStringList{"A", "B", "A"} << 0
                                << true;
}

void TestMapRotation::removeMap()
{
    QFETCH(QStringList, rotation);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, after);
    QFETCH(int, beeps);
    QFETCH(bool, edited);

    MapRotation r(rotation);
    const MapRotation::Change change = r.removeMap(rows);
    QCOMPARE(r.maps(), after);
    QCOMPARE(change.beeps, beeps);
    QCOMPARE(change.edited, edited);
    // The button follows the rule that the last entry stays: it is on only with two or more
    // entries left.
    QCOMPARE(r.removeButtonEnabled(), after.size() > 1);
}

void TestMapRotation::moveBlock_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<QStringList>("rotation");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("scrollTo");

    // C and D pass B and stay selected at rows 1 and 2. Moving up scrolls to the block's new first
    // row, moving down to its new last row, 4 in the next case.
    QTest::newRow("up, rows 2-3") << true << kAbcde << QList<int>{2, 3} << QStringList{"A", "C", "D", "B", "E"}
                                  << QList<int>{1, 2} << true << 1;
    QTest::newRow("down, rows 2-3") << false << kAbcde << QList<int>{2, 3} << QStringList{"A", "B", "E", "C", "D"}
                                    << QList<int>{3, 4} << true << 4;
    QTest::newRow("up at the top") << true << kAbcde << QList<int>{0, 1} << kAbcde << QList<int>{0, 1} << false << 0;
    // A blocked move down gives -1 as the scroll row, while the blocked move up above still names
    // row 0.
    QTest::newRow("down at the bottom") << false << kAbcde << QList<int>{3, 4} << kAbcde << QList<int>{3, 4} << false
                                        << -1;
    QTest::newRow("up, single row") << true << kAbcde << QList<int>{4} << QStringList{"A", "B", "C", "E", "D"}
                                    << QList<int>{3} << true << 3;
    // A broken selection is moved as the block of the same size from its first row.
    QTest::newRow("down, rows 0 and 2") << false << kAbcde << QList<int>{0, 2} << QStringList{"C", "A", "B", "D", "E"}
                                        << QList<int>{2} << true << 2;
    // Two rows starting at 4 would need a row 5, which five entries do not have. The list and
    // selection stay as given, yet the scroll row is still 3.
    QTest::newRow("up, stale rows") << true << kAbcde << QList<int>{4, 8} << kAbcde << QList<int>{4, 8} << false << 3;
    QTest::newRow("up, nothing selected") << true << kAbcde << QList<int>() << kAbcde << QList<int>() << false << -1;
    QTest::newRow("down, empty rotation")
        << false << QStringList() << QList<int>{0} << QStringList() << QList<int>{0} << false << -1;
}

void TestMapRotation::moveBlock()
{
    QFETCH(bool, up);
    QFETCH(QStringList, rotation);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, after);
    QFETCH(QList<int>, selection);
    QFETCH(bool, edited);
    QFETCH(int, scrollTo);

    MapRotation r(rotation);
    const MapRotation::Change change = up ? r.moveMapUp(rows) : r.moveMapDown(rows);
    QCOMPARE(r.maps(), after);
    QCOMPARE(change.selection, selection);
    QCOMPARE(change.edited, edited);
    QCOMPARE(change.scrollTo, scrollTo);
    // Unlike adding and removing, a move that cannot be done is silent.
    QCOMPARE(change.beeps, 0);
}

void TestMapRotation::refreshState_data()
{
    QTest::addColumn<QStringList>("rotation");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<bool>("removeEnabled");

    QTest::newRow("empty") << QStringList() << "Maps in rotation (0)" << QString() << true << false;
    QTest::newRow("one") << QStringList{"dm/a"} << "Maps in rotation (1)"
                         << "dm/a" << true << false;
    QTest::newRow("repeats kept") << QStringList{"dm/a", "obj/b", "dm/a"} << "Maps in rotation (3)"
                                  << "dm/a obj/b dm/a" << true << true;
    // The expected text comes from mapListString itself, so this row checks that both agree, not
    // the exact wording. The short rows above spell the text out.
    QTest::newRow("49") << numberedMaps(49) << "Maps in rotation (49)" << yrl::mapListString(numberedMaps(49)) << true
                        << true;
    QTest::newRow("50") << numberedMaps(50) << "Maps in rotation (50)" << yrl::mapListString(numberedMaps(50)) << false
                        << true;
}

void TestMapRotation::refreshState()
{
    QFETCH(QStringList, rotation);
    QFETCH(QString, header);
    QFETCH(QString, text);
    QFETCH(bool, addEnabled);
    QFETCH(bool, removeEnabled);

    const MapRotation r(rotation);
    QCOMPARE(r.headerTitle(), header);
    QCOMPARE(r.mapRotation(), text);
    QCOMPARE(r.addButtonEnabled(), addEnabled);
    QCOMPARE(r.removeButtonEnabled(), removeEnabled);
    // The text must read back to the same list, repeats included. Empty text has to give no
    // entries, where a plain split would give one empty name.
    QCOMPARE(yrl::mapListFromString(text), rotation);
}

void TestMapRotation::gameTypeChangeReplacesRotation()
{
    MapRotation r({"dm/mine", "dm/mohdm3", "dm/other"});
    r.setDefaultRotation(4);
    // The extra parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as macro argument separators.
    QCOMPARE(r.maps(), (QStringList{"obj/obj_team1", "obj/obj_team2", "obj/obj_team3", "obj/obj_team4"}));
    QCOMPARE(r.mapRotation(), QStringLiteral("obj/obj_team1 obj/obj_team2 obj/obj_team3 obj/obj_team4"));
    QCOMPARE(r.headerTitle(), QStringLiteral("Maps in rotation (4)"));

    r.setDefaultRotation(2);
    // Seven, not eleven: the four maps of the previous call are gone.
    QCOMPARE(r.count(), 7);
    QCOMPARE(r.maps().first(), QStringLiteral("dm/mohdm1"));
}

void TestMapRotation::safeMapNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << "dm/mohdm1" << true;
    QTest::newRow("case and punctuation") << "DM/My-Map_2.final" << true;
    QTest::newRow("quote") << "dm/a\"b" << false;
    QTest::newRow("semicolon") << "dm/a;quit" << false;
    QTest::newRow("backslash") << "dm/a\\b" << false;
    QTest::newRow("line feed") << "dm/a\nquit" << false;
    QTest::newRow("carriage return") << "dm/a\rb" << false;
    // The hex escape must end the literal, as following hex digits would be read as part of it.
    // This control character lies above the printable ASCII range, so a check for codes below the
    // space alone would let it through.
    QTest::newRow("delete") << "dm/a\x7f" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMapRotation::safeMapNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(yrl::isSafeMapName(name), safe);
}

void TestMapRotation::availableMapListKeepsTextWhenEmpty()
{
    const QString previous = QStringLiteral("dm/old1 dm/old2");
    // With no maps the previous text comes back unchanged. With maps, the next line shows it
    // replaced entirely, not merged.
    QCOMPARE(yrl::availableMapListText({}, previous), previous);
    QCOMPARE(yrl::availableMapListText({"dm/a", "dm/b"}, previous), QStringLiteral("dm/a dm/b"));
    QCOMPARE(yrl::availableMapsHeader(7), QStringLiteral("Available maps (7)"));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMapRotation)
#include "tst_maprotation.moc"
