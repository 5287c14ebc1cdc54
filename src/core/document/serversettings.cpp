/*
 * Turns typed numeric texts into bounded integers and game-type indexes into the tags of
 * kGameTypes.
 */
#include "serversettings.h"

#include <limits>

namespace yrl {

int leadingInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    constexpr long long limit = std::numeric_limits<int>::max();
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Held one past the maximum, so further digits cannot overflow and a negative can still
        // reach INT_MIN: "-99999999999" gives -2147483648, without the sign 2147483647.
        if (value > limit + 1)
            value = limit + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return static_cast<int>(value > limit ? limit : value);
}

int gameTypeTag(int index)
{
    if (index < 0 || index >= kGameTypeCount)
        return 0;
    return kGameTypes[index].tag;
}

} // namespace yrl
