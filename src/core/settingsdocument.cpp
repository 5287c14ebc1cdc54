#include "settingsdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <plist/plist++.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace yrl {
namespace {

enum class Form { Version, Text, Flag, List, Index };

struct DocumentKey {
    const char *key;
    Form form;
    QString ServerSettings::*text = nullptr;
    bool ServerSettings::*flag = nullptr;
    QStringList ServerSettings::*list = nullptr;
};

constexpr DocumentKey textKey(const char *key, QString ServerSettings::*field)
{
    return {key, Form::Text, field, nullptr, nullptr};
}

constexpr DocumentKey flagKey(const char *key, bool ServerSettings::*field)
{
    return {key, Form::Flag, nullptr, field, nullptr};
}

constexpr DocumentKey listKey(const char *key, QStringList ServerSettings::*field)
{
    return {key, Form::List, nullptr, nullptr, field};
}

// The document's keys in the order a save inserts them and a load applies them.
constexpr DocumentKey kDocumentKeys[] = {
    {"yrlversion", Form::Version},
    textKey("serverName", &ServerSettings::serverName),
    textKey("serverLocation", &ServerSettings::serverLocation),
    textKey("serverHours", &ServerSettings::serverHours),
    textKey("adminName", &ServerSettings::adminName),
    textKey("adminEmail", &ServerSettings::adminEmail),
    textKey("servMessTime", &ServerSettings::servMessTime),
    textKey("servMessWait", &ServerSettings::servMessWait),
    textKey("servMessText", &ServerSettings::servMessText),
    flagKey("enableServMess", &ServerSettings::enableServMess),
    flagKey("leadMessEnabled", &ServerSettings::leadMessEnabled),
    textKey("maxPingLabel", &ServerSettings::maxPingLabel),
    textKey("maxPlayersLabel", &ServerSettings::maxPlayersLabel),
    textKey("maxReconnectLabel", &ServerSettings::maxReconnectLabel),
    textKey("minPingLabel", &ServerSettings::minPingLabel),
    textKey("netPortLabel", &ServerSettings::netPortLabel),
    flagKey("setGameSpy", &ServerSettings::setGameSpy),
    flagKey("showInYRLServerList", &ServerSettings::showInYRLServerList),
    textKey("setRconPass", &ServerSettings::setRconPass),
    flagKey("isOnlineServer", &ServerSettings::isOnlineServer),
    textKey("onlineServer1", &ServerSettings::onlineServer1),
    textKey("onlineServer2", &ServerSettings::onlineServer2),
    textKey("onlineServer3", &ServerSettings::onlineServer3),
    textKey("joinTimeLabel", &ServerSettings::joinTimeLabel),
    textKey("respawnTimeLabel", &ServerSettings::respwanTimeLabel),
    textKey("spectateTimeLabel", &ServerSettings::spectateTimeLabel),
    textKey("kickTimeLabel", &ServerSettings::kickTimeLabel),
    textKey("muteMessagesLabel", &ServerSettings::muteMessagesLabel),
    textKey("unmuteTimeLabel", &ServerSettings::unmuteTimeLabel),
    flagKey("setDiffMapVersion", &ServerSettings::setDiffMapVersion),
    flagKey("enableAutoKick", &ServerSettings::enableAutoKick),
    listKey("banList", &ServerSettings::banList),
    textKey("fragLimitLabel", &ServerSettings::fragLimitLabel),
    textKey("timeLimitLabel", &ServerSettings::timeLimitLabel),
    textKey("roundLimitLabel", &ServerSettings::roundLimitLabel),
    textKey("captureLimitLabel", &ServerSettings::captureLimitLabel),
    textKey("gravityLabel", &ServerSettings::gravityLabel),
    textKey("botsLabel", &ServerSettings::botsLabel),
    flagKey("setAllowVoting", &ServerSettings::setAllowVoting),
    flagKey("setForceBalance", &ServerSettings::setForceBalance),
    flagKey("setFriendlyFire", &ServerSettings::setFriendlyFire),
    flagKey("setSpectateOwn", &ServerSettings::setSpectateOwn),
    flagKey("setAllowCheating", &ServerSettings::setAllowCheating),
    textKey("teamKillWarn", &ServerSettings::teamKillWarn),
    textKey("teamKillKick", &ServerSettings::teamKillKick),
    flagKey("dropHealthPack", &ServerSettings::dropHealthPack),
    flagKey("enableRealism", &ServerSettings::enableRealism),
    listKey("selectedMaps", &ServerSettings::selectedMaps),
    {"gameType", Form::Index},
};

// libplist parses and frees nested values recursively, and a binary list may share one value many
// times over, so a small hostile file could exhaust the stack or the memory. Real documents are a
// dictionary holding two flat arrays; these bounds are far above that. libplist also aborts the program
// when a string holds a NUL character, so such input never reaches it.
constexpr qsizetype kMaxXmlContainers = 256;
constexpr quint64 kMaxBinaryValues = 65536;
constexpr int kMaxBinaryDepth = 64;

// Anything that is not a string of valid UTF-8 is of the wrong kind.
std::optional<QString> textOf(const PList::Node *node)
{
    if (!node || node->GetType() != PLIST_STRING)
        return std::nullopt;
    const std::string value = static_cast<const PList::String *>(node)->GetValue();
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(QByteArrayView(value.data(), qsizetype(value.size())));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// libplist++ 2.2 builds the wrapper of a parsed array without its items, so the items are read back
// from the array's own XML form; anything in it but plain strings makes the whole list unusable.
std::optional<QStringList> textListOf(const PList::Node *node)
{
    if (!node || node->GetType() != PLIST_ARRAY)
        return std::nullopt;
    const std::string xml = static_cast<const PList::Array *>(node)->ToXml();
    QXmlStreamReader reader(QByteArray::fromRawData(xml.data(), qsizetype(xml.size())));
    if (!reader.readNextStartElement() || reader.name() != u"plist")
        return std::nullopt;
    if (!reader.readNextStartElement() || reader.name() != u"array")
        return std::nullopt;
    QStringList items;
    while (reader.readNextStartElement()) {
        if (reader.name() != u"string")
            return std::nullopt;
        items.append(reader.readElementText());
        if (reader.hasError())
            return std::nullopt;
    }
    if (reader.hasError())
        return std::nullopt;
    return items;
}

// Only plain decimal digits name a game-type item: "abc" or "2x" must not silently pick one.
std::optional<int> gameTypeIndexOf(const PList::Node *node)
{
    const std::optional<QString> text = textOf(node);
    if (!text || text->isEmpty())
        return std::nullopt;
    int index = 0;
    for (const QChar c : *text) {
        if (c < u'0' || c > u'9' || index >= kGameTypeCount)
            return std::nullopt;
        index = index * 10 + (c.unicode() - u'0');
    }
    if (index >= kGameTypeCount)
        return std::nullopt;
    return index;
}

bool startsWithNoCase(const char *p, const char *end, const char *word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - p) < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if ((p[i] | 0x20) != word[i])
            return false;
    }
    return true;
}

