// Up and Down in the console field: which line each key brings back.

#include "run/commandhistory.h"

#include <QTest>

using yrl::CommandHistory;

class TestCommandHistory : public QObject
{
    Q_OBJECT

private slots:
    void walk_data()
    {
        // Steps: "+text" sends text (the field keeps it), "=text" types text, "^" Up, "v" Down.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown"); // the field after each Up or Down
        // The field still shows the line just sent, so the first Up goes one further.
        QTest::newRow("back and forth") << QStringList{"+a", "+b", "^", "^", "v", "v", "v"}
                                        << QStringList{"a", "a", "b", "b", "b"};
        QTest::newRow("typed text comes back")
            << QStringList{"+a", "+b", "=hel", "^", "^", "v", "v"} << QStringList{"b", "a", "b", "hel"};
        QTest::newRow("empty and repeated lines are not kept")
            << QStringList{"+a", "+a", "+", "+b", "=x", "^", "^", "^"} << QStringList{"b", "a", "a"};
        QTest::newRow("nothing sent yet") << QStringList{"=x", "^", "v"} << QStringList{"x", "x"};
        QTest::newRow("a send ends the walk")
            << QStringList{"+a", "+b", "=c", "^", "^", "+z", "^", "v"} << QStringList{"b", "a", "b", "z"};
    }

    void walk()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        CommandHistory history;
        QString field;
        QStringList seen;
        for (const QString &step : steps) {
            if (step.startsWith(u'+')) {
                field = step.mid(1);
                history.add(field);
            } else if (step.startsWith(u'=')) {
                field = step.mid(1);
            } else if (step == u"^") {
                seen << (field = history.previous(field));
            } else {
                seen << (field = history.next(field));
            }
        }
        QCOMPARE(seen, shown);
    }

    void keepsTheNewestAndClears()
    {
        CommandHistory history;
        for (int i = 0; i <= CommandHistory::kCapacity; ++i)
            history.add(QString::number(i));
        QCOMPARE(history.entries().size(), CommandHistory::kCapacity);
        QCOMPARE(history.entries().first(), QString("1"));
        history.clear();
        QCOMPARE(history.previous("typed"), QString("typed"));
    }
};

QTEST_GUILESS_MAIN(TestCommandHistory)
#include "tst_commandhistory.moc"
