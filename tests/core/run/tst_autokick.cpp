/*
 * Checks which players a ban list gets kicked, with which console lines, and how the player list
 * is marked afterwards. Each row splits a ban list at its blanks, hands it to autoKickPlan with a
 * new copy of the same roster, and compares the actions and the names then shown. The roster is
 * built so that its rows cover the special cases: a shared address, a name with console
 * characters, a client number that is none, and an empty address.
 */
#include "run/autokick.h"

#include <QTest>

using yrl::PlayerEntry;

namespace {

// A roster as a poll leaves it, highest score first.
QList<PlayerEntry> roster()
{
    return {
        {"  3", "  40", "   12", "Alice           ", "10.0.0.1"},
        {"  7", "  55", "    9", "x;quit \"y\"      ", "10.0.0.2"},
        {" 11", "  60", "    4", "Carol           ", "10.0.0.1"},
        {"  0", "bot", "    2", "Bot             ", "IP Error"},
        {"  5", "  30", "    1", "Local           ", "0.0.0.0"},
        {" 1a", "  30", "    0", "Odd             ", "10.0.0.9"},
        {" 12", "  30", "   -1", "Blank           ", ""},
    };
}

} // namespace

class TestAutoKick : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
};

void TestAutoKick::plan_data()
{
    QTest::addColumn<QString>("bannedListString");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("statusNames");
    QTest::addColumn<QStringList>("namesAfter");

    // The names of roster() in the same order, padding included; marked() and the rows below pick
    // them by index, so both lists have to change together.
    const QStringList names{"Alice           ", "x;quit \"y\"      ", "Carol           ", "Bot             ",
                            "Local           ", "Odd             ",   "Blank           "};
    auto marked = [&names](std::initializer_list<int> rows) {
        QStringList out = names;
        for (int row : rows)
            out[row] = QStringLiteral("--- AUTOKICKED!");
        return out;
    };

    QTest::newRow("empty ban list") << "" << QStringList() << QStringList() << names;
    // The two blanks yield an empty entry between the addresses, which would equal the empty
    // address of the player Blank.
    QTest::newRow("doubled blank bans no empty address")
        << "10.0.0.5  10.0.0.6" << QStringList() << QStringList() << names;
    // A semicolon separates console commands and a quote delimits text, so the say line carries a
    // comma and single quotes instead. The status name stays as the roster has it.
    QTest::newRow("name cannot break the say line")
        << "192.168.1.1 10.0.0.2"
        << QStringList{"say ---- x,quit 'y'       is AUTO-KICKED because 10.0.0.2 is a banned IP address.",
                       "clientkick 7"}
        << QStringList{names[1]} << marked({1});
    QTest::newRow("address listed twice kicks once")
        << "10.0.0.2 10.0.0.2"
        << QStringList{"say ---- x,quit 'y'       is AUTO-KICKED because 10.0.0.2 is a banned IP address.",
                       "clientkick 7"}
        << QStringList{names[1]} << marked({1});
    // The actions follow the order of the roster, each say line directly before its kick.
    QTest::newRow("two players behind one address")
        << "10.0.0.1"
        << QStringList{"say ---- Alice            is AUTO-KICKED because 10.0.0.1 is a banned IP address.",
                       "clientkick 3",
                       "say ---- Carol            is AUTO-KICKED because 10.0.0.1 is a banned IP address.",
                       "clientkick 11"}
        << QStringList{names[0], names[2]} << marked({0, 2});
    QTest::newRow("0.0.0.0 only when banned literally")
        << "0.0.0.0"
        << QStringList{"say ---- Local            is AUTO-KICKED because 0.0.0.0 is a banned IP address.",
                       "clientkick 5"}
        << QStringList{names[4]} << marked({4});
    QTest::newRow("0.0.0.0 is no wildcard") << "0.0.0.1 10.0.0" << QStringList() << QStringList() << names;
    // The address matches, but "1a" is no number, so the player gets neither lines nor a mark.
    QTest::newRow("no client number, no kick") << "10.0.0.9" << QStringList() << QStringList() << names;
}

void TestAutoKick::plan()
{
    QFETCH(QString, bannedListString);
    // A copy that can be changed, since autoKickPlan sets the marks in it; the loop below compares
    // it with an untouched roster().
    QList<PlayerEntry> players = roster();
    // split keeps empty parts, so even an empty ban list arrives as one empty entry.
    const QList<yrl::AutoKickAction> actions = yrl::autoKickPlan(players, bannedListString.split(u' '));

    QStringList lines;
    QStringList statusNames;
    for (const yrl::AutoKickAction &a : actions) {
        lines << a.sayLine << a.kickLine;
        statusNames << a.statusName;
    }
    QStringList namesAfter;
    for (qsizetype row = 0; row < players.size(); ++row) {
        namesAfter << players[row].shownName();
        QCOMPARE(players[row][3], roster()[row][3]); // the mark is kept beside the name, never in it
    }
    QTEST(lines, "lines");
    QTEST(statusNames, "statusNames");
    QTEST(namesAfter, "namesAfter");
    QCOMPARE(players.size(), roster().size());
}

QTEST_GUILESS_MAIN(TestAutoKick)
#include "tst_autokick.moc"