// Counts every tag that could open an array or a dictionary, also inside comments and character data,
// so the count bounds the nesting whatever the parser makes of the rest. (libplist itself refuses
// character references to NUL.)
bool xmlIsSafeToParse(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return false;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    qsizetype containers = 0;
    while ((p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))))) {
        ++p;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if ((startsWithNoCase(p, end, "array") || startsWithNoCase(p, end, "dict")) && ++containers > kMaxXmlContainers)
            return false;
    }
    return true;
}

quint64 readBigEndian(const uchar *p, unsigned size)
{
    quint64 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Walks the object graph of a "bplist00" list the way libplist will expand it, without building it.
class BinaryPlistShape
{
public:
    explicit BinaryPlistShape(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

    // True when the list is well-formed enough to walk, acyclic, shallow, of modest expanded size and
    // free of NUL characters in its strings.
    bool isSafeToParse()
    {
        if (m_size < 8 + 1 + 32)
            return false;
        const uchar *trailer = m_data + m_size - 32;
        const unsigned offsetSize = trailer[6];
        m_refSize = trailer[7];
        if (!isIntSize(offsetSize) || !isIntSize(m_refSize))
            return false;
        const quint64 objectCount = readBigEndian(trailer + 8, 8);
        const quint64 top = readBigEndian(trailer + 16, 8);
        m_objectsEnd = readBigEndian(trailer + 24, 8);
        if (objectCount == 0 || objectCount > kMaxBinaryValues || top >= objectCount)
            return false;
        if (m_objectsEnd < 8 || m_objectsEnd > m_size - 32 || objectCount * offsetSize > m_size - 32 - m_objectsEnd)
            return false;
        m_offsets.resize(objectCount);
        for (quint64 i = 0; i < objectCount; ++i) {
            m_offsets[i] = readBigEndian(m_data + m_objectsEnd + i * offsetSize, offsetSize);
            if (m_offsets[i] < 8 || m_offsets[i] >= m_objectsEnd)
                return false;
        }
        m_expanded.assign(objectCount, 0);
        m_state.assign(objectCount, Unseen);
        return expandedSize(top, 1) != 0;
    }

private:
    enum State : uchar { Unseen, OnPath, Done };

    static bool isIntSize(unsigned size) { return size == 1 || size == 2 || size == 4 || size == 8; }

    // Values in the subtree of one object once shared objects are copied out; 0 when it cannot be
    // walked or breaks a bound. The depth bound also bounds this recursion.
    quint64 expandedSize(quint64 index, int depth)
    {
        if (index >= m_offsets.size() || depth > kMaxBinaryDepth || m_state[index] == OnPath)
            return 0;
        if (m_state[index] == Done)
            return m_expanded[index];
        m_state[index] = OnPath;

        quint64 refCount = 0;
        quint64 refStart = 0;
        if (!inspectObject(m_offsets[index], &refCount, &refStart))
            return 0;
        quint64 total = 1;
        for (quint64 r = 0; r < refCount; ++r) {
            const quint64 child = readBigEndian(m_data + refStart + r * m_refSize, m_refSize);
            const quint64 size = expandedSize(child, depth + 1);
            total += size;
            if (size == 0 || total > kMaxBinaryValues)
                return 0;
        }
        m_state[index] = Done;
        m_expanded[index] = total;
        return total;
    }

    // Arrays, sets and dictionaries refer to other objects. Strings are leaves that must hold no NUL;
    // every other object is a plain leaf.
    bool inspectObject(quint64 offset, quint64 *refCount, quint64 *refStart) const
    {
        const unsigned type = m_data[offset] >> 4;
        const bool container = type == 0xA || type == 0xC || type == 0xD;
        const bool string = type == 0x5 || type == 0x6;
        *refCount = 0;
        if (!container && !string)
            return true;
        quint64 count = 0;
        quint64 pos = 0;
        if (!readLength(offset, &count, &pos))
            return false;
        if (string) {
            const unsigned unitSize = type == 0x6 ? 2 : 1; // UTF-16 or ASCII
            if (count > (m_objectsEnd - pos) / unitSize)
                return false;
            for (quint64 i = 0; i < count; ++i) {
                const uchar *unit = m_data + pos + i * unitSize;
                if (unit[0] == 0 && (unitSize == 1 || unit[1] == 0))
                    return false;
            }
            return true;
        }
        if (count > kMaxBinaryValues)
            return false;
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (refs > (m_objectsEnd - pos) / m_refSize)
            return false;
        *refCount = refs;
        *refStart = pos;
        return true;
    }

    // The length in the low half of the marker byte, or in the integer object after it when that half
    // is 0xF; `*contentStart` is where the object's content begins.
    bool readLength(quint64 offset, quint64 *length, quint64 *contentStart) const
    {
        quint64 value = m_data[offset] & 0x0F;
        quint64 pos = offset + 1;
        if (value == 0x0F) {
            if (pos >= m_objectsEnd || (m_data[pos] >> 4) != 0x1 || (m_data[pos] & 0x0F) > 3)
                return false;
            const unsigned intSize = 1u << (m_data[pos] & 0x0F);
            if (m_objectsEnd - pos - 1 < intSize)
                return false;
            value = readBigEndian(m_data + pos + 1, intSize);
            pos += 1 + intSize;
        }
        *length = value;
        *contentStart = pos;
        return true;
    }

    const uchar *m_data;
    quint64 m_size;
    unsigned m_refSize = 0;
    quint64 m_objectsEnd = 0;
    std::vector<quint64> m_offsets;
    std::vector<quint64> m_expanded;
    std::vector<State> m_state;
};

DocumentReadResult damaged(const ServerSettings &current, const QString &problem)
{
    DocumentReadResult result;
    result.status = DocumentReadResult::Damaged;
    result.settings = current;
    result.problem = problem;
    return result;
}

std::unique_ptr<PList::Structure> parsePlist(const QByteArray &bytes, QString *problem)
{
    try {
        if (bytes.startsWith("bplist00")) {
            if (!BinaryPlistShape(bytes).isSafeToParse()) {
                *problem = QStringLiteral("The binary property list is malformed, cyclic, too large or holds "
                                          "NUL characters.");
                return nullptr;
            }
            return std::unique_ptr<PList::Structure>(
                PList::Structure::FromBin(std::vector<char>(bytes.constBegin(), bytes.constEnd())));
        }
        if (!xmlIsSafeToParse(bytes)) {
            *problem = QStringLiteral("The property list holds NUL bytes or too many arrays or dictionaries.");
            return nullptr;
        }
        return std::unique_ptr<PList::Structure>(
            PList::Structure::FromXml(std::string(bytes.constData(), size_t(bytes.size()))));
    } catch (const std::bad_alloc &) {
        *problem = QStringLiteral("The property list is too large to read.");
        return nullptr;
    }
}

} // namespace

const QStringList &settingsDocumentKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const DocumentKey &k : kDocumentKeys)
            list.append(QLatin1String(k.key));
        return list;
    }();
    return keys;
}

