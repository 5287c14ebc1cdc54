#pragma once

#include <QByteArray>
#include <QString>

namespace yrl {

// The bounded console text. Not thread-safe by itself: the owner locks.
class ConsoleLog
{
public:
    static constexpr qsizetype kBound = 16384;

    void reset(const QString &banner);         // replaces all text
    void appendChunk(const QByteArray &bytes); // Latin-1, one character per byte
    // Lines of our own. Over the bound, the log keeps its tail (whole lines, at most kBound
    // characters) before them, where a chunk would replace it.
    void appendText(const QString &text);
    const QString &text() const;
    // A position in everything that went in since the last reset, and the kept text from there on:
    // what arrived after the mark, however often the bound cut the log meanwhile.
    qint64 streamEnd() const { return m_streamEnd; }
    QString textSince(qint64 mark) const;

private:
    void add(const QString &piece);

    QString m_text;
    qint64 m_streamEnd = 0;
};

// The leading integer of the noOfPlayers text ("3 player(s) and 3 bot(s)" gives 3).
int quitPlayerCount(const QString &noOfPlayersText);

} // namespace yrl
