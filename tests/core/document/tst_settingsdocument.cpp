/*
 * Checks that server settings survive being written to a property-list document and read back, and
 * that broken or odd input is handled by fixed rules. The kRows table drives most of it: helpers
 * compare, copy or lay out one setting at a time from its row, so a hand-made document and a
 * second XML reader can each stand in for one side of the code under test. initTestCase runs first
 * and fills the sample settings, the saved file and its reload, which later tests only read. Tests
 * with a _data partner run once per data row. Files go into one temporary folder shared by the
 * whole run.
 */
#include "document/settingsdocument.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Only for producing binary lists the way libplist writes them; yrlcore already links it.
#include <plist/plist++.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <variant>

using namespace yrl;

namespace {

// These two empty types are tags. The game type and the schedule need handling of their own, so
// their rows carry a type to branch on instead of a member pointer.
struct GameTypeField {};
struct ScheduleField {};
using TextField = QString ServerSettings::*;
using FlagField = bool ServerSettings::*;
using ListField = QStringList ServerSettings::*;
using Field = std::variant<TextField, FlagField, ListField, GameTypeField, ScheduleField>;

// Ties a document key to the member it is stored in. Which alternative the variant holds also
// decides how the value is written: text, flag, list, game type or schedule.
struct DocumentRow {
    const char *key;
    Field field;
};

// Every setting a document holds, in the order a document lists them after "yrlversion".
const DocumentRow kRows[] = {
    {"serverName", &ServerSettings::serverName},
    {"serverLocation", &ServerSettings::serverLocation},
    {"serverHours", &ServerSettings::serverHours},
    {"adminName", &ServerSettings::adminName},
    {"adminEmail", &ServerSettings::adminEmail},
    {"servMessTime", &ServerSettings::servMessTime},
    {"servMessWait", &ServerSettings::servMessWait},
    {"servMessText", &ServerSettings::servMessText},
    {"enableServMess", &ServerSettings::enableServMess},
    {"leadMessEnabled", &ServerSettings::leadMessEnabled},
    {"maxPingLabel", &ServerSettings::maxPingLabel},
    {"maxPlayersLabel", &ServerSettings::maxPlayersLabel},
    {"maxReconnectLabel", &ServerSettings::maxReconnectLabel},
    {"minPingLabel", &ServerSettings::minPingLabel},
    {"netPortLabel", &ServerSettings::netPortLabel},
    {"setGameSpy", &ServerSettings::setGameSpy},
    {"showInYRLServerList", &ServerSettings::showInYRLServerList},
    {"setRconPass", &ServerSettings::setRconPass},
    {"joinPassword", &ServerSettings::joinPassword},
    {"isOnlineServer", &ServerSettings::isOnlineServer},
    {"onlineServer1", &ServerSettings::onlineServer1},
    {"onlineServer2", &ServerSettings::onlineServer2},
    {"onlineServer3", &ServerSettings::onlineServer3},
    {"joinTimeLabel", &ServerSettings::joinTimeLabel},
    {"respawnTimeLabel", &ServerSettings::respawnTimeLabel},
    {"spectateTimeLabel", &ServerSettings::spectateTimeLabel},
    {"kickTimeLabel", &ServerSettings::kickTimeLabel},
    {"muteMessagesLabel", &ServerSettings::muteMessagesLabel},
    {"unmuteTimeLabel", &ServerSettings::unmuteTimeLabel},
    {"setDiffMapVersion", &ServerSettings::setDiffMapVersion},
    {"enableAutoKick", &ServerSettings::enableAutoKick},
    {"banList", &ServerSettings::banList},
    {"fragLimitLabel", &ServerSettings::fragLimitLabel},
    {"timeLimitLabel", &ServerSettings::timeLimitLabel},
    {"roundLimitLabel", &ServerSettings::roundLimitLabel},
    {"captureLimitLabel", &ServerSettings::captureLimitLabel},
    {"gravityLabel", &ServerSettings::gravityLabel},
    {"botsLabel", &ServerSettings::botsLabel},
    {"setAllowVoting", &ServerSettings::setAllowVoting},
    {"setForceBalance", &ServerSettings::setForceBalance},
    {"setFriendlyFire", &ServerSettings::setFriendlyFire},
    {"setSpectateOwn", &ServerSettings::setSpectateOwn},
    {"setAllowCheating", &ServerSettings::setAllowCheating},
    {"teamKillWarn", &ServerSettings::teamKillWarn},
    {"teamKillKick", &ServerSettings::teamKillKick},
    {"dropHealthPack", &ServerSettings::dropHealthPack},
    {"enableRealism", &ServerSettings::enableRealism},
    {"selectedMaps", &ServerSettings::selectedMaps},
    {"gameType", GameTypeField{}},
    {"schedule", ScheduleField{}},
    {"restartWarnings", &ServerSettings::restartWarnings},
    {"restartWaitsForEmpty", &ServerSettings::restartWaitsForEmpty},
    {"restartWaitLimit", &ServerSettings::restartWaitLimit},
};

// A task as the document keeps it: a dictionary of texts. Written out here from the format, so the
// reader and the writer are both held to it rather than to each other.
QVariantMap taskFields(const ScheduleTask &task)
{
    // The enumerators' integer values index the first two tables, so their order must follow
    // ScheduleTask::Repeat and ScheduleTask::Action. A new or moved enumerator needs the same
    // change here.
    static const char *const repeats[] = {"daily", "weekdays", "hours"};
    static const char *const actions[] = {"restart", "map", "say", "console", "quit"};
    static const char *const days[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    QVariantMap fields;
    fields.insert("enabled", task.enabled ? "1" : "0");
    fields.insert("repeat", repeats[int(task.repeat)]);
    fields.insert("time", task.time.toString("HH:mm"));
    // Bit 0 is Monday and bit 6 Sunday. The sample's 0b0010001 has bits 0 and 4 set and becomes
    // "mon,fri". Other kinds of repeat get no "days" key at all.
    if (task.repeat == ScheduleTask::Repeat::Weekdays) {
        QStringList chosen;
        for (int d = 0; d < 7; ++d)
            if (task.weekdays & (1 << d))
                chosen << days[d];
        fields.insert("days", chosen.join(','));
    }
    // Like "days", "hours" is present only for the kind of repeat that uses it, so a daily task
    // has neither key.
    if (task.repeat == ScheduleTask::Repeat::EveryHours)
        fields.insert("hours", QString::number(task.everyHours));
    fields.insert("action", actions[int(task.action)]);
    // Restarting and quitting take no argument, and the key is then left out rather than written
    // as an empty text.
    if (task.action != ScheduleTask::Action::Restart && task.action != ScheduleTask::Action::Quit)
        fields.insert("argument", task.argument);
    return fields;
}

// Turns the tasks into a list of text dictionaries. That form can be compared as a QVariant, and
// handWrittenDocument recognises it by its type when it picks the XML elements.
QVariantList scheduleValue(const QList<ScheduleTask> &tasks)
{
    QVariantList list;
    for (const ScheduleTask &task : tasks)
        list.append(taskFields(task));
    return list;
}

// Documents from before these settings lack them: they get the defaults, not what the document open
// before had (another server's join password or schedule must not carry over).
bool rowForDefaultWhenMissing(const QByteArray &key)
{
    // The prefix covers restartWaitsForEmpty and restartWaitLimit. It does not match
    // restartWarnings, which is why that key is named separately.
    return key == "joinPassword" || key == "schedule" || key.startsWith("restartWait") || key == "restartWarnings";
}

// Returns a reference into the static table, so it stays valid for the whole run. An unknown key
// is a mistake in the test itself and ends the program, which is also why no return follows the
// loop.
const DocumentRow &rowFor(const QByteArray &key)
{
    for (const DocumentRow &row : kRows) {
        if (key == row.key)
            return row;
    }
    qFatal("no document row %s", key.constData());
}

// Keys in table order. Tests compare this list with both the file's key order and appliedKeys, so
// the order of kRows is itself part of what is checked.
QStringList settingKeys()
{
    QStringList keys;
    for (const DocumentRow &row : kRows)
        keys.append(QLatin1String(row.key));
    return keys;
}

// Wraps one setting in a QVariant so that settings of different types can be compared by the same
// code. The schedule goes through scheduleValue first, so tasks are compared by their document
// fields.
QVariant settingValue(const ServerSettings &s, const DocumentRow &row)
{
    return std::visit(
        [&](auto field) -> QVariant {
            // The branches have to be chosen at compile time: the tag types are not member
            // pointers, so s.*field would not compile for them.
            if constexpr (std::is_same_v<decltype(field), GameTypeField>)
                return s.gameType;
            else if constexpr (std::is_same_v<decltype(field), ScheduleField>)
                return scheduleValue(s.schedule);
            else
                return QVariant::fromValue(s.*field);
        },
        row.field);
}

// Copies a single setting and leaves the others alone. Tests build their expected settings with
// it: they start from the sample and replace just the rows that should come from elsewhere.
void copySetting(ServerSettings &to, const ServerSettings &from, const DocumentRow &row)
{
    std::visit(
        [&](auto field) {
            if constexpr (std::is_same_v<decltype(field), GameTypeField>)
                to.gameType = from.gameType;
            else if constexpr (std::is_same_v<decltype(field), ScheduleField>)
                to.schedule = from.schedule;
            else
                to.*field = from.*field;
        },
        row.field);
}

// The value a document must hold for a setting: texts as they are, flags "1"/"0", the game type as
// decimal text, lists as lists.
QVariant documentValue(const ServerSettings &s, const DocumentRow &row)
{
    // get_if gives a pointer to the stored member pointer, or null for another kind of row. In
    // s.**flag the inner star fetches the member pointer and .* applies it to s.
    if (const auto *flag = std::get_if<FlagField>(&row.field))
        return QString(s.**flag ? QStringLiteral("1") : QStringLiteral("0"));
    if (std::holds_alternative<GameTypeField>(row.field))
        return QString::number(s.gameType);
    // Texts, string lists and the schedule already have their document form here, so only flags
    // and the game type needed converting above.
    return settingValue(s, row);
}

// Settings in which every value differs from the defaults, with text that XML has to escape.
ServerSettings sampleSettings()
{
    // initTestCase fails if a value here equals its default, so a setting added to kRows needs a
    // line here as well. Some texts look like numbers but carry a leading blank or zero, such as "
    // 12" and "0800"; a round trip through a number would change them.
    ServerSettings s;
    s.serverName = QStringLiteral("Sample <&> \"Server\" \u00e4\u00df \U0001F600");
    s.serverLocation = QStringLiteral("Berlin, Earth");
    s.serverHours = QStringLiteral("nights only");
    s.adminName = QStringLiteral("Ada O'Neil");
    s.adminEmail = QStringLiteral("ada@example.net");
    s.enableServMess = false;
    s.servMessTime = QStringLiteral("06");
    s.servMessWait = QStringLiteral(" 12");
    // Line breaks, a tab, a trailing newline and "]]>" all have to come back exactly, so a reader
    // that trimmed text or folded blanks would fail.
    s.servMessText = QStringLiteral("First line\nSecond & <third>\n\ttabbed ]]> end\n");
    s.leadMessEnabled = false;
    s.netPortLabel = QStringLiteral("12300");
    s.setRconPass = QStringLiteral("s3cret</string>pass");
    s.joinPassword = QStringLiteral("friends & <family>");
    s.maxPlayersLabel = QStringLiteral("24");
    s.minPingLabel = QStringLiteral("5");
    s.maxPingLabel = QStringLiteral("250");
    s.maxReconnectLabel = QStringLiteral("3");
    s.setGameSpy = false;
    s.showInYRLServerList = false;
    s.isOnlineServer = false;
    s.onlineServer1 = QStringLiteral("master.example.com");
    s.onlineServer2 = QStringLiteral("master2.example.com");
    s.onlineServer3 = QStringLiteral("10.1.1.1:27900");
    s.joinTimeLabel = QStringLiteral("30");
    s.respawnTimeLabel = QStringLiteral("7");
    s.spectateTimeLabel = QStringLiteral("120");
    s.kickTimeLabel = QStringLiteral("600");
    s.muteMessagesLabel = QStringLiteral("2");
    s.unmuteTimeLabel = QStringLiteral("20");
    s.setDiffMapVersion = true;
    s.enableAutoKick = false;
    // The addresses are in neither numeric nor alphabetical order, and the maps below are out of
    // order too. A list that got sorted on the way would no longer match.
    s.banList = {QStringLiteral("10.0.0.9"), QStringLiteral("1.2.3.4"), QStringLiteral("10.0.0.10")};
    s.fragLimitLabel = QStringLiteral("0");
    s.timeLimitLabel = QStringLiteral("30");
    s.roundLimitLabel = QStringLiteral("5");
    s.captureLimitLabel = QStringLiteral("3");
    s.gravityLabel = QStringLiteral("0800");
    s.botsLabel = QStringLiteral("4");
    s.setAllowVoting = false;
    s.setAllowCheating = true;
    s.setForceBalance = true;
    s.setFriendlyFire = true;
    s.setSpectateOwn = false;
    s.teamKillWarn = QStringLiteral("3");
    s.teamKillKick = QStringLiteral("5");
    s.dropHealthPack = false;
    s.enableRealism = false;
    s.gameType = 3;
    s.selectedMaps = {QStringLiteral("obj/obj_team4"), QStringLiteral("obj/obj_team1"),
                      QStringLiteral("obj/obj_team2")};
    // The tasks set only what they need and take the remaining fields from ScheduleTask's
    // defaults. Between them they cover weekday and hourly repeats, a disabled task, and actions
    // with and without an argument.
    ScheduleTask restart;
    restart.time = QTime(5, 0);
    restart.action = ScheduleTask::Action::Restart;
    ScheduleTask evening;
    evening.repeat = ScheduleTask::Repeat::Weekdays;
    evening.weekdays = 0b0010001; // Monday and Friday
    evening.time = QTime(20, 30);
    evening.action = ScheduleTask::Action::ChangeMap;
    evening.argument = QStringLiteral("obj/obj_team2");
    ScheduleTask hourly;
    hourly.repeat = ScheduleTask::Repeat::EveryHours;
    hourly.everyHours = 6;
    hourly.time = QTime(1, 15);
    hourly.argument = QStringLiteral("Visit <our> \"site\" & more \u00e4");
    // The one disabled task in the sample, which makes "enabled" appear as "0" as well as "1".
    hourly.enabled = false;
    ScheduleTask console;
    console.time = QTime(23, 59);
    console.action = ScheduleTask::Action::Console;
    console.argument = QStringLiteral("/g_gravity 800");
    ScheduleTask quit;
    quit.time = QTime(0, 0);
    quit.action = ScheduleTask::Action::Quit;
    s.schedule = {restart, evening, hourly, console, quit};
    s.restartWarnings = QStringLiteral("2m Back in a moment\n5s Now!\n");
    s.restartWaitsForEmpty = true;
    s.restartWaitLimit = QStringLiteral("45");
    return s;
}

// toHtmlEscaped replaces <, >, & and the double quote. The names it uses are also predefined in
// XML, so the result can stand in an element as it is.
QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray stringElement(const QString &text)
{
    return "<string>" + escaped(text) + "</string>";
}

// A document written by hand, so the reader is checked against the format rather than against the
// writer. `rawValues` replaces a key's value element; `omit` leaves keys out; a null version leaves
// "yrlversion" out.
QByteArray handWrittenDocument(const ServerSettings &s, const QHash<QByteArray, QByteArray> &rawValues = {},
                               const QList<QByteArray> &omit = {}, const QByteArray &version = "0.1")
{
    // The text is put together by plain appending, so raw values reach the reader byte for byte,
    // even when they are not valid UTF-8 or not valid for their key.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // The test is for null, not for empty: QByteArray() drops the key, whereas an empty but
    // non-null version would still write it with an empty text.
    if (!version.isNull())
        xml += "<key>yrlversion</key>" + stringElement(QString::fromUtf8(version)) + "\n";
    for (const DocumentRow &row : kRows) {
        if (omit.contains(row.key))
            continue;
        xml += "<key>" + QByteArray(row.key) + "</key>";
        // A raw value has to bring its own element tags and escaping, for example
        // "<integer>2</integer>" for gameType.
        if (rawValues.contains(row.key)) {
            xml += rawValues.value(row.key);
        } else {
            const QVariant value = documentValue(s, row);
            // The type documentValue returned picks the shape: a QVariantList becomes an array of
            // dictionaries, a QStringList an array of strings, and everything else one string.
            if (value.typeId() == QMetaType::QVariantList) {
                xml += "<array>";
                for (const QVariant &task : value.toList()) {
                    xml += "<dict>";
                    // A QVariantMap is walked in key order, so "action" comes before "repeat" and
                    // "time". The reader therefore has to find a task's fields by key and not by
                    // position.
                    const QVariantMap fields = task.toMap();
                    for (auto it = fields.begin(); it != fields.end(); ++it)
                        xml += "<key>" + it.key().toUtf8() + "</key>" + stringElement(it.value().toString());
                    xml += "</dict>";
                }
                xml += "</array>";
            } else if (value.typeId() == QMetaType::QStringList) {
                xml += "<array>";
                for (const QString &item : value.toStringList())
                    xml += stringElement(item);
                xml += "</array>";
            } else {
                xml += stringElement(value.toString());
            }
        }
        xml += "\n";
    }
    return xml + "</dict>\n</plist>\n";
}

// A document as another XML reader sees it: keys in file order and their values.
struct ParsedDocument {
    // Only the top-level keys are listed. Keys inside a schedule's task dictionaries end up in the
    // values instead.
    QStringList keys;
    QVariantMap values;
    // Stays false until the parser has reached the end without an error.
    bool ok = false;
};

// Walks the elements in order and remembers the last key, so the next string or array is stored
// under it. It knows just the elements a settings document uses: an integer, for instance, would
// be passed over and its key would have no value.
ParsedDocument parseWithQt(const QByteArray &xml)
{
    ParsedDocument doc;
    QXmlStreamReader reader(xml);
    QString key;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"key") {
            key = reader.readElementText();
            doc.keys.append(key);
        } else if (reader.name() == u"string") {
            doc.values.insert(key, reader.readElementText());
        } else if (reader.name() == u"array") {
            // An array's items are gathered in two lists because the element alone does not say
            // whether it holds texts or tasks.
            QStringList items;
            QVariantList dictionaries;
            // readNextStartElement returns false at the array's closing tag, which ends the loop
            // with the outer loop in the right place to go on. Each item has to be read to its own
            // end tag first, or the nesting would slip.
            while (reader.readNextStartElement()) {
                if (reader.name() != u"dict") {
                    items.append(reader.readElementText());
                    continue;
                }
                QVariantMap fields;
                QString field;
                // Takes key and value elements in turn until the dictionary closes. Consuming them
                // here keeps the task's keys out of doc.keys.
                while (reader.readNextStartElement()) {
                    if (reader.name() == u"key")
                        field = reader.readElementText();
                    else
                        fields.insert(field, reader.readElementText());
                }
                dictionaries.append(fields);
            }
            // The type is decided by what was found, so an empty array is stored as an empty
            // QStringList. The sample's schedule holds tasks and therefore comes out as a
            // QVariantList, matching documentValue.
            if (dictionaries.isEmpty())
                doc.values.insert(key, items);
            else
                doc.values.insert(key, dictionaries);
        }
    }
    doc.ok = !reader.hasError();
    return doc;
}

