#include "statuspoll.h"

#include "document/serversettings.h"

#include <QStringDecoder>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

namespace yrl {

namespace {

// Column layout of a player line of the status answer.
constexpr qsizetype kNameColumn = 15;
constexpr qsizetype kFixedColumns = 56; // every character of a player line that is not the name
constexpr qsizetype kBotLineLength = 72;
constexpr qsizetype kBotColumn = 57;
constexpr qsizetype kShortLine = 30; // a line this short inside a block is some other console message

struct LineSpan {
    qsizetype begin;
    qsizetype length;
};

QString addressOf(QStringView line)
{
    qsizetype colon = -1;
    for (qsizetype i = line.size() - 1; i >= kNameColumn; --i) {
        if (line[i] == u':') {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return QStringLiteral("IP Error");
    // Searching back from the port's colon finds the address column even when the name holds a colon.
    for (qsizetype i = colon - 1; i >= kNameColumn; --i) {
        if (line[i] == u' ')
            return line.sliced(i + 1, colon - i - 1).toString();
    }
    return QStringLiteral("0.0.0.0");
}

PlayerEntry entryOf(QStringView line)
{
    const bool bot = line.size() == kBotLineLength && line.sliced(kBotColumn, 3) == u"bot";
    return PlayerEntry{
        line.sliced(0, 3).toString(),
        bot ? QStringLiteral("bot") : line.sliced(10, 4).toString(),
        line.sliced(4, 5).toString(),
        line.sliced(kNameColumn, line.size() - kFixedColumns).toString(),
        addressOf(line),
    };
}

QString mapOf(QStringView startLine)
{
    // The second piece of the line split at ": "; the first ": " is the one of "map: ".
    const QStringView rest = startLine.sliced(5);
    const qsizetype next = rest.indexOf(u": ");
    return (next < 0 ? rest : rest.first(next)).toString();
}

} // namespace

QString readableText(const QString &bytesAsLatin1)
{
    const bool plain = std::all_of(bytesAsLatin1.begin(), bytesAsLatin1.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (plain)
        return bytesAsLatin1;
    const QByteArray bytes = bytesAsLatin1.toLatin1();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(bytes);
    return utf8.hasError() ? bytesAsLatin1 : decoded;
}

int entryScore(const PlayerEntry &e)
{
    return leadingInt(e[2]);
}

// Walks the text in place instead of splitting it into a list of lines: the newest block sits at the
// end of the log, so the walk back usually touches only its tail. Lines are the pieces between "\n"
// characters, as a split would give them, including an empty last piece after a final "\n".
StatusPollResult parseStatusLog(const QString &consoleLog)
{
    StatusPollResult r;
    const QStringView text(consoleLog);
    const QChar *data = text.data();
    const qsizetype size = text.size();

    qsizetype startBegin = -1;
    qsizetype startEnd = -1;
    for (qsizetype end = size;;) {
        qsizetype begin = end;
        while (begin > 0 && data[begin - 1] != u'\n')
            --begin;
        const QStringView line = text.sliced(begin, end - begin);
        if (line.startsWith(u"map: ")) {
            startBegin = begin;
            startEnd = end;
            break;
        }
        if (line == u"Server is not running.")
            r.sawNotRunning = true;
        if (line.startsWith(kIncompleteStatusNote))
            r.sawIncomplete = true;
        if (begin == 0)
            break;
        end = begin - 1;
    }
    if (startBegin < 0)
        return r;
    r.foundStart = true;

    // The lines after the start line up to the empty finish line: two title lines, then players.
    QVarLengthArray<LineSpan, 128> block;
    bool finished = false;
    for (qsizetype pos = startEnd; pos < size;) {
        const qsizetype begin = pos + 1;
        qsizetype end = text.indexOf(u'\n', begin);
        if (end < 0)
            end = size;
        const qsizetype length = end - begin;
        if (length == 0) {
            finished = true;
            break;
        }
        if (length <= kShortLine)
            return r;
        // A player line too short to hold the name column is as foreign as a short line.
        if (block.size() >= 2 && length < kFixedColumns)
            return r;
        block.append({begin, length});
        pos = end;
    }
    if (!finished)
        return r;

    r.rebuilt = true;
    r.map = mapOf(text.sliced(startBegin, startEnd - startBegin));
    struct Ranked {
        int score;
        qsizetype line;
    };
    QVarLengthArray<PlayerEntry, 64> entries;
    QVarLengthArray<Ranked, 64> order;
    for (qsizetype k = block.size() - 1; k >= 2; --k) {
        PlayerEntry entry = entryOf(text.sliced(block[k].begin, block[k].length));
        if (entry[1] == u"bot")
            ++r.botCount;
        order.append({entryScore(entry), entries.size()});
        entries.append(std::move(entry));
    }
    // Highest score first, and equal scores in reverse line order: a stable sort of the lines taken
    // from the last gives the same list as inserting each before the first entry scoring the same or less.
    std::stable_sort(order.begin(), order.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
    r.players.reserve(order.size());
    for (const Ranked &o : order)
        r.players.append(std::move(entries[o.line]));
    return r;
}

QString playerCountText(const StatusPollResult &r)
{
    return QStringLiteral("%1 player(s) and %2 bot(s)").arg(r.players.size()).arg(r.botCount);
}

} // namespace yrl
