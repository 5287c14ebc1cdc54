#include "updatecheck.h"

#include <QStringDecoder>

#include <plist/plist++.h>

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace yrl {
namespace {

// The dictionary comes from a web server, so it is checked before libplist sees it: libplist aborts the
// program on a string holding NUL, recurses once per nesting level, and copies a binary object once
// for every reference to it. A real update dictionary is one flat dictionary of a few strings.
constexpr qsizetype kMaxXmlTags = 1024;
constexpr quint64 kMaxBinaryObjects = 1024;

// Every element needs a '<', so their count bounds both the nesting and the number of values.
bool xmlIsSafeToParse(const QByteArray &bytes)
{
    return !bytes.contains('\0') && bytes.count('<') <= kMaxXmlTags;
}

quint64 readBigEndian(const uchar *p, unsigned size)
{
    quint64 value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

bool isIntSize(unsigned size)
{
    return size == 1 || size == 2 || size == 4 || size == 8;
}

// A "bplist00" list is let through when every array, set and dictionary is referred to at most once and
// the top object not at all: the containers then form a tree, so there is no cycle and nothing is
// expanded more than once. Shared strings and numbers stay allowed, as the usual writers share equal
// values. Strings must be inside the object area and free of NUL characters.
class BinaryShape
{
public:
    explicit BinaryShape(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData())), m_size(quint64(bytes.size()))
    {
    }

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
        if (objectCount == 0 || objectCount > kMaxBinaryObjects || top >= objectCount)
            return false;
        if (m_objectsEnd < 9 || m_objectsEnd > m_size - 32 || objectCount * offsetSize > m_size - 32 - m_objectsEnd)
            return false;

        std::vector<quint64> offsets(objectCount);
        for (quint64 i = 0; i < objectCount; ++i) {
            offsets[i] = readBigEndian(m_data + m_objectsEnd + i * offsetSize, offsetSize);
            if (offsets[i] < 8 || offsets[i] >= m_objectsEnd)
                return false;
        }
        std::vector<bool> referenced(objectCount, false);
        for (quint64 i = 0; i < objectCount; ++i) {
            quint64 refCount = 0;
            quint64 refStart = 0;
            if (!inspectObject(offsets[i], &refCount, &refStart))
                return false;
            for (quint64 r = 0; r < refCount; ++r) {
                const quint64 child = readBigEndian(m_data + refStart + r * m_refSize, m_refSize);
                if (child >= objectCount || child == top)
                    return false;
                if (isContainer(m_data[offsets[child]])) {
                    if (referenced[child])
                        return false;
                    referenced[child] = true;
                }
            }
        }
        return true;
    }

private:
    static bool isContainer(uchar marker)
    {
        const unsigned type = marker >> 4;
        return type == 0xA || type == 0xC || type == 0xD;
    }

    bool inspectObject(quint64 offset, quint64 *refCount, quint64 *refStart) const
    {
        const unsigned type = m_data[offset] >> 4;
        const bool string = type == 0x5 || type == 0x6;
        *refCount = 0;
        if (!isContainer(m_data[offset]) && !string)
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
        const quint64 refs = type == 0xD ? count * 2 : count;
        if (refs > (m_objectsEnd - pos) / m_refSize)
            return false;
        *refCount = refs;
        *refStart = pos;
        return true;
    }

    // The length sits in the marker's low half, or in the integer object after it when that half is 0xF.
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
};

std::unique_ptr<PList::Structure> parsePlist(const QByteArray &bytes)
{
    try {
        if (bytes.startsWith("bplist00")) {
            if (!BinaryShape(bytes).isSafeToParse())
                return nullptr;
            return std::unique_ptr<PList::Structure>(
                PList::Structure::FromBin(std::vector<char>(bytes.constBegin(), bytes.constEnd())));
        }
        if (!xmlIsSafeToParse(bytes))
            return nullptr;
        return std::unique_ptr<PList::Structure>(
            PList::Structure::FromXml(std::string(bytes.constData(), size_t(bytes.size()))));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

// The version is shown inside a one-line message: control, format and separator characters could
// break or disguise that line, so a value holding any of them is not taken.
bool isShowableVersion(const QString &version)
{
    if (version.isEmpty() || version.size() > kMaxPublishedVersionLength)
        return false;
    for (const char32_t c : version.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

std::optional<QString> publishedVersion(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxUpdateDictionaryBytes)
        return std::nullopt;
    const std::unique_ptr<PList::Structure> root = parsePlist(bytes);
    const auto *dict = dynamic_cast<const PList::Dictionary *>(root.get());
    if (!dict)
        return std::nullopt;
    const auto found = dict->Find(kUpdateVersionKey);
    if (found == dict->End() || !found->second || found->second->GetType() != PLIST_STRING)
        return std::nullopt;
    const std::string value = static_cast<const PList::String *>(found->second)->GetValue();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString version = decoder(QByteArrayView(value.data(), qsizetype(value.size())));
    if (decoder.hasError() || !isShowableVersion(version))
        return std::nullopt;
    return version;
}

} // namespace

UpdateCheckResult evaluateUpdateDictionary(const QByteArray &bytes, const QString &ownVersion)
{
    UpdateCheckResult result;
    const std::optional<QString> version = publishedVersion(bytes);
    if (!version)
        return result;
    result.status = *version == ownVersion ? UpdateCheckResult::UpToDate : UpdateCheckResult::NewVersion;
    result.publishedVersion = *version;
    return result;
}

UpdateNotice updateNotice(const UpdateCheckResult &result, bool reporting, const QString &ownVersion)
{
    UpdateNotice notice;
    switch (result.status) {
    case UpdateCheckResult::NoAnswer:
        if (reporting) {
            notice.beep = true;
            notice.title = QStringLiteral("Could not check for updates");
            notice.message = QStringLiteral("The software server is not responding.");
            notice.buttons = {QStringLiteral("I'll try later")};
        }
        break;
    case UpdateCheckResult::UpToDate:
        if (reporting) {
            notice.title = QStringLiteral("No updates found");
            notice.message = QStringLiteral("You already have the latest version (%1) of %2.")
                                 .arg(ownVersion, QLatin1String(kUpdateDisplayName));
            notice.buttons = {QStringLiteral("OK")};
        }
        break;
    case UpdateCheckResult::NewVersion:
        notice.title = QStringLiteral("Software update found");
        notice.message = QStringLiteral("Would you like to download version %1?").arg(result.publishedVersion);
        notice.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
        notice.offersDownload = true;
        break;
    }
    return notice;
}

} // namespace yrl
