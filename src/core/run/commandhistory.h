#pragma once

#include <QString>
#include <QStringList>

namespace yrl {

// The console lines the administrator sent during one run, walked with Up and Down as in a shell:
// Up goes back from the newest, Down comes forward and, past the newest, gives back the text that
// was being typed before the walk began.
class CommandHistory
{
public:
    static constexpr qsizetype kCapacity = 200;

    // Empty texts and a repeat of the newest entry are not kept; ends any walk.
    void add(const QString &line);
    // The text to show after Up, given the text the field shows now.
    QString previous(const QString &current);
    // The text to show after Down.
    QString next(const QString &current);
    void clear();

    const QStringList &entries() const { return m_entries; }

private:
    QStringList m_entries;
    qsizetype m_position = 0; // == size: not walking
    QString m_draft;
};

} // namespace yrl