// Converts through libplist's own writer, so the binary tests use real output and not only the
// hand-made layout below. The result is empty if libplist cannot parse the XML.
QByteArray toBinary(const QByteArray &xml)
{
    const std::unique_ptr<PList::Structure> root(PList::Structure::FromXml(xml.toStdString()));
    if (!root)
        return {};
    // The QByteArray copies the bytes, so it stays valid after the vector and the tree behind root
    // are gone.
    const std::vector<char> bin = root->ToBin();
    return QByteArray(bin.data(), qsizetype(bin.size()));
}

// Object references in a binary list are big-endian: ref(258) gives the bytes 00 00 01 02. The
// width of four has to match the reference size written in binaryDocument.
QByteArray ref(quint32 index)
{
    QByteArray bytes;
    for (int i = 3; i >= 0; --i)
        bytes += char((index >> (8 * i)) & 0xFF);
    return bytes;
}

// A binary property list laid out by hand (4-byte offsets and references): a dictionary whose only key
// "serverName" holds object 2; `valueObjects` are objects 2, 3, ...
QByteArray binaryDocument(const QList<QByteArray> &valueObjects)
{
    // Object 0 is a dictionary with one entry, whose key is object 1 and whose value is object 2.
    // In a type byte the high half is the kind and the low half the count: 0xD1 is a dictionary of
    // one pair, and 0x5A an ASCII string of ten characters, the length of "serverName".
    const QList<QByteArray> objects =
        QList<QByteArray>{char('\xD1') + ref(1) + ref(2), "\x5AserverName"} + valueObjects;
    QByteArray out("bplist00");
    // Offsets are noted as the objects are appended, counted from the start of the file. The
    // header takes 8 bytes and the dictionary 9, so the first three objects begin at 8, 17 and 28.
    QList<quint32> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint32(out.size()));
        out += object;
    }
    const quint64 tableOffset = quint64(out.size());
    const auto appendBigEndian = [&out](quint64 value, int bytes) {
        for (int i = bytes - 1; i >= 0; --i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    for (quint32 offset : offsets)
        appendBigEndian(offset, 4);
    // The file ends in a trailer of 32 bytes: six unused, two sizes and three 8-byte numbers.
    // Readers find it by counting back from the end, so nothing may be appended after it.
    out += QByteArray(6, '\0');
    out += char(4); // offset size
    out += char(4); // reference size
    appendBigEndian(quint64(objects.size()), 8);
    appendBigEndian(0, 8); // top object
    appendBigEndian(tableOffset, 8);
    return out;
}

// Gives the permission bits without the file type. A failed stat gives 0, which matches none of
// the modes the tests expect, so a file that was never written fails the comparison.
mode_t fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// A file that cannot be opened looks the same as an empty one, so callers should expect contents
// that are not empty.
QByteArray fileContents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. It reports success only if opening worked and all bytes were
// accepted.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Qt Test calls initTestCase before the other slots, and calls each _data slot just before the
// test it feeds. Apart from the temporary folder, the members are set once there and treated as
// read-only; a test that changed them would affect those after it.
class TestSettingsDocument : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void savedDocumentHoldsEverySetting_data();
    void savedDocumentHoldsEverySetting();
    void savedDocumentKeyOrderAndReload();
    void emptyValuesRoundTrip();
    void controlCharactersNeverReachTheXml_data();
    void controlCharactersNeverReachTheXml();
    void binaryListReadsLikeXml();
    void handBuiltBinaryList();

    void version_data();
    void version();
    void missingKeysKeepCurrentValues_data();
    void missingKeysKeepCurrentValues();
    void flagText_data();
    void flagText();
    void gameTypeIndex_data();
    void gameTypeIndex();
    void unexpectedValueKinds_data();
    void unexpectedValueKinds();
    void scheduleEntries_data();
    void scheduleEntries();

    void damagedInputChangesNothing_data();
    void damagedInputChangesNothing();
    void unreadablePathIsDamaged_data();
    void unreadablePathIsDamaged();

    void writtenFileIsOwnerOnly_data();
    void writtenFileIsOwnerOnly();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();

private:
    // Removes the folder and its contents when the test object is destroyed, so tests need not
    // delete their files.
    QTemporaryDir m_dir;
    ServerSettings m_sample;
    // The saved sample as Qt's XML reader sees it, which judges the writer without relying on the
    // reader under test.
    ParsedDocument m_saved;
    // The same file read by readSettingsDocumentFile on top of the defaults.
    DocumentReadResult m_loaded;
};

