/*
 * Checks the ban list, largely through tables of cases: which typed octets become an address,
 * which rows a removal takes, and how the list turns into one line of text and back. Each test
 * builds a BanList, makes its calls and compares the addresses or button states left behind.
 * Refused additions are compared too, so a list changed by a refusal fails.
 */
#include "document/banlist.h"

#include <QtTest>

using yrl::BanList;
using AddResult = BanList::AddResult;

// The result column of addIP_data() holds this enum, and Qt Test stores column values by
// meta-type, so the type is declared at global scope before its first use.
Q_DECLARE_METATYPE(BanList::AddResult)

namespace {

QStringList numberedAddresses(int count)
{
    QStringList addresses;
    // The counter is spread over two octets so that both stay within 255: 300 gives 10.1.44.1. The
    // entries are all different up to 65536 of them, so the capacity rows hold no duplicates.
    for (int i = 0; i < count; ++i)
        addresses.append(QStringLiteral("10.%1.%2.1").arg(i / 256).arg(i % 256));
    return addresses;
}

} // namespace

class TestBanList : public QObject
{
    Q_OBJECT

private slots:
    void addIP_data();
    void addIP();
    void addButtonFollowsCapacity();
    void removeIP_data();
    void removeIP();
    void banListString_data();
    void banListString();
    void rebuildFromString_data();
    void rebuildFromString();
};

void TestBanList::addIP_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("octets");
    QTest::addColumn<AddResult>("result");
    QTest::addColumn<QStringList>("after");

    const QStringList one{QStringLiteral("1.2.3.4")};
    const QStringList full = numberedAddresses(BanList::kCapacity);

    QTest::newRow("plain") << one << QStringList{"192", "168", "0", "7"} << AddResult::Added
                           << QStringList{"1.2.3.4", "192.168.0.7"};
    // Each octet is read as decimal and written back without padding: 010 becomes 10, not the
    // octal 8.
    QTest::newRow("leading zeros dropped")
        << QStringList() << QStringList{"010", "001", "002", "003"} << AddResult::Added << QStringList{"10.1.2.3"};
    QTest::newRow("text after digits") << QStringList() << QStringList{"12abc", " 7", "0", "1"} << AddResult::Added
                                       << QStringList{"12.7.0.1"};
    QTest::newRow("non-numeric octet reads 0")
        << QStringList() << QStringList{"abc", "1", "1", "1"} << AddResult::Added << QStringList{"0.1.1.1"};
    QTest::newRow("all non-numeric") << one << QStringList{"a", "b", "", "x"} << AddResult::NotBannable << one;
    QTest::newRow("256") << one << QStringList{"256", "1", "1", "1"} << AddResult::NotBannable << one;
    QTest::newRow("256 last octet") << one << QStringList{"1", "1", "1", "256"} << AddResult::NotBannable << one;
    QTest::newRow("negative") << one << QStringList{"1", "-1", "1", "1"} << AddResult::NotBannable << one;
    // Too big for a 32-bit int: the value must not wrap round into 0 to 255 and pass.
    QTest::newRow("huge") << one << QStringList{"99999999999", "1", "1", "1"} << AddResult::NotBannable << one;
    QTest::newRow("loopback") << one << QStringList{"127", "0", "0", "1"} << AddResult::NotBannable << one;
    QTest::newRow("null address") << one << QStringList{"0", "0", "0", "0"} << AddResult::NotBannable << one;
    QTest::newRow("broadcast") << one << QStringList{"255", "255", "255", "255"} << AddResult::NotBannable << one;
    QTest::newRow("other 127 address") << one << QStringList{"127", "0", "0", "2"} << AddResult::Added
                                       << QStringList{"1.2.3.4", "127.0.0.2"};
    QTest::newRow("duplicate") << one << QStringList{"1", "2", "3", "4"} << AddResult::AlreadyBanned << one;
    QTest::newRow("duplicate typed with zeros")
        << one << QStringList{"01", "02", "03", "04"} << AddResult::AlreadyBanned << one;
    QTest::newRow("full list, good address") << full << QStringList{"8", "8", "8", "8"} << AddResult::Full << full;
    // Capacity is judged first: the address that gives NotBannable on a shorter list gives Full
    // here.
    QTest::newRow("full list, loopback") << full << QStringList{"127", "0", "0", "1"} << AddResult::Full << full;
    // 998 is written out rather than taken from kCapacity, so a capacity below 999 fails here even
    // if the rows built from the constant still pass.
    QTest::newRow("998 entries takes one more")
        << numberedAddresses(998) << QStringList{"8", "8", "8", "8"} << AddResult::Added
        << (numberedAddresses(998) << QStringLiteral("8.8.8.8"));
}

