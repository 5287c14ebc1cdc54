#include "consolelog.h"

#include "document/serversettings.h"

#include <algorithm>

namespace yrl {

void ConsoleLog::reset(const QString &banner)
{
    m_text = banner;
    m_streamEnd = banner.size();
}

QString ConsoleLog::textSince(qint64 mark) const
{
    // The text is always the newest part of everything that went in.
    const qint64 textStart = m_streamEnd - m_text.size();
    return m_text.mid(qsizetype(std::max<qint64>(0, mark - textStart)));
}

// Latin-1 gives one character per byte, so the status poll's column positions hold for any byte.
void ConsoleLog::appendChunk(const QByteArray &bytes)
{
    add(QString::fromLatin1(bytes));
}

void ConsoleLog::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    m_streamEnd += text.size();
    // Our own lines (the end of a run) come after the server's last output, which often says why it
    // ended: an over-long log keeps its last whole lines up to the bound instead of starting afresh.
    if (m_text.size() > kBound) {
        const qsizetype lineStart = m_text.indexOf(u'\n', m_text.size() - kBound);
        m_text = lineStart >= 0 ? m_text.mid(lineStart + 1) : m_text.right(kBound);
    }
    m_text.append(text);
}

const QString &ConsoleLog::text() const
{
    return m_text;
}

void ConsoleLog::add(const QString &piece)
{
    // An empty chunk (the server closed its output) must not wipe a full log.
    if (piece.isEmpty())
        return;
    m_streamEnd += piece.size();
    if (m_text.size() > kBound)
        m_text = piece;
    else
        m_text.append(piece);
}

int quitPlayerCount(const QString &noOfPlayersText)
{
    return leadingInt(noOfPlayersText);
}

} // namespace yrl