void TestSettingsDocument::controlCharactersNeverReachTheXml_data()
{
    QTest::addColumn<QString>("field"); // serverName, servMessText or a ban-list entry
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("one-line field loses a line break and a tab") << "serverName"
                                                                 << "Fast\n\tFun"
                                                                 << "FastFun";
    // The literal is split because a hex escape takes as many hex digits as follow: "\x01B" would
    // be one character. Only the controls are dropped, so "[31m" stays behind as ordinary text
    // once its escape character is gone.
    QTest::newRow("one-line field loses C0, DEL and C1 controls") << "serverName"
                                                                  << QString("A\x01"
                                                                             "B\x1b"
                                                                             "[31mC\x7f")
                                                                         + QChar(0x85) + "D"
                                                                  << "AB[31mCD";
    QTest::newRow("messages keep line breaks and tabs") << "servMessText"
                                                        << "one\ttab\ntwo"
                                                        << "one\ttab\ntwo";
    // Of "\r\n" only the line feed stays. The NUL is added as a QChar because a plain literal
    // would end at it.
    QTest::newRow("messages lose carriage returns and other controls")
        << "servMessText" << QString("one\r\ntwo") + QChar(0) + QString("\x08\rthree") << "one\ntwothree";
    // U+FFFE is not allowed in XML, and U+D800 is half of a surrogate pair with no second half
    // after it. Both vanish and "xy" is left.
    QTest::newRow("non-characters and lone surrogates go")
        << "serverName" << QString("x") + QChar(0xfffe) + QChar(0xd800) + "y"
        << "xy";
    // The emoji is two surrogates in a QString. A filter that judged each code unit by itself
    // would drop both halves, so this row is the counterpart to the lone surrogate above.
    QTest::newRow("characters beyond the basic plane stay")
        << "serverName" << QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xae")
        << QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x8e\xae");
    QTest::newRow("list entries too") << "banList"
                                      << "10.0.0.1\x02"
                                      << "10.0.0.1";
}

