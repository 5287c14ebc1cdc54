/*
 * Checks how the bytes of a published property list become an update verdict, and how that verdict
 * becomes the text and buttons shown to the user. The helpers build lists in memory, as XML text
 * or as binary objects joined by index, so that both well-formed and broken input can be written
 * in one line. QtTest runs each test once for every row of the "_data" slot of the same name. The
 * first pair drives the evaluation from raw bytes. The second starts from a hand-filled result, so
 * a parsing failure cannot disturb it.
 */
#include "document/serversettings.h"
#include "update/updatecheck.h"

#include <QtTest>

using yrl::UpdateCheckResult;

// The status is a column type in both data tables, and QtTest handles columns through Qt's
// meta-type system, which this makes the enum known to. The macro has to stand at global scope,
// outside any namespace.
Q_DECLARE_METATYPE(UpdateCheckResult::Status)

namespace {

// The entries go in unescaped, so a caller passes complete key and value elements. That also lets
// a row plant bytes that XML forbids.
QByteArray xmlDictionary(const QByteArray &entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           + entries + "</dict>\n</plist>\n";
}

// The version is not escaped either: a "<" or "&" in it would alter the markup instead of the
// value.
QByteArray xmlVersion(const QByteArray &version)
{
    return xmlDictionary("  <key>yrlmohLinux</key>\n  <string>" + version + "</string>\n");
}

// A hand-made "bplist00" list: two-byte object references, four-byte offsets. Object 0 is the top
// unless said otherwise, which lets a test build shapes no ordinary writer makes.
QByteArray marker(int type, qsizetype length)
{
    // The high half of the first byte is the type, the low half the length. A low half of 15 says
    // that the length follows as an integer object, here always a two-byte one: type 0xA with
    // length 20 gives AF 11 00 14. Lengths above 65535 do not fit.
    QByteArray bytes;
    if (length < 15) {
        bytes.append(char(type << 4 | int(length)));
    } else {
        bytes.append(char(type << 4 | 0xF));
        bytes.append(char(0x11));
        bytes.append(char(length >> 8));
        bytes.append(char(length & 0xFF));
    }
    return bytes;
}

// Two bytes each, high byte first. The width has to agree with the reference size that
// binaryPlist() writes into the trailer.
QByteArray refs(const QList<int> &indexes)
{
    QByteArray bytes;
    for (int i : indexes) {
        bytes.append(char(i >> 8));
        bytes.append(char(i & 0xFF));
    }
    return bytes;
}

// The bytes are not checked to be ASCII, which is what lets a row store an invalid one under the
// string type.
QByteArray ascii(const QByteArray &text)
{
    return marker(0x5, text.size()) + text;
}

// A one-byte integer object, so the value has to fit into a single byte.
QByteArray integer(int value)
{
    return QByteArray(1, char(0x10)) + char(value);
}

QByteArray array(const QList<int> &items)
{
    return marker(0xA, items.size()) + refs(items);
}

// All key references come first, then all value references, paired by position. The count is taken
// from the keys alone, so both lists must be equally long: dict({1}, {2}) gives D1 00 01 00 02.
QByteArray dict(const QList<int> &keys, const QList<int> &values)
{
    return marker(0xD, keys.size()) + refs(keys) + refs(values);
}

// Lays out header, objects, offset table and trailer. An object's position in the list is the
// index by which others refer to it. For dict({1}, {2}), "yrlmohLinux" and "0.1" the objects start
// at 8, 13 and 25, the table at 29, and the whole list takes 73 bytes.
QByteArray binaryPlist(const QList<QByteArray> &objects, int top = 0)
{
    QByteArray bytes = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        // Taken before the object is appended, so it is the position of the object's marker byte,
        // counted from the start of the header.
        offsets.append(quint32(bytes.size()));
        bytes += object;
    }
    const quint64 tableStart = quint64(bytes.size());
    for (quint32 offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char(offset >> shift));
    }
    // The trailer is 32 bytes: six zeros, two sizes and three eight-byte numbers. Readers find it
    // by counting back from the end, so nothing may follow it.
    QByteArray trailer(6, '\0');
    trailer.append(char(4)); // offset size
    trailer.append(char(2)); // reference size
    for (quint64 value : {quint64(objects.size()), quint64(top), tableStart}) {
        for (int shift = 56; shift >= 0; shift -= 8)
            trailer.append(char(value >> shift));
    }
    return bytes + trailer;
}

