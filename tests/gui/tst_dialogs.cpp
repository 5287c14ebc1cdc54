// The desktop's own alert panel, answered with the keyboard as an administrator would.
#include "aids/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

class TestDialogs : public QObject
{
    Q_OBJECT

    // Presses a key in the alert as soon as it is on screen; the alert's own loop runs meanwhile.
    static void pressWhenShown(Qt::Key key)
    {
        auto *timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, key] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            QTest::keyClick(box, key);
            // A panel that ignores the key stays open; the test then closes it without an answer.
            QTimer::singleShot(0, box, [box] {
                if (box->isVisible())
                    box->done(-1);
            });
        });
        timer->start(10);
    }

private slots:
    void keyboardAnswers_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        const QStringList saveQuestion{"Yes", "No", "Cancel"};
        QTest::newRow("Escape on the save question is Cancel") << saveQuestion << int(Qt::Key_Escape) << 2;
        QTest::newRow("Return takes the first button") << saveQuestion << int(Qt::Key_Return) << 0;
        QTest::newRow("Escape with Cancel first") << QStringList{"Cancel", "Quit"} << int(Qt::Key_Escape) << 0;
        // Without a way back, Escape gives no answer, and the caller goes on with nothing.
        QTest::newRow("Escape without Cancel answers nothing")
            << QStringList{"Replace", "Keep"} << int(Qt::Key_Escape) << -1;
    }

    void keyboardAnswers()
    {
        QFETCH(QStringList, buttons);
        QFETCH(int, key);
        QFETCH(int, answer);
        DesktopDialogs dialogs;
        pressWhenShown(Qt::Key(key));
        QCOMPARE(
            dialogs.alert(nullptr, "Server configuration changed", "Would you like to save your changes?", buttons),
            answer);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
