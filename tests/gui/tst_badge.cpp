/*
 * Checks the application icon and its player-count badge pixel by pixel against the pictures built
 * into the program. The first cases test the raw material: forty-one badge images that load, share
 * one size and differ, and an icns icon that matches its PNG copy. The data-driven case then asks
 * for the badge of a count, builds the expected 128 x 128 picture itself from the plain icon and
 * the badge image, and compares the two. The resources have to be registered before any picture is
 * read, and pictures are brought to one pixel format before they are compared.
 */
#include "aids/badge.h"

#include <QCryptographicHash>
#include <QImageReader>
#include <QSet>
#include <QtTest>

#include <climits>

namespace {

// The badge area as the icon design gives it, origin at the lower left of the 128-point canvas:
// x 78, y 4, 47 wide, 48 high. Kept apart from the program's constant so a wrong placement shows.
const QRect kExpectedBadgeArea(78, 128 - 4 - 48, 47, 48);

QImage argb(const QImage &image)
{
    // QImage's comparison also looks at the format, so two equal pictures held in different
    // formats would count as different without this step.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray pixelHash(const QImage &image)
{
    const QImage plain = argb(image);
    // The hash covers the raw buffer, which works because 32-bit pixels leave no padding at the
    // end of a row: 47 x 4 x 48 = 9024 bytes for a badge. A format with padded rows would bring
    // bytes into the hash that are not part of the picture.
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(plain.constBits()), plain.sizeInBytes()),
        QCryptographicHash::Sha256);
}

} // namespace

class TestBadge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badgeImagesPresentAndDistinct();
    void icnsAndPngCopyShowTheSameIcon();
    void badgeForCount_data();
    void badgeForCount();
};

void TestBadge::initTestCase()
{
    // Resources linked in from a static library are not registered without this call, and the ":/"
    // paths below would then give null images.
    Q_INIT_RESOURCE(yrlmoh);
}

void TestBadge::badgeImagesPresentAndDistinct()
{
    QStringList names;
    for (int n = 1; n <= 40; ++n)
        names << QStringLiteral(":/badge%1.gif").arg(n);
    names << QStringLiteral(":/badge_over_40.gif");

    QSet<QByteArray> pictures;
    for (const QString &name : names) {
        const QImage badge(name);
        QVERIFY2(!badge.isNull(), qPrintable(name));
        QCOMPARE(badge.size(), QSize(47, 48));
        pictures.insert(pixelHash(badge));
    }
    // The set drops duplicates, so two badges with the same pixels would leave 40 pictures for 41
    // names.
    QCOMPARE(pictures.size(), names.size());
}

void TestBadge::icnsAndPngCopyShowTheSameIcon()
{
    if (!QImageReader::supportedImageFormats().contains("icns"))
        QSKIP("no icns reader installed; the program shows the PNG copy");
    QImageReader reader(QStringLiteral(":/yrlmoh_app.icns"));
    QImage entry128;
    // An icns file holds several sizes, so the entries are read one after the other until the 128
    // x 128 one turns up. An entry that cannot be read is a null image, fails the size test and is
    // passed over.
    do {
        const QImage entry = reader.read();
        if (entry.size() == QSize(128, 128))
            entry128 = entry;
    } while (entry128.isNull() && reader.jumpToNextImage());
    QVERIFY2(!entry128.isNull(), "the icns has no 128 x 128 entry");

    const QImage pngCopy(QStringLiteral(":/yrlmoh_app.png"));
    QCOMPARE(argb(entry128), argb(pngCopy));
    QCOMPARE(argb(yrl::plainApplicationIcon()), argb(entry128));
    // An opaque centre shows that the pictures compared above are not simply both blank.
    QCOMPARE(qAlpha(entry128.pixel(64, 64)), 255);
}

void TestBadge::badgeForCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("badgeImage");

    QTest::newRow("no players") << 0 << QString();
    QTest::newRow("negative") << -3 << QString();
    QTest::newRow("most negative") << INT_MIN << QString();
    QTest::newRow("one") << 1 << QStringLiteral(":/badge1.gif");
    QTest::newRow("seven") << 7 << QStringLiteral(":/badge7.gif");
    QTest::newRow("forty") << 40 << QStringLiteral(":/badge40.gif");
    QTest::newRow("forty-one") << 41 << QStringLiteral(":/badge_over_40.gif");
    QTest::newRow("ninety-nine") << 99 << QStringLiteral(":/badge_over_40.gif");
    QTest::newRow("largest") << INT_MAX << QStringLiteral(":/badge_over_40.gif");
}

// Outside the badge area the plain icon stays; inside it every opaque badge pixel lands at its place
// and every transparent one lets the plain icon through.
void TestBadge::badgeForCount()
{
    QFETCH(int, count);
    QFETCH(QString, badgeImage);

    QCOMPARE(yrl::badgeResourceFor(count), badgeImage);
    const QImage plain = argb(yrl::plainApplicationIcon());
    const QImage shown = argb(yrl::badgedIcon(count));
    QCOMPARE(plain.size(), QSize(128, 128));
    QCOMPARE(shown.size(), QSize(128, 128));
    QVERIFY(qAlpha(plain.pixel(64, 64)) == 255);

    if (badgeImage.isEmpty()) {
        QCOMPARE(shown, plain);
        return;
    }

    // Builds the expectation without the program's own drawing code. The area starts at y = 128 -
    // 4 - 48 = 76, so icon pixel (78, 76) is compared with badge pixel (0, 0) and icon pixel (124,
    // 123) with badge pixel (46, 47).
    const QImage badge = argb(QImage(badgeImage));
    QCOMPARE(badge.size(), kExpectedBadgeArea.size());
    int opaquePixels = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            QRgb expected = plain.pixel(x, y);
            if (kExpectedBadgeArea.contains(x, y)) {
                const QRgb badgePixel = badge.pixel(x - kExpectedBadgeArea.x(), y - kExpectedBadgeArea.y());
                // GIF transparency is all or nothing, so testing for 255 separates the two cases
                // and no blending has to be worked out.
                if (qAlpha(badgePixel) == 255) {
                    expected = badgePixel;
                    ++opaquePixels;
                }
            }
            if (shown.pixel(x, y) != expected) {
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is #%3, expected #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected, 8, 16, QLatin1Char('0'))));
            }
        }
    }
    // A badge that is mostly see-through would let a misplaced drawing pass unnoticed.
    QVERIFY(opaquePixels > 47 * 48 / 2);
}

QTEST_MAIN(TestBadge)
#include "tst_badge.moc"
