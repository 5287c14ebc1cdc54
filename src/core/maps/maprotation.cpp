/*
 * Holds the ordered list of maps a server plays and applies an editor's row selections to it. The
 * add, remove and move methods work on ascending, distinct rows, change m_maps and report in a
 * Change what the table should show and how many rows were refused. The free functions supply the
 * stock maps, convert lists to and from text and check names.
 */
#include "maprotation.h"

#include <QCoreApplication>

#include <algorithm>

namespace yrl {

namespace {

QList<int> sortedUnique(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // std::unique only joins equal neighbours, so the sort must come first: {3, 1, 3} becomes {1,
    // 3}.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace

QStringList stockMaps(int tag)
{
    switch (tag) {
    case 1:
    case 2:
    case 3:
        return {QStringLiteral("dm/mohdm1"), QStringLiteral("dm/mohdm2"), QStringLiteral("dm/mohdm3"),
                QStringLiteral("dm/mohdm4"), QStringLiteral("dm/mohdm5"), QStringLiteral("dm/mohdm6"),
                QStringLiteral("dm/mohdm7")};
    case 4:
        return {QStringLiteral("obj/obj_team1"), QStringLiteral("obj/obj_team2"), QStringLiteral("obj/obj_team3"),
                QStringLiteral("obj/obj_team4")};
    default:
        return {};
    }
}

void defaultMapArray(QStringList &maps, int tag)
{
    maps.append(stockMaps(tag));
}

QString mapListString(const QStringList &maps)
{
    return maps.join(u' ');
}

QStringList mapListFromString(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

bool isSafeMapName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        if (c == u'"' || c == u';' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString availableMapsHeader(int count)
{
    //: A table header; %1 is how many maps.
    return QCoreApplication::translate("MapRotation", "Available maps (%1)").arg(count);
}

QString rotationHeader(int count)
{
    //: A table header; %1 is how many maps.
    return QCoreApplication::translate("MapRotation", "Maps in rotation (%1)").arg(count);
}

QString availableMapListText(const QStringList &availableMaps, const QString &previousText)
{
    return availableMaps.isEmpty() ? previousText : mapListString(availableMaps);
}

MapRotation::MapRotation(const QStringList &maps)
    : m_maps(maps)
{
}

MapRotation::Change MapRotation::addMap(const QStringList &availableMaps, const QList<int> &selectedAvailableRows)
{
    Change change;
    if (selectedAvailableRows.isEmpty())
        return change;
    change.edited = true;
    for (int row : sortedUnique(selectedAvailableRows)) {
        // The limit is checked per row: with 49 entries and three valid rows, the first is
        // appended and the other two beep.
        if (count() >= kMaxEntries || row < 0 || row >= availableMaps.size()) {
            ++change.beeps;
            continue;
        }
        m_maps.append(availableMaps.at(row));
    }
    return change;
}

MapRotation::Change MapRotation::removeMap(const QList<int> &selectedRows)
{
    Change change;
    if (selectedRows.isEmpty())
        return change;
    change.edited = true;
    int removed = 0;
    for (int row : sortedUnique(selectedRows)) {
        // Rows refer to the table before the call, and each removal shifts the later ones by one:
        // rows 1 and 3 of a, b, c, d remove b at 1, then d at 3 - 1 = 2.
        const int index = row - removed;
        if (count() <= kMinEntries || row < 0 || index >= count()) {
            ++change.beeps;
            continue;
        }
        m_maps.removeAt(index);
        ++removed;
    }
    return change;
}

MapRotation::Change MapRotation::moveMapUp(const QList<int> &selectedRows)
{
    Change change;
    const QList<int> rows = sortedUnique(selectedRows);
    change.selection = rows;
    if (rows.isEmpty())
        return change;
    // The block is the n rows from the lowest selected one, contiguous or not.
    const int first = rows.first();
    const int n = int(rows.size());
    if (first > 0 && first + n <= count()) {
        // Moving the one entry above the block to its end shifts the whole block up: for a, b, c,
        // d with rows 1 and 2, move(0, 2) gives b, c, a, d and the selection becomes 0 and 1.
        m_maps.move(first - 1, first + n - 1);
        change.selection.append(first - 1);
        change.selection.removeAll(first + n - 1);
        change.selection = sortedUnique(change.selection);
        change.edited = true;
    }
    change.scrollTo = first > 0 ? first - 1 : 0;
    return change;
}

MapRotation::Change MapRotation::moveMapDown(const QList<int> &selectedRows)
{
    Change change;
    const QList<int> rows = sortedUnique(selectedRows);
    change.selection = rows;
    if (rows.isEmpty())
        return change;
    const int first = rows.first();
    const int n = int(rows.size());
    if (first >= 0 && first + n < count()) {
        // The mirror of moveMapUp(): the entry below the block goes to its front. With rows 1 and
        // 2 of a, b, c, d, move(3, 1) gives a, d, b, c, the selection 2 and 3, and scrollTo 3, the
        // block's new last row.
        m_maps.move(first + n, first);
        change.selection.append(first + n);
        change.selection.removeAll(first);
        change.selection = sortedUnique(change.selection);
        change.edited = true;
        change.scrollTo = first + n;
    }
    return change;
}

void MapRotation::setDefaultRotation(int tag)
{
    // defaultMapArray() appends, so the old rotation must go first. A tag without stock maps
    // leaves the rotation empty.
    m_maps.clear();
    defaultMapArray(m_maps, tag);
}

} // namespace yrl
