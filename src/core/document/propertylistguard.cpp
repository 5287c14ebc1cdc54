#include "propertylistguard.h"

#include <plist/plist++.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace yrl {
namespace {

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
bool xmlIsSafeToParse(const QByteArray &bytes, const PropertyListLimits &limits)
{
    if (bytes.contains('\0'))
        return false;
    if (limits.maxXmlTags >= 0 && bytes.count('<') > limits.maxXmlTags)
        return false;
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    qsizetype containers = 0;
    while ((p = static_cast<const char *>(std::memchr(p, '<', size_t(end - p))))) {
        ++p;
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        if ((startsWithNoCase(p, end, "array") || startsWithNoCase(p, end, "dict"))
            && ++containers > limits.maxXmlContainers)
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
    BinaryPlistShape(const QByteArray &bytes, const PropertyListLimits &limits)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(quint64(bytes.size()))
        , m_limits(limits)
    {
    }

    // True when the list is well-formed enough to walk, acyclic, shallow, of modest expanded size,
    // free of NUL characters in its strings and, where asked, free of shared containers.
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
        if (objectCount == 0 || objectCount > m_limits.maxBinaryObjects || top >= objectCount)
            return false;
        if (m_objectsEnd < 9 || m_objectsEnd > m_size - 32 || objectCount * offsetSize > m_size - 32 - m_objectsEnd)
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
    enum State : uchar {
        Unseen,
        OnPath,
        Done
    };

    static bool isIntSize(unsigned size) { return size == 1 || size == 2 || size == 4 || size == 8; }
    static bool isContainerType(unsigned type) { return type == 0xA || type == 0xC || type == 0xD; }

    // Values in the subtree of one object once shared objects are copied out; 0 when it cannot be
    // walked or breaks a bound. The depth bound also bounds this recursion.
    quint64 expandedSize(quint64 index, int depth)
    {
        if (index >= m_offsets.size() || depth > m_limits.maxDepth || m_state[index] == OnPath)
            return 0;
        if (m_state[index] == Done) {
            if (!m_limits.sharedContainers && isContainerType(m_data[m_offsets[index]] >> 4))
                return 0;
            return m_expanded[index];
        }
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
            if (size == 0 || total > m_limits.maxExpandedValues)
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
        const bool string = type == 0x5 || type == 0x6;
        *refCount = 0;
        if (!isContainerType(type) && !string)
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
        if (count > m_limits.maxExpandedValues)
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
    const PropertyListLimits &m_limits;
    unsigned m_refSize = 0;
    quint64 m_objectsEnd = 0;
    std::vector<quint64> m_offsets;
    std::vector<quint64> m_expanded;
    std::vector<State> m_state;
};

} // namespace

std::unique_ptr<PList::Structure> parseGuardedPropertyList(const QByteArray &bytes, const PropertyListLimits &limits,
                                                           QString *problem)
{
    try {
        if (bytes.startsWith("bplist00")) {
            if (!BinaryPlistShape(bytes, limits).isSafeToParse()) {
                *problem = QStringLiteral("The binary property list is malformed, cyclic, too large or holds "
                                          "NUL characters.");
                return nullptr;
            }
            return std::unique_ptr<PList::Structure>(
                PList::Structure::FromBin(std::vector<char>(bytes.constBegin(), bytes.constEnd())));
        }
        if (!xmlIsSafeToParse(bytes, limits)) {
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

} // namespace yrl