// Other property-list readers refuse a file that is not well-formed XML.
void TestSettingsDocument::controlCharactersNeverReachTheXml()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    ServerSettings s = ServerSettings::defaults();
    // The column names just one of three places, and any other name falls through to the ban list,
    // here and where the value is read back.
    if (field == "serverName")
        s.serverName = typed;
    else if (field == "servMessText")
        s.servMessText = typed;
    else
        s.banList = QStringList{typed};
    // The XML is judged by Qt's parser first and read back afterwards. A lenient reader alone
    // could accept a control character that other programs refuse.
    const QByteArray xml = yrl::settingsDocumentXml(s);
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

    const DocumentReadResult read = yrl::readSettingsDocument(xml, ServerSettings::defaults());
    QCOMPARE(read.status, DocumentReadResult::Ok);
    // value(0) gives an empty text if the ban list came back empty, so the comparison below fails
    // normally instead of indexing past the end.
    const QString back = field == "serverName"     ? read.settings.serverName
                         : field == "servMessText" ? read.settings.servMessText
                                                   : read.settings.banList.value(0);
    QCOMPARE(back, saved);
}

void TestSettingsDocument::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sample = sampleSettings();
    // The reload starts from the defaults, so a setting equal to its default would look right even
    // if it had never been written or read. A failure here also keeps the other tests from
    // running.
    for (const DocumentRow &row : kRows) {
        if (settingValue(m_sample, row) == settingValue(ServerSettings::defaults(), row))
            QFAIL(qPrintable(QStringLiteral("sample value of %1 equals the default").arg(QLatin1String(row.key))));
    }

    const QString path = m_dir.filePath(QStringLiteral("sample.yrlmoh"));
    QString error;
    QVERIFY2(writeSettingsDocument(path, m_sample, &error), qPrintable(error));
    // One file is read in two ways, by Qt's parser and by the code under test. The reload's status
    // is left for savedDocumentKeyOrderAndReload to check.
    m_saved = parseWithQt(fileContents(path));
    QVERIFY(m_saved.ok);
    m_loaded = readSettingsDocumentFile(path, ServerSettings::defaults());
}