namespace {

// Only characters XML 1.0 allows: other property-list readers refuse a file with raw control
// characters. Line breaks and tabs stay in the one field that holds several lines.
std::string xmlSafeText(const QString &text, bool multiLine)
{
    QString kept;
    kept.reserve(text.size());
    const QString source = multiLine ? QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) : text;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += source.at(++i);
            continue;
        }
        if (c.isSurrogate() || u == 0xfffe || u == 0xffff || u == 0x7f)
            continue;
        if ((u < 0x20 && !(multiLine && (u == u'\n' || u == u'\t'))) || (u >= 0x80 && u <= 0x9f))
            continue;
        kept += c;
    }
    return kept.toStdString();
}

} // namespace

QByteArray settingsDocumentXml(const ServerSettings &s)
{
    PList::Dictionary dict;
    for (const DocumentKey &k : kDocumentKeys) {
        switch (k.form) {
        case Form::Version:
            dict.Set(k.key, PList::String(std::string(kVersion)));
            break;
        case Form::Text:
            dict.Set(k.key, PList::String(xmlSafeText(s.*k.text, k.text == &ServerSettings::servMessText)));
            break;
        case Form::Flag:
            dict.Set(k.key, PList::String(std::string(s.*k.flag ? "1" : "0")));
            break;
        case Form::List: {
            // Filled after it is in the dictionary: libplist++ 2.2 loses the item wrappers when it copies
            // a filled array, which Set() would do.
            auto *array = static_cast<PList::Array *>(dict.Set(k.key, PList::Array())->second);
            for (const QString &item : s.*k.list) {
                PList::String value(xmlSafeText(item, false));
                array->Append(&value); // appends a copy
            }
            break;
        }
        case Form::Index:
            dict.Set(k.key, PList::String(std::to_string(s.gameType)));
            break;
        }
    }
    const std::string xml = dict.ToXml();
    return QByteArray(xml.data(), qsizetype(xml.size()));
}

