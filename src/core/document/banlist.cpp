/*
 * Keeps an ordered list of dotted addresses and applies the editor's checks to what is typed in.
 * Four octet texts become one address, which addIP() tests for room, for reserved addresses and
 * for duplicates before appending it. The constructor and the one-string form skip these tests, so
 * the list may hold repeats or more than kCapacity entries. Removal goes by row number, which is
 * the position in this same list.
 */
#include "banlist.h"

#include "document/serversettings.h"

#include <algorithm>

namespace yrl {

BanList::BanList(const QStringList &addresses)
    : m_addresses(addresses)
{
}

QString BanList::addressFromOctets(const QString &octet1, const QString &octet2, const QString &octet3,
                                   const QString &octet4)
{
    const int octets[] = {leadingInt(octet1), leadingInt(octet2), leadingInt(octet3), leadingInt(octet4)};
    for (int value : octets) {
        if (value < 0 || value > 255)
            return QStringLiteral("0.0.0.0");
    }
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

bool BanList::isBannable(const QString &address)
{
    return address != u"127.0.0.1" && address != u"0.0.0.0" && address != u"255.255.255.255";
}

BanList::AddResult BanList::addIP(const QString &octet1, const QString &octet2, const QString &octet3,
                                  const QString &octet4)
{
    const QString address = addressFromOctets(octet1, octet2, octet3, octet4);
    // Capacity first: a full list only beeps, whatever was typed.
    if (count() >= kCapacity)
        return AddResult::Full;
    if (!isBannable(address))
        return AddResult::NotBannable;
    if (m_addresses.contains(address))
        return AddResult::AlreadyBanned;
    m_addresses.append(address);
    return AddResult::Added;
}

BanList::RemoveResult BanList::removeIP(const QList<int> &selectedRows)
{
    RemoveResult result;
    if (selectedRows.isEmpty())
        return result;
    result.edited = true;

    QList<int> rows = selectedRows;
    // The index arithmetic below needs ascending rows without repeats: {3, 1, 3} becomes {1, 3},
    // row 1 goes first, and the old row 3 is then found at index 2.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : rows) {
        // Each earlier removal shifts the later rows up by one.
        const int index = row - result.removed;
        if (row < 0 || index >= count()) {
            ++result.beeps;
            continue;
        }
        m_addresses.removeAt(index);
        ++result.removed;
    }
    return result;
}

QString BanList::joined() const
{
    return m_addresses.join(u' ');
}

void BanList::setFromJoined(const QString &text)
{
    // Empty pieces (double blanks, an empty text) are no addresses and would only add blank rows.
    m_addresses = text.split(u' ', Qt::SkipEmptyParts);
}

} // namespace yrl