void TestSettingsDocument::savedDocumentHoldsEverySetting_data()
{
    QTest::addColumn<QByteArray>("key");
    // Each setting gets its own row, so a failure names the key. Only the key travels through the
    // data table, and the test finds the row again with rowFor.
    for (const DocumentRow &row : kRows)
        QTest::newRow(row.key) << QByteArray(row.key);
}

void TestSettingsDocument::savedDocumentHoldsEverySetting()
{
    QFETCH(QByteArray, key);
    const DocumentRow &row = rowFor(key);
    // The first comparison checks the writer against the expected document value, the second the
    // reader against the original setting. Together they show which side went wrong.
    QCOMPARE(m_saved.values.value(QString::fromLatin1(key)), documentValue(m_sample, row));
    QCOMPARE(settingValue(m_loaded.settings, row), settingValue(m_sample, row));
}

void TestSettingsDocument::savedDocumentKeyOrderAndReload()
{
    // "yrlversion" must come first, followed by the settings in table order. It is not a setting,
    // so it does not appear in appliedKeys below.
    QCOMPARE(m_saved.keys, QStringList{QStringLiteral("yrlversion")} + settingKeys());
    QCOMPARE(m_saved.values.value(QStringLiteral("yrlversion")), QVariant(QStringLiteral("0.1")));

    QCOMPARE(m_loaded.status, DocumentReadResult::Ok);
    QVERIFY(m_loaded.settings == m_sample);
    QCOMPARE(m_loaded.appliedKeys, settingKeys());
    QVERIFY(m_loaded.versionCurrent);
    QVERIFY(!m_loaded.unexpectedValues);
    QVERIFY(m_loaded.onlineFlagPresent);
}

// Empty texts and lists are what a default document holds; they must come back empty, not missing.
void TestSettingsDocument::emptyValuesRoundTrip()
{
    // The document is read on top of m_sample, where these fields are filled. If an empty value
    // were left out or taken as missing, the sample's value would show through, for example game
    // type 3 instead of 0.
    ServerSettings empty = ServerSettings::defaults();
    empty.serverName.clear();
    empty.onlineServer1.clear();
    empty.banList.clear();
    empty.selectedMaps.clear();
    empty.gameType = 0;

    const DocumentReadResult result = readSettingsDocument(settingsDocumentXml(empty), m_sample);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QVERIFY(result.settings == empty);
    QVERIFY(!result.unexpectedValues);
}

void TestSettingsDocument::binaryListReadsLikeXml()
{
    const QByteArray binary = toBinary(settingsDocumentXml(m_sample));
    // toBinary returns nothing on failure, so the header is checked first to tell a failed
    // conversion from a reader problem.
    QVERIFY(binary.startsWith("bplist00"));

    const DocumentReadResult result = readSettingsDocument(binary, ServerSettings::defaults());
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QVERIFY(result.settings == m_sample);
    QCOMPARE(result.appliedKeys, settingKeys());
    QVERIFY(result.versionCurrent);
    QVERIFY(!result.unexpectedValues);
}

// Keeps the hand-built hostile binary lists below honest: the same layout with a plain value reads.
void TestSettingsDocument::handBuiltBinaryList()
{
    // "\x52hi" is an ASCII string of two characters and becomes object 2. Reading on top of
    // m_sample makes the fallback visible, since the sample differs from the defaults in those
    // settings.
    const DocumentReadResult result = readSettingsDocument(binaryDocument({"\x52hi"}), m_sample);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QCOMPARE(result.settings.serverName, QStringLiteral("hi"));
    // The join password and the schedule it lacks take their defaults.
    QCOMPARE(result.appliedKeys,
             (QStringList{QStringLiteral("serverName"), QStringLiteral("joinPassword"), QStringLiteral("schedule"),
                          QStringLiteral("restartWarnings"), QStringLiteral("restartWaitsForEmpty"),
                          QStringLiteral("restartWaitLimit")}));
}

void TestSettingsDocument::version_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("current");
    QTest::newRow("this version") << QByteArray("0.1") << true;
    QTest::newRow("older") << QByteArray("0.0.9") << false;
    QTest::newRow("newer") << QByteArray("0.2") << false;
    // The version is compared as exact text, so one trailing blank already makes it a different
    // one.
    QTest::newRow("trailing blank") << QByteArray("0.1 ") << false;
    QTest::newRow("missing") << QByteArray() << false;
}

void TestSettingsDocument::version()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, current);
    // A different or missing version is only reported. The status stays Ok and all settings are
    // still read.
    const DocumentReadResult result =
        readSettingsDocument(handWrittenDocument(m_sample, {}, {}, version), ServerSettings::defaults());
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QCOMPARE(result.versionCurrent, current);
    QVERIFY(result.settings == m_sample);
}

void TestSettingsDocument::missingKeysKeepCurrentValues_data()
{
    QTest::addColumn<QList<QByteArray>>("omit");
    QTest::newRow("bots and ban list") << QList<QByteArray>{"botsLabel", "banList"};
    QTest::newRow("game type and rotation") << QList<QByteArray>{"gameType", "selectedMaps"};
    // This row is the one that exercises onlineFlagPresent, which tells a missing flag apart from
    // one that was off.
    QTest::newRow("online flag") << QList<QByteArray>{"isOnlineServer"};
    // Documents from before the join password lack it: they are public, whatever was open before.
    QTest::newRow("join password") << QList<QByteArray>{"joinPassword", "serverName"};
    QTest::newRow("schedule") << QList<QByteArray>{"schedule", "restartWarnings", "restartWaitsForEmpty",
                                                   "restartWaitLimit"};
    QList<QByteArray> all;
    for (const DocumentRow &row : kRows)
        all.append(row.key);
    // Every setting is left out, but "yrlversion" is still written, so the dictionary is not
    // literally empty. It must still read as Ok.
    QTest::newRow("empty dictionary") << all;
}