void TestBanList::addIP()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, octets);
    QFETCH(AddResult, result);
    QFETCH(QStringList, after);

    BanList list(before);
    QCOMPARE(list.addIP(octets[0], octets[1], octets[2], octets[3]), result);
    QCOMPARE(list.addresses(), after);
}

void TestBanList::addButtonFollowsCapacity()
{
    // One place short of full, so a single addition reaches the limit and must switch the add
    // button off.
    BanList list(numberedAddresses(BanList::kCapacity - 1));
    QVERIFY(list.addButtonEnabled());
    QCOMPARE(list.addIP("8", "8", "8", "8"), AddResult::Added);
    QCOMPARE(list.count(), BanList::kCapacity);
    QVERIFY(!list.addButtonEnabled());
    QVERIFY(list.removeButtonEnabled());

    const BanList::RemoveResult removed = list.removeIP({5});
    QCOMPARE(removed.removed, 1);
    QVERIFY(list.addButtonEnabled());

    list.setAddresses({});
    QVERIFY(!list.removeButtonEnabled());
    QVERIFY(list.addButtonEnabled());
}

void TestBanList::removeIP_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("edited");

    const QStringList five{"1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "5.5.5.5"};
    QTest::newRow("rows 0 and 2 of five")
        << five << QList<int>{0, 2} << QStringList{"2.2.2.2", "4.4.4.4", "5.5.5.5"} << 0 << true;
    QTest::newRow("rows given in reverse")
        << five << QList<int>{4, 1} << QStringList{"1.1.1.1", "3.3.3.3", "4.4.4.4"} << 0 << true;
    QTest::newRow("all rows") << five << QList<int>{0, 1, 2, 3, 4} << QStringList() << 0 << true;
    QTest::newRow("no selection") << five << QList<int>() << five << 0 << false;
    QTest::newRow("row past the end beeps")
        << five << QList<int>{3, 9} << QStringList{"1.1.1.1", "2.2.2.2", "3.3.3.3", "5.5.5.5"} << 1 << true;
    // Nothing is removed, yet edited is true: it follows the selection having a row, not the list
    // having changed. Compare "no selection" above, which gives false.
    QTest::newRow("empty list") << QStringList() << QList<int>{0} << QStringList() << 1 << true;
    // Removal goes by place, not by value: the equal address in row 0 stays.
    QTest::newRow("duplicates keep their places") << QStringList{"1.1.1.1", "2.2.2.2", "1.1.1.1"} << QList<int>{2}
                                                  << QStringList{"1.1.1.1", "2.2.2.2"} << 0 << true;
}

void TestBanList::removeIP()
{
    QFETCH(QStringList, before);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, after);
    QFETCH(int, beeps);
    QFETCH(bool, edited);

    BanList list(before);
    const BanList::RemoveResult result = list.removeIP(rows);
    QCOMPARE(list.addresses(), after);
    QCOMPARE(result.removed, int(before.size() - after.size()));
    QCOMPARE(result.beeps, beeps);
    QCOMPARE(result.edited, edited);
    QCOMPARE(list.removeButtonEnabled(), !after.isEmpty());
}

void TestBanList::banListString_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("text");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"1.2.3.4"} << QStringLiteral("1.2.3.4");
    QTest::newRow("two") << QStringList{"1.2.3.4", "5.6.7.8"} << QStringLiteral("1.2.3.4 5.6.7.8");
}

void TestBanList::banListString()
{
    QFETCH(QStringList, addresses);
    QFETCH(QString, text);

    BanList list(addresses);
    QCOMPARE(list.joined(), text);

    // Starts with an address that no row uses, so text added to the old list instead of replacing
    // it would show. For the empty text the result must be no rows at all, not one blank row.
    BanList rebuilt({QStringLiteral("9.9.9.9")});
    rebuilt.setFromJoined(text);
    QCOMPARE(rebuilt.addresses(), addresses);
}

void TestBanList::rebuildFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("addresses");

    // What a run leaves behind: the editor's list plus addresses appended by bans, as they are.
    QTest::newRow("ban appended a duplicate")
        << QStringLiteral("1.2.3.4 5.6.7.8 1.2.3.4") << QStringList{"1.2.3.4", "5.6.7.8", "1.2.3.4"};
    QTest::newRow("ban of 0.0.0.0 kept") << QStringLiteral("0.0.0.0") << QStringList{"0.0.0.0"};
    QTest::newRow("stray blanks make no rows")
        << QStringLiteral(" 1.2.3.4  5.6.7.8 ") << QStringList{"1.2.3.4", "5.6.7.8"};
}

void TestBanList::rebuildFromString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, addresses);

    BanList list;
    list.setFromJoined(text);
    QCOMPARE(list.addresses(), addresses);
}

// Makes a main() with a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestBanList)
#include "tst_banlist.moc"
