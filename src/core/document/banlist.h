#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace yrl {

// The banned IPv4 addresses in the order they were added, and the editor's rules for them.
// Addresses banned while a server runs come back through the one-string form and are taken as
// they are (duplicates included); only the editor's own additions are checked.
class BanList
{
public:
    static constexpr int kCapacity = 999;

    enum class AddResult {
        Added,         // appended: mark the document edited, select and show the last row
        Full,          // beep only
        NotBannable,   // beep and alert kNotBannableTitle
        AlreadyBanned, // beep and alert kAlreadyBannedTitle
    };

    struct RemoveResult {
        int removed = 0;
        int beeps = 0;       // selected rows that named no address
        bool edited = false; // a row was selected: mark the document edited, select the last row
    };

    // The alert's texts, in English; shown through QCoreApplication::translate("BanList", ...).
    static constexpr const char *kNotBannableTitle = QT_TRANSLATE_NOOP("BanList", "This IP address can not be banned");
    static constexpr const char *kAlreadyBannedTitle =
        QT_TRANSLATE_NOOP("BanList", "This IP address is already banned.");
    static constexpr const char *kAlertMessage = QT_TRANSLATE_NOOP("BanList", "Please consult our online help.");

    BanList() = default;
    explicit BanList(const QStringList &addresses);

    const QStringList &addresses() const { return m_addresses; }
    void setAddresses(const QStringList &addresses) { m_addresses = addresses; }
    int count() const { return int(m_addresses.size()); }

    // The dotted address the four octet fields give: each is read as the integer it begins with;
    // any octet outside 0 to 255 turns the whole address into "0.0.0.0".
    static QString addressFromOctets(const QString &octet1, const QString &octet2, const QString &octet3,
                                     const QString &octet4);
    // Loopback, the null address and broadcast are never banned through the editor.
    static bool isBannable(const QString &address);

    AddResult addIP(const QString &octet1, const QString &octet2, const QString &octet3, const QString &octet4);
    // Removes exactly the addresses at the selected rows; the rows may come in any order.
    RemoveResult removeIP(const QList<int> &selectedRows);

    // The one-string form: the addresses joined by single blanks, the empty text for no address.
    QString joined() const;
    // Rebuilds the list from the one-string form. Always counts as an edit of the document.
    void setFromJoined(const QString &text);

    bool addButtonEnabled() const { return count() < kCapacity; }
    bool removeButtonEnabled() const { return count() >= 1; }

private:
    QStringList m_addresses;
};

} // namespace yrl