void TestSettingsDocument::missingKeysKeepCurrentValues()
{
    QFETCH(QList<QByteArray>, omit);
    // The values are chosen to show where a result came from. Bots "6" against the sample's "4"
    // reveals a kept value, and restartWaitsForEmpty is on while its default is off, so a value
    // wrongly carried over would be noticed.
    ServerSettings current = ServerSettings::defaults();
    current.botsLabel = QStringLiteral("6");
    current.banList = {QStringLiteral("192.168.0.7")};
    current.gameType = 1;
    current.joinPassword = QStringLiteral("letmein");
    current.serverName = QStringLiteral("The one open before");
    current.schedule = {m_sample.schedule.first()};
    current.restartWarnings = QStringLiteral("1m Another server's warning");
    current.restartWaitsForEmpty = true;
    current.restartWaitLimit = QStringLiteral("5");

    const DocumentReadResult result = readSettingsDocument(handWrittenDocument(m_sample, {}, omit), current);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QVERIFY(!result.unexpectedValues);

    // Starts from a full read and corrects it for each omitted key. With "joinPassword" and
    // "serverName" omitted, the password becomes the default and still counts as applied, while
    // the name stays "The one open before" and leaves the applied list.
    ServerSettings expected = m_sample;
    QStringList applied = settingKeys();
    for (const QByteArray &key : omit) {
        if (rowForDefaultWhenMissing(key)) {
            // The default, and applied like a value the document held.
            copySetting(expected, ServerSettings::defaults(), rowFor(key));
            continue;
        }
        copySetting(expected, current, rowFor(key));
        applied.removeOne(QString::fromLatin1(key));
    }
    QVERIFY(result.settings == expected);
    QCOMPARE(result.appliedKeys, applied);
    QCOMPARE(result.onlineFlagPresent, !omit.contains("isOnlineServer"));
}

void TestSettingsDocument::flagText_data()
{
    // Only the exact text "1" means on. Other texts mean off and are not reported as unexpected,
    // unlike a value of another kind.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("on");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("true") << QByteArray("true") << false;
    QTest::newRow("2") << QByteArray("2") << false;
    QTest::newRow("01") << QByteArray("01") << false;
    QTest::newRow("1 with blank") << QByteArray(" 1") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestSettingsDocument::flagText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, on);
    ServerSettings current = ServerSettings::defaults();
    // The flag starts as the opposite of the expected result, so a reader that skipped the value
    // would fail in every row.
    current.setFriendlyFire = !on;

    const DocumentReadResult result = readSettingsDocument(
        handWrittenDocument(m_sample, {{"setFriendlyFire", "<string>" + text + "</string>"}}), current);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QCOMPARE(result.settings.setFriendlyFire, on);
    QVERIFY(result.applied(QStringLiteral("setFriendlyFire")));
    QVERIFY(!result.unexpectedValues);
}

void TestSettingsDocument::gameTypeIndex_data()
{
    // Valid items are 0 to 3. Leading zeros are accepted, so "02" is 2, but the whole text has to
    // be a number within that range.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("index"); // -1: not an item, the current one stays
    QTest::newRow("first item") << QByteArray("<string>0</string>") << 0;
    QTest::newRow("last item") << QByteArray("<string>3</string>") << 3;
    QTest::newRow("leading zero") << QByteArray("<string>02</string>") << 2;
    QTest::newRow("one past the list") << QByteArray("<string>4</string>") << -1;
    QTest::newRow("17") << QByteArray("<string>17</string>") << -1;
    // Too large even for 64 bits, so the conversion itself has to fail rather than wrap round to
    // some valid item.
    QTest::newRow("huge") << QByteArray("<string>99999999999999999999</string>") << -1;
    QTest::newRow("-1") << QByteArray("<string>-1</string>") << -1;
    QTest::newRow("abc") << QByteArray("<string>abc</string>") << -1;
    QTest::newRow("trailing letters") << QByteArray("<string>2x</string>") << -1;
    QTest::newRow("empty") << QByteArray("<string></string>") << -1;
    // The number would be valid, but the document keeps the game type as text, so an integer
    // element counts as the wrong kind.
    QTest::newRow("integer element") << QByteArray("<integer>2</integer>") << -1;
}

void TestSettingsDocument::gameTypeIndex()
{
    QFETCH(QByteArray, value);
    QFETCH(int, index);
    ServerSettings current = ServerSettings::defaults();
    // None of the accepted rows yields 1 and the sample holds 3, so a result of 1 can only be the
    // kept value.
    current.gameType = 1;

    const DocumentReadResult result =
        readSettingsDocument(handWrittenDocument(m_sample, {{"gameType", value}}), current);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QCOMPARE(result.settings.gameType, index < 0 ? current.gameType : index);
    QCOMPARE(result.unexpectedValues, index < 0);
    QCOMPARE(result.applied(QStringLiteral("gameType")), index >= 0);
    // A refused game type must not take the map rotation with it; the maps still come from the
    // document.
    QCOMPARE(result.settings.selectedMaps, m_sample.selectedMaps);
}

void TestSettingsDocument::unexpectedValueKinds_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("array for text") << QByteArray("serverName") << QByteArray("<array><string>x</string></array>");
    QTest::newRow("integer for number text") << QByteArray("maxPlayersLabel") << QByteArray("<integer>12</integer>");
    QTest::newRow("real for number text") << QByteArray("gravityLabel") << QByteArray("<real>800.5</real>");
    QTest::newRow("date for text") << QByteArray("adminName") << QByteArray("<date>2020-01-01T00:00:00Z</date>");
    QTest::newRow("data for text") << QByteArray("setRconPass") << QByteArray("<data>AAEC</data>");
    QTest::newRow("dictionary for text") << QByteArray("serverHours")
                                         << QByteArray("<dict><key>a</key><string>b</string></dict>");
    // 0xC3 starts a two-byte sequence, but 0x28 is not a continuation byte, so the text cannot be
    // decoded.
    QTest::newRow("text that is not UTF-8")
        << QByteArray("serverLocation") << QByteArray("<string>\xC3\x28 x</string>");
    // The sample turns this flag off, so its default is on. Had <false/> been taken as a value,
    // the flag would be off and the comparison would fail. The integer 1 in the next row works the
    // same way with the values swapped.
    QTest::newRow("boolean for flag") << QByteArray("setGameSpy") << QByteArray("<false/>");
    QTest::newRow("integer 1 for flag") << QByteArray("setAllowCheating") << QByteArray("<integer>1</integer>");
    QTest::newRow("text for ban list") << QByteArray("banList") << QByteArray("<string>10.0.0.9</string>");
    QTest::newRow("ban list holding an array") << QByteArray("banList") << QByteArray("<array><array/></array>");
    // One bad item refuses the whole list: the map before it is not kept, and the current rotation
    // stays.
    QTest::newRow("rotation holding a number")
        << QByteArray("selectedMaps")
        << QByteArray("<array><string>obj/obj_team4</string><integer>2</integer></array>");
}

// A value of the wrong kind is treated like a missing key, but reported so the document counts as changed.
void TestSettingsDocument::unexpectedValueKinds()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    const ServerSettings current = ServerSettings::defaults();

    const DocumentReadResult result = readSettingsDocument(handWrittenDocument(m_sample, {{key, value}}), current);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    QVERIFY(result.unexpectedValues);
    QVERIFY(result.versionCurrent);

    // Just the one setting falls back to the current value. All others must come from the
    // document, so a single bad value cannot stop the rest from being read.
    ServerSettings expected = m_sample;
    copySetting(expected, current, rowFor(key));
    QVERIFY(result.settings == expected);
    QStringList applied = settingKeys();
    applied.removeOne(QString::fromLatin1(key));
    QCOMPARE(result.appliedKeys, applied);
}

