#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace yrl {

// A map name is the map's path below the game's "maps" folder without ".bsp" ("dm/mohdm1").

// The game's stock maps for a game-type tag: "dm" maps for 1 to 3, "obj" maps for 4, none otherwise.
QStringList stockMaps(int tag);
// Appends the stock maps of the tag; the list is not emptied first.
void defaultMapArray(QStringList &maps, int tag);

// One-string form of a map list: the names joined by single spaces, the empty text for none.
QString mapListString(const QStringList &maps);
// Splits a one-string form back into names; empty pieces are dropped.
QStringList mapListFromString(const QString &text);

// Whether a name may reach the console ("map NAME") and the config file (between quotes) without
// changing what the line does: no quote, semicolon, backslash or control character, not empty.
bool isSafeMapName(const QString &name);

QString availableMapsHeader(int count); // "Available maps (%d)"
QString rotationHeader(int count);      // "Maps in rotation (%d)"
// The text of the available-maps field after discovery: an empty list keeps the previous text.
QString availableMapListText(const QStringList &availableMaps, const QString &previousText);

// The maps the server plays, in order, and the editor's rules for building it.
class MapRotation
{
public:
    static constexpr int kMaxEntries = 50;
    static constexpr int kMinEntries = 1;

    struct Change {
        bool edited = false;  // the document has unsaved changes now
        int beeps = 0;        // one per selected row that was refused
        QList<int> selection; // the rotation table's selection afterwards, ascending
        int scrollTo = -1;    // the row to bring into view, -1 for none
    };

    MapRotation() = default;
    explicit MapRotation(const QStringList &maps);

    const QStringList &maps() const { return m_maps; }
    void setMaps(const QStringList &maps) { m_maps = maps; }
    int count() const { return int(m_maps.size()); }

    // Appends the available maps at the selected rows, up to kMaxEntries.
    Change addMap(const QStringList &availableMaps, const QList<int> &selectedAvailableRows);
    // Removes the entries at the selected rows, keeping at least kMinEntries.
    Change removeMap(const QList<int> &selectedRows);
    // Move the block of n rows from the lowest selected row by one; the selection follows the block.
    Change moveMapUp(const QList<int> &selectedRows);
    Change moveMapDown(const QList<int> &selectedRows);
    // Replaces the rotation with the stock maps of the tag; always an edit.
    void setDefaultRotation(int tag);

    QString headerTitle() const { return rotationHeader(count()); }
    QString mapRotation() const { return mapListString(m_maps); }
    bool addButtonEnabled() const { return count() < kMaxEntries; }
    bool removeButtonEnabled() const { return count() > kMinEntries; }

private:
    QStringList m_maps;
};

} // namespace yrl