bool writeSettingsDocument(const QString &path, const ServerSettings &s, QString *error)
{
    const QByteArray xml = settingsDocumentXml(s);
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, reason);
        file.cancelWriting();
        return false;
    };
    // Unbuffered, so a short write (full disk, size limit) shows up here: a buffered QSaveFile in Qt 6.4
    // commits a truncated file after a partial flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    // The temporary file gets the final mode before the password is in it; an old file's wider mode
    // (which QSaveFile would copy) must not carry over either.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(file.errorString());
    if (file.write(xml) != xml.size())
        return fail(QStringLiteral("only part of the document could be written"));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

DocumentReadResult readSettingsDocument(const QByteArray &bytes, const ServerSettings &current)
{
    if (bytes.isEmpty())
        return damaged(current, QStringLiteral("The file is empty."));
    if (bytes.size() > kMaxSettingsDocumentBytes)
        return damaged(current, QStringLiteral("The file is too large for a settings document."));

    QString problem;
    const std::unique_ptr<PList::Structure> root = parsePlist(bytes, &problem);
    if (!root)
        return damaged(current, problem.isEmpty() ? QStringLiteral("The file is not a property list.") : problem);
    auto *dict = dynamic_cast<PList::Dictionary *>(root.get());
    if (!dict)
        return damaged(current, QStringLiteral("The property list is not a dictionary."));

    DocumentReadResult result;
    result.status = DocumentReadResult::Ok;
    result.settings = current;
    ServerSettings &s = result.settings;
    for (const DocumentKey &k : kDocumentKeys) {
        const auto found = dict->Find(k.key);
        PList::Node *node = found == dict->End() ? nullptr : found->second;
        if (k.form == Form::Version) {
            const std::optional<QString> version = textOf(node);
            result.versionCurrent = version && *version == QLatin1String(kVersion);
            continue;
        }
        if (!node)
            continue;

        bool usable = false;
        switch (k.form) {
        case Form::Version:
            break;
        case Form::Text:
            if (std::optional<QString> text = textOf(node)) {
                s.*k.text = std::move(*text);
                usable = true;
            }
            break;
        case Form::Flag:
            if (const std::optional<QString> text = textOf(node)) {
                s.*k.flag = *text == u"1";
                usable = true;
            }
            break;
        case Form::List:
            if (std::optional<QStringList> items = textListOf(node)) {
                s.*k.list = std::move(*items);
                usable = true;
            }
            break;
        case Form::Index:
            if (const std::optional<int> index = gameTypeIndexOf(node)) {
                s.gameType = *index;
                usable = true;
            }
            break;
        }
        if (usable)
            result.appliedKeys.append(QLatin1String(k.key));
        else
            result.unexpectedValues = true;
    }
    result.onlineFlagPresent = result.applied(QStringLiteral("isOnlineServer"));
    return result;
}

DocumentReadResult readSettingsDocumentFile(const QString &path, const ServerSettings &current)
{
    // Only regular files: a pipe or a device at the path would block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return damaged(current, QStringLiteral("%1 is not a file.").arg(path));
    if (info.size() > kMaxSettingsDocumentBytes)
        return damaged(current, QStringLiteral("The file is too large for a settings document."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return damaged(current, file.errorString());
    const QByteArray bytes = file.read(kMaxSettingsDocumentBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return damaged(current, file.errorString());
    return readSettingsDocument(bytes, current);
}

} // namespace yrl