namespace {

// Builds one task dictionary. A value that starts with '<' is used as a finished element, which
// lets a row supply the wrong kind; other values are wrapped in a string element without escaping.
QByteArray taskXml(const QList<std::pair<QByteArray, QByteArray>> &fields)
{
    QByteArray xml = "<dict>";
    for (const auto &[key, value] : fields)
        xml += "<key>" + key + "</key>" + (value.startsWith('<') ? value : "<string>" + value + "</string>");
    return xml + "</dict>";
}

// Repeat, time and action are enough for a task; "enabled" is left out. The rows put it after a
// bad entry to show that reading goes on past the bad one.
const QByteArray kGoodTask = taskXml({{"repeat", "daily"}, {"time", "05:00"}, {"action", "restart"}});

} // namespace

void TestSettingsDocument::scheduleEntries_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("kept"); // the tasks read, as scheduleTaskText words them
    QTest::addColumn<bool>("unexpected");
    const QStringList good{QStringLiteral("daily at 05:00: restart the server")};

    QTest::newRow("a task") << "<array>" + kGoodTask + "</array>" << good << false;
    // An unknown key is ignored without a report, while an unknown action, as in a later row,
    // drops the task and is reported.
    QTest::newRow("keys of a newer version are ignored")
        << "<array>" + taskXml({{"repeat", "daily"}, {"time", "05:00"}, {"action", "restart"}, {"jitter", "5"}})
               + "</array>"
        << good << false;
    QTest::newRow("an empty schedule") << QByteArray("<array/>") << QStringList() << false;
    QTest::newRow("an action of a newer version is left out, the rest kept")
        << "<array>" + taskXml({{"repeat", "daily"}, {"time", "04:00"}, {"action", "reboot"}}) + kGoodTask + "</array>"
        << good << true;
    QTest::newRow("a console line of two lines never reaches the server")
        << "<array>"
               + taskXml({{"repeat", "daily"},
                          {"time", "04:00"},
                          {"action", "console"},
                          {"argument", "g_gravity 800\nrcon_password x"}})
               + kGoodTask + "</array>"
        << good << true;
    QTest::newRow("a map name that would start a second command")
        << "<array>"
               + taskXml({{"repeat", "daily"}, {"time", "04:00"}, {"action", "map"}, {"argument", "dm/mohdm1;quit"}})
               + kGoodTask + "</array>"
        << good << true;
    QTest::newRow("a say text of two lines")
        << "<array>" + taskXml({{"repeat", "daily"}, {"time", "04:00"}, {"action", "say"}, {"argument", "hi\r\nquit"}})
               + kGoodTask + "</array>"
        << good << true;
    QTest::newRow("no time of day") << "<array>" + taskXml({{"repeat", "daily"}, {"time", "25:00"}, {"action", "quit"}})
                                           + kGoodTask + "</array>"
                                    << good << true;
    // One unknown day drops the whole task. Keeping only Monday would run it on days other than
    // the ones written.
    QTest::newRow("a day of no week")
        << "<array>" + taskXml({{"repeat", "weekdays"}, {"days", "mon,funday"}, {"time", "05:00"}, {"action", "quit"}})
               + kGoodTask + "</array>"
        << good << true;
    QTest::newRow("every 0 hours")
        << "<array>" + taskXml({{"repeat", "hours"}, {"hours", "0"}, {"time", "05:00"}, {"action", "quit"}}) + kGoodTask
               + "</array>"
        << good << true;
    QTest::newRow("a value of the wrong kind")
        << "<array>" + taskXml({{"repeat", "daily"}, {"time", "<integer>5</integer>"}, {"action", "quit"}}) + kGoodTask
               + "</array>"
        << good << true;
    QTest::newRow("an item that is no dictionary")
        << "<array><string>daily</string>" + kGoodTask + "</array>" << good << true;
    // 120 has to stay above kMaxScheduleTasks for the last row to mean anything. Tasks up to the
    // limit are kept, and the surplus is reported.
    QByteArray many = "<array>";
    for (int i = 0; i < 120; ++i)
        many += kGoodTask;
    QTest::newRow("a text for the schedule: none, not the one open before")
        << QByteArray("<string>daily 05:00</string>") << QStringList() << true;
    QTest::newRow("more tasks than a schedule holds")
        << many + "</array>" << QStringList(yrl::kMaxScheduleTasks, good.first()) << true;
}

// What could run as it stands is read; anything else is left out and reported, so the document counts
// as changed and a save drops nothing silently.
void TestSettingsDocument::scheduleEntries()
{
    QFETCH(QByteArray, value);
    QFETCH(QStringList, kept);
    QFETCH(bool, unexpected);
    // The document open before has a task of its own, which must never stay.
    ServerSettings current = ServerSettings::defaults();
    // The sample's last task quits the server, which reads differently from the good task, so it
    // would show up in the comparison if it were left over.
    current.schedule = {m_sample.schedule.last()};
    const DocumentReadResult result =
        readSettingsDocument(handWrittenDocument(m_sample, {{"schedule", value}}), current);
    QCOMPARE(result.status, DocumentReadResult::Ok);
    // Tasks are compared by their wording, so a mismatch prints as readable text. A field that
    // scheduleTaskText does not mention would go unnoticed here.
    QStringList read;
    for (const ScheduleTask &task : result.settings.schedule)
        read << scheduleTaskText(task);
    QCOMPARE(read, kept);
    QCOMPARE(result.unexpectedValues, unexpected);
    // This holds in each row, even when the value was no list at all, since the schedule is then
    // replaced by an empty one and not kept.
    QVERIFY(result.applied(QStringLiteral("schedule")));
}

