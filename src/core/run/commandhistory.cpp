/*
 * Keeps sent lines oldest first, with a position that previous() and next() move through them. The
 * position one past the newest stands for the text being typed, which is held as a draft
 * meanwhile.
 */
#include "commandhistory.h"

namespace yrl {

void CommandHistory::add(const QString &line)
{
    if (!line.isEmpty() && (m_entries.isEmpty() || m_entries.constLast() != line)) {
        m_entries.append(line);
        if (m_entries.size() > kCapacity)
            m_entries.removeFirst();
    }
    m_position = m_entries.size();
    m_draft.clear();
}

QString CommandHistory::previous(const QString &current)
{
    if (m_entries.isEmpty())
        return current;
    // A walk begins here. After sending "a" and "b" with "b" still in the field, the first Up
    // shows "a".
    if (m_position >= m_entries.size()) {
        m_draft = current;
        m_position = m_entries.size() - 1;
        // The field keeps the line it has just sent; showing it again would look like a dead key.
        if (m_entries.at(m_position) == current && m_position > 0)
            --m_position;
    } else if (m_position > 0) {
        --m_position;
    }
    return m_entries.at(m_position);
}

QString CommandHistory::next(const QString &current)
{
    if (m_position >= m_entries.size())
        return current;
    ++m_position;
    // Stepping past the newest line ends the walk.
    return m_position == m_entries.size() ? m_draft : m_entries.at(m_position);
}

void CommandHistory::clear()
{
    m_entries.clear();
    m_position = 0;
    m_draft.clear();
}

} // namespace yrl
