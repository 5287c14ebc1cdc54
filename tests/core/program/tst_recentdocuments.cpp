/*
 * Checks the list of recent documents from two sides: adding a path to it, and reading back a
 * stored list. Both must give at most ten absolute paths, newest first, each of them once.
 */
#include "program/recentdocuments.h"

#include <QtTest>

namespace {

// Index 0 is the newest, so a list that is cut loses its highest numbers first.
QStringList numbered(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/srv/doc%1.yrlmoh").arg(i));
    return paths;
}

} // namespace

class TestRecentDocuments : public QObject
{
    Q_OBJECT

private slots:
    void adding_data()
    {
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first document") << QStringList{} << "/srv/a.yrlmoh" << QStringList{"/srv/a.yrlmoh"};
        QTest::newRow("newest first") << QStringList{"/srv/a.yrlmoh"} << "/srv/b.yrlmoh"
                                      << QStringList{"/srv/b.yrlmoh", "/srv/a.yrlmoh"};
        QTest::newRow("again moves to the front, once")
            << QStringList{"/srv/a.yrlmoh", "/srv/b.yrlmoh", "/srv/c.yrlmoh"} << "/srv/b.yrlmoh"
            << QStringList{"/srv/b.yrlmoh", "/srv/a.yrlmoh", "/srv/c.yrlmoh"};
        QTest::newRow("same file by another spelling")
            << QStringList{"/srv/a.yrlmoh"} << "/srv/x/../a.yrlmoh" << QStringList{"/srv/a.yrlmoh"};
        // Ten entries and the new one make eleven; doc9 drops out, and numbered(9) is what stays,
        // doc0 to doc8.
        QTest::newRow("the eleventh pushes out the oldest")
            << numbered(10) << "/srv/new.yrlmoh" << (QStringList{"/srv/new.yrlmoh"} + numbered(9));
        QTest::newRow("relative path is not kept")
            << QStringList{"/srv/a.yrlmoh"} << "a.yrlmoh" << QStringList{"/srv/a.yrlmoh"};
    }

    void adding()
    {
        QFETCH(QStringList, recent);
        QFETCH(QString, path);
        QFETCH(QStringList, after);
        QCOMPARE(yrl::withRecentDocument(recent, path), after);
    }

    // The stored list is a file anyone could have edited.
    void storedListIsCleaned()
    {
        // Sixteen entries: the empty one, the relative one and the second a.yrlmoh go, which
        // leaves thirteen, cut to a.yrlmoh and doc0 to doc8. The cut has to come last; made first,
        // it would leave only seven.
        const QStringList stored = QStringList{"", "relative.yrlmoh", "/srv/a.yrlmoh", "/srv/a.yrlmoh"} + numbered(12);
        const QStringList cleaned = yrl::recentDocumentList(stored);
        QCOMPARE(cleaned, QStringList{"/srv/a.yrlmoh"} + numbered(9));
    }
};

QTEST_GUILESS_MAIN(TestRecentDocuments)
#include "tst_recentdocuments.moc"