void TestSettingsDocument::damagedInputChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray xml = settingsDocumentXml(sampleSettings());
    const QByteArray binary = toBinary(xml);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("truncated XML") << xml.left(xml.size() / 2);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator random(20240521);
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = char(random.bounded(256));
    QTest::newRow("random bytes") << noise;
    const QString text = QString::fromUtf8(xml);
    // Copies the raw 16-bit units, two bytes each, without a byte order mark or an encoding
    // declaration.
    QTest::newRow("UTF-16 text") << QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // This row and the next are proper property lists, but their root is not a dictionary, so
    // there is nothing to look up settings in.
    QTest::newRow("top-level array") << QByteArray(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>");
    QTest::newRow("top-level string") << QByteArray("<plist version=\"1.0\"><string>x</string></plist>");
    QTest::newRow("truncated binary") << binary.left(binary.size() / 2);
    QTest::newRow("binary header only") << QByteArray("bplist00");
    // libplist aborts the program on reading a string with a NUL character in it.
    QTest::newRow("XML string holding a NUL byte")
        << QByteArray("<plist><dict><key>serverName</key><string>a") + '\0' + "b</string></dict></plist>";
    // 0x63 is a UTF-16 string of three units, here 'a', NUL and 'b', which makes seven bytes. The
    // length is given explicitly because the literal holds zero bytes.
    QTest::newRow("binary UTF-16 string holding a NUL") << binaryDocument({QByteArray("\x63\0a\0\0\0b", 7)});
    // Blanks after the closing tag leave the XML itself intact, so the size, one byte over the
    // limit, is the only thing wrong.
    QTest::newRow("over the size limit") << xml + QByteArray(kMaxSettingsDocumentBytes + 1 - xml.size(), ' ');

    // Shapes no document has, which libplist would expand level by level or copy by copy: far deeper or
    // larger ones exhaust its stack or the memory.
    const int depth = 1000;
    QTest::newRow("deeply nested XML") << "<plist><dict><key>serverName</key>" + QByteArray("<array>").repeated(depth)
                                              + QByteArray("</array>").repeated(depth) + "</dict></plist>";
    QList<QByteArray> nested;
    // Entry i of this list is object i + 2 in the file and refers to object i + 3, the next one.
    // The loop adds 999 arrays and the empty array after it ends the chain, making 1000 levels.
    for (int i = 0; i < depth - 1; ++i)
        nested.append(char('\xA1') + ref(quint32(i + 3)));
    nested.append(QByteArray(1, '\xA0'));
    QTest::newRow("deeply nested binary") << binaryDocument(nested);
    QList<QByteArray> doubling; // each array holds the next one twice: a million values once copied out
    // Twenty levels with two references each lead to 2^20, or 1,048,576, copies of the one-letter
    // text at the end, although the file has only a few hundred bytes.
    for (int i = 0; i < 20; ++i)
        doubling.append(char('\xA2') + ref(quint32(i + 3)) + ref(quint32(i + 3)));
    doubling.append(QByteArray("\x51\x61", 2));
    QTest::newRow("binary sharing one value exponentially") << binaryDocument(doubling);
    // Object 2 is an array whose only item is object 2 itself, so following the references would
    // never end.
    QTest::newRow("binary cycle") << binaryDocument({char('\xA1') + ref(2)});
}

void TestSettingsDocument::damagedInputChangesNothing()
{
    QFETCH(QByteArray, bytes);
    ServerSettings current = ServerSettings::defaults();
    // A name of its own lets the comparison tell the untouched current settings from a fresh set
    // of defaults.
    current.serverName = QStringLiteral("before the load");

    const DocumentReadResult result = readSettingsDocument(bytes, current);
    QCOMPARE(result.status, DocumentReadResult::Damaged);
    // Nothing may be taken over from a damaged document, not even the settings that stood before
    // the damage, as in the truncated XML. The reason for the refusal has to be given in problem.
    QVERIFY(result.settings == current);
    QVERIFY(result.appliedKeys.isEmpty());
    QVERIFY(!result.problem.isEmpty());
}

void TestSettingsDocument::unreadablePathIsDamaged_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("absent.yrlmoh"));
    // The path exists but is no regular file, so a check for existence alone would not be enough.
    QTest::newRow("folder") << m_dir.path();
}

void TestSettingsDocument::unreadablePathIsDamaged()
{
    QFETCH(QString, path);
    const DocumentReadResult result = readSettingsDocumentFile(path, m_sample);
    QCOMPARE(result.status, DocumentReadResult::Damaged);
    QVERIFY(result.settings == m_sample);
}

void TestSettingsDocument::writtenFileIsOwnerOnly_data()
{
    QTest::addColumn<QByteArray>("oldContents"); // null: no old file
    QTest::addColumn<uint>("mode");
    QTest::newRow("new file") << QByteArray() << 0600u;
    // Its group keeps reading it (a service's document); others do not.
    QTest::newRow("replaces a world-readable file") << QByteArray("old document") << 0640u;
}

void TestSettingsDocument::writtenFileIsOwnerOnly()
{
    QFETCH(QByteArray, oldContents);
    QFETCH(uint, mode);
    // The row's name is part of the file name, so the rows do not meet each other's files.
    const QString path = m_dir.filePath(QStringLiteral("mode-%1.yrlmoh").arg(QTest::currentDataTag()));
    if (!oldContents.isNull()) {
        QVERIFY(writeFile(path, oldContents));
        // The mode is set explicitly because the one writeFile leaves depends on the umask. From
        // 0644 the replacement is expected to be 0640: group reading stays and reading by others
        // goes.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    }

    // With no umask to narrow it, only the writer decides the mode.
    const mode_t oldMask = ::umask(0);
    // The result is kept until the umask is back, since a failing QVERIFY returns at once and
    // would leave the open umask to the tests that follow.
    const bool written = writeSettingsDocument(path, m_sample);
    ::umask(oldMask);
    QVERIFY(written);
    QCOMPARE(fileMode(path), mode_t(mode));
    QVERIFY(readSettingsDocumentFile(path, ServerSettings::defaults()).settings == m_sample);
}

void TestSettingsDocument::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("blocker"); // "missing folder", "file as folder" or "size limit"
    QTest::newRow("missing folder") << QStringLiteral("w1") << QStringLiteral("missing folder");
    QTest::newRow("parent is a regular file") << QStringLiteral("w2") << QStringLiteral("file as folder");
    QTest::newRow("write cut short") << QStringLiteral("w3") << QStringLiteral("size limit");
}

void TestSettingsDocument::failedWriteKeepsOldFile()
{
    QFETCH(QString, folder);
    QFETCH(QString, blocker);
    QDir dir(m_dir.path());
    // Each row gets a fresh folder, so the listing at the end can demand that the old document is
    // the only entry.
    QVERIFY(dir.mkdir(folder));
    QVERIFY(dir.cd(folder));
    const QByteArray oldDocument("an old document");
    const QString oldPath = dir.filePath(QStringLiteral("old.yrlmoh"));
    QVERIFY(writeFile(oldPath, oldDocument));

    QString target = oldPath;
    if (blocker == u"missing folder") {
        target = dir.filePath(QStringLiteral("missing/old.yrlmoh"));
    } else if (blocker == u"file as folder") {
        // Uses the old document as if it were a folder, so nothing can be created beneath it.
        target = dir.filePath(QStringLiteral("old.yrlmoh/inner.yrlmoh"));
    }

    // Root ignores permission bits, so a file-size limit stands in for a disk that refuses the write.
    struct rlimit oldLimit {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &oldLimit) == 0);
    // By default SIGXFSZ ends the process when a write goes past the limit. Ignoring it makes the
    // write fail with an error, which is what the writer has to handle.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (blocker == u"size limit") {
        struct rlimit tight = oldLimit;
        // 64 bytes are far fewer than the document needs. Only the soft limit is lowered, so it
        // can be raised again without special rights.
        tight.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &tight) == 0);
    }
    QString error;
    // The limit and the signal handler apply to the whole process, so they are put back before the
    // checks, which may return early or write log output.
    const bool written = writeSettingsDocument(target, m_sample, &error);
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(fileContents(oldPath), oldDocument);
    // Hidden entries are listed too, so a leftover temporary file would be found, and so would a
    // folder "missing" created on the way.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("old.yrlmoh")});
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsDocument)
#include "tst_settingsdocument.moc"
