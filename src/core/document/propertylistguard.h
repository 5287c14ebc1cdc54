#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace PList {
class Structure;
}

namespace yrl {

// Bounds a property list must keep before libplist may parse it. libplist aborts the program on a
// string holding NUL, recurses once per nesting level, and copies a binary object once for every
// reference to it, so input from elsewhere is walked first, without building anything.
struct PropertyListLimits {
    // Tags that open an array or a dictionary, counted also inside comments and character data.
    qsizetype maxXmlContainers = 256;
    // Every '<'; each element needs one, so this bounds the number of values.
    qsizetype maxXmlTags = -1; // no bound
    // Objects in a binary list's offset table.
    quint64 maxBinaryObjects = 65536;
    // Values once every shared object is copied out for each reference to it.
    quint64 maxExpandedValues = 65536;
    int maxDepth = 64;
    // Whether an array, set or dictionary may be referred to more than once. Usual writers share equal
    // strings and numbers, never containers, so a reader of small lists can refuse shared containers.
    bool sharedContainers = true;
};

// Parses XML or "bplist00" bytes once they pass the guard. Returns null and says why in `*problem`
// when the bytes break a bound or libplist cannot read them.
std::unique_ptr<PList::Structure> parseGuardedPropertyList(const QByteArray &bytes, const PropertyListLimits &limits,
                                                           QString *problem);

} // namespace yrl
