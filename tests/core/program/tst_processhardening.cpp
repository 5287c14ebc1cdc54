#include "program/processhardening.h"

#include <QProcess>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>

class TestProcessHardening : public QObject
{
    Q_OBJECT

private slots:
    // No core dump of this process, none of a child it starts, and no way back for either.
    void noCoreDumps()
    {
        // Core dumps as allowed as this process may make them, so the call has something to undo.
        rlimit before{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &before), 0);
        before.rlim_cur = before.rlim_max;
        QCOMPARE(::setrlimit(RLIMIT_CORE, &before), 0);
        QCOMPARE(::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);

        QString error;
        QVERIFY2(yrl::hardenProcess(&error), qPrintable(error));
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        rlimit after{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &after), 0);
        QCOMPARE(after.rlim_cur, rlim_t(0));
        QCOMPARE(after.rlim_max, rlim_t(0));

        // A child (the game server) inherits the limits, soft and hard.
        QProcess child;
        child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -c; ulimit -H -c")});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("0\n0\n"));
        // Unprivileged, nobody raises a zero hard limit again.
        if (::geteuid() != 0) {
            const rlimit raised{RLIM_INFINITY, RLIM_INFINITY};
            QVERIFY(::setrlimit(RLIMIT_CORE, &raised) != 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