// {"yrlmohLinux": version, "extra": <object 3>} followed by `more` objects from index 4 on.
QByteArray binaryWithExtra(const QByteArray &version, const QList<QByteArray> &more)
{
    // Key 1 takes object 3, the version, and key 2 takes object 4, the first of `more`. So `more`
    // needs at least one object, and its own references count on from there: its second object is
    // 5.
    QList<QByteArray> objects{dict({1, 2}, {3, 4}), ascii("yrlmohLinux"), ascii("extra"), ascii(version)};
    return binaryPlist(objects + more);
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    // Every row without an answer expects an empty version, so a refused text must not leak into
    // the result.
    void evaluate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<UpdateCheckResult::Status>("status");
        QTest::addColumn<QString>("version");

        const auto upToDate = UpdateCheckResult::UpToDate;
        const auto newer = UpdateCheckResult::NewVersion;
        const auto none = UpdateCheckResult::NoAnswer;

        // The comparison is with yrl::kVersion, so these rows hold only while that is "0.1". Any
        // other text counts as new, whether it sorts lower or differs by one blank; a change of
        // kVersion has to be followed here and in notice_data().
        QTest::newRow("xml, same version") << xmlVersion("0.1") << upToDate << "0.1";
        QTest::newRow("xml, lower number is new") << xmlVersion("0.09") << newer << "0.09";
        QTest::newRow("xml, trailing blank is new") << xmlVersion("0.1 ") << newer << "0.1 ";
        QTest::newRow("xml, other entries ignored")
            << xmlDictionary("  <key>yrlmohMac</key><string>9.9</string>\n"
                             "  <key>history</key><array><string>0.05</string><dict/></array>\n"
                             "  <key>yrlmohLinux</key><string>0.2</string>\n")
            << newer << "0.2";
        // One two-byte and one four-byte character; the latter becomes a surrogate pair in the
        // QString.
        QTest::newRow("xml, non-ascii version") << xmlVersion("0.2 \xce\xb2 \xf0\x9f\x9a\x80") << newer
                                                << QString::fromUtf8("0.2 \xce\xb2 \xf0\x9f\x9a\x80");
        // 64 characters are still accepted; the row with 65 further down marks the other side of
        // the limit.
        QTest::newRow("xml, version of the longest length")
            << xmlVersion(QByteArray(64, '9')) << newer << QString(64, u'9');

        QTest::newRow("binary, same version")
            << binaryPlist({dict({1}, {2}), ascii("yrlmohLinux"), ascii("0.1")}) << upToDate << "0.1";
        QTest::newRow("binary, new version")
            << binaryPlist({dict({1}, {2}), ascii("yrlmohLinux"), ascii("0.09")}) << newer << "0.09";
        // Written by Python's plistlib, which shares the one "0.2" string between three references.
        QTest::newRow("binary from a usual writer, shared string")
            << QByteArray::fromHex("62706c6973743030d30102030404055b79726c6d6f684c696e75785979726c6d6f684d6163556e"
                                   "6f74657353302e32a20406556669786573080f1b252b2f320000000000000101000000000000000"
                                   "700000000000000000000000000000038")
            << newer << "0.2";

        QTest::newRow("missing key") << xmlDictionary("  <key>yrlmohMac</key><string>0.2</string>\n") << none << "";
        QTest::newRow("key in other letter case")
            << xmlDictionary("  <key>YRLmohLinux</key><string>0.2</string>\n") << none << "";
        // The number would read as a fine version, but only a string value counts.
        QTest::newRow("value is a number") << xmlDictionary("  <key>yrlmohLinux</key><real>0.2</real>\n") << none << "";
        QTest::newRow("value is an array")
            << xmlDictionary("  <key>yrlmohLinux</key><array><string>0.2</string></array>\n") << none << "";
        QTest::newRow("binary value is an integer")
            << binaryPlist({dict({1}, {2}), ascii("yrlmohLinux"), integer(2)}) << none << "";
        QTest::newRow("top level is an array")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>yrlmohLinux</string>"
                          "<string>0.2</string></array></plist>")
            << none << "";
        QTest::newRow("top level is a string")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>0.2</string></plist>") << none << "";
        QTest::newRow("web page instead of a list") << QByteArray("<html><body>Not Found</body></html>") << none << "";
        QTest::newRow("empty") << QByteArray() << none << "";
        // The closing lines take 17 bytes, so cutting 20 ends the text inside the version's own
        // closing tag, at "</strin".
        QTest::newRow("xml cut short") << xmlVersion("0.2").chopped(20) << none << "";
        // The cut takes the end of the trailer, so its fields are no longer where a reader
        // counting back from the end looks.
        QTest::newRow("binary cut short")
            << binaryPlist({dict({1}, {2}), ascii("yrlmohLinux"), ascii("0.2")}).chopped(5) << none << "";

        // Published values that cannot be shown in the one-line offer.
        QTest::newRow("empty version") << xmlVersion("") << none << "";
        QTest::newRow("version with a line break") << xmlVersion("0.2\n") << none << "";
        QTest::newRow("version with a right-to-left override") << xmlVersion("0.2\xe2\x80\xae") << none << "";
        QTest::newRow("version too long") << xmlVersion(QByteArray(65, '9')) << none << "";
        QTest::newRow("binary version not utf-8")
            << binaryPlist({dict({1}, {2}), ascii("yrlmohLinux"), ascii("0.2\xff")}) << none << "";

        // Hostile shapes, each with a usable version so that only the guard makes them no answer.
        QTest::newRow("too large") << xmlDictionary("  <key>yrlmohLinux</key><string>0.2</string>\n"
                                                    + QByteArray(64 * 1024, ' '))
                                   << none << "";
        // The arrays are all closed again, so the depth of 600 is the only thing wrong with this
        // list.
        QTest::newRow("xml nested too deep")
            << xmlDictionary("  <key>yrlmohLinux</key><string>0.2</string>\n  <key>deep</key>"
                             + QByteArray("<array>").repeated(600) + QByteArray("</array>").repeated(600) + "\n")
            << none << "";
        // The NUL is added as a counted byte array, since a plain literal would end at it. The
        // explicit length 3 in the next row does the same.
        QTest::newRow("xml with a NUL byte")
            << xmlDictionary("  <key>yrlmohLinux</key><string>0.2</string>\n  <key>x</key><string>a"
                             + QByteArray(1, '\0') + "b</string>\n")
            << none << "";
        QTest::newRow("binary string with NUL") << binaryWithExtra("0.2", {ascii(QByteArray("a\0b", 3))}) << none << "";
        // Every reference to a shared container makes libplist copy it, so a few kilobytes of such
        // references expand into gigabytes.
        QTest::newRow("binary container shared twice")
            << binaryWithExtra("0.2", {array({5, 5}), array({})}) << none << "";
        // Object 4 is an array holding object 0, the dictionary that contains it, so following the
        // references would never end.
        QTest::newRow("binary cycle back to the top") << binaryWithExtra("0.2", {array({0})}) << none << "";
    }

    void evaluate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(UpdateCheckResult::Status, status);
        QFETCH(QString, version);
        const UpdateCheckResult result = yrl::evaluateUpdateDictionary(bytes, QLatin1String(yrl::kVersion));
        QCOMPARE(result.status, status);
        QCOMPARE(result.publishedVersion, version);
    }

    // A new version is offered in the same words in both modes. The other two outcomes stay silent
    // at the start and are reported only from the menu, where a missing answer also beeps.
    void notice_data()
    {
        QTest::addColumn<UpdateCheckResult::Status>("status");
        QTest::addColumn<bool>("reporting");
        QTest::addColumn<bool>("beep");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");

        const QStringList yesNo{"Yes", "No"};
        for (bool reporting : {false, true}) {
            const char *mode = reporting ? "menu: " : "start: ";
            QTest::addRow("%snew version", mode)
                << UpdateCheckResult::NewVersion << reporting << false << "Software update found"
                << "Would you like to download version 0.2 %1?" << yesNo;
        }
        QTest::newRow("start: up to date") << UpdateCheckResult::UpToDate << false << false << ""
                                           << "" << QStringList();
        QTest::newRow("start: no answer") << UpdateCheckResult::NoAnswer << false << false << ""
                                          << "" << QStringList();
        QTest::newRow("menu: up to date")
            << UpdateCheckResult::UpToDate << true << false << "No updates found"
            << "You already have the latest version (0.1) of YRL for Linux." << QStringList{"OK"};
        QTest::newRow("menu: no answer") << UpdateCheckResult::NoAnswer << true << true << "Could not check for updates"
                                         << "The software server is not responding." << QStringList{"I'll try later"};
    }

    // The published text goes into the message as it is, "%1" included.
    void notice()
    {
        QFETCH(UpdateCheckResult::Status, status);
        QFETCH(bool, reporting);
        QFETCH(bool, beep);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        UpdateCheckResult result;
        result.status = status;
        // Without an answer the version keeps its default. The "%1" in the new version would be
        // replaced if the message were filled by a further arg() call after the version went in.
        if (status != UpdateCheckResult::NoAnswer)
            result.publishedVersion = status == UpdateCheckResult::UpToDate ? "0.1" : "0.2 %1";
        const yrl::UpdateNotice notice = yrl::updateNotice(result, reporting, QLatin1String(yrl::kVersion));
        QCOMPARE(notice.beep, beep);
        QCOMPARE(notice.title, title);
        QCOMPARE(notice.message, message);
        QCOMPARE(notice.buttons, buttons);
        // Follows from the status alone, whichever mode asked.
        QCOMPARE(notice.offersDownload, status == UpdateCheckResult::NewVersion);
    }
};

// No widgets or display are needed: notices are compared as plain data.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
