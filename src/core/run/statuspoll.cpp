#include "statuspoll.h"

#include "document/serversettings.h"

#include <QCoreApplication>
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

// The sibling engines' layout: "cl score ping name            address                                 rate",
// the name padded by its visible length, "^7" before the address, and "bot" as a bot's address.
constexpr QStringView kSiblingTitles = u"cl score ping name";
constexpr qsizetype kSiblingNameColumn = 14;

PlayerEntry siblingEntryOf(QStringView line)
{
    // From the right: the rate, then the address, which holds no blank; the name is what lies between.
    const auto tokenBefore = [&](qsizetype end, qsizetype &start) {
        while (end > 0 && line[end - 1] == u' ')
            --end;
        start = end;
        while (start > 0 && line[start - 1] != u' ')
            --start;
        return end;
    };
    qsizetype rateStart = 0;
    tokenBefore(line.size(), rateStart);
    qsizetype addressStart = 0;
    const qsizetype addressEnd = tokenBefore(rateStart, addressStart);
    QStringView address = line.sliced(addressStart, addressEnd - addressStart);
    if (address.startsWith(u"^7"))
        address = address.sliced(2);
    const bool bot = address == u"bot";
    QString ip = QStringLiteral("IP Error");
    if (address.startsWith(u'[')) {
        const qsizetype close = address.indexOf(u']');
        if (close > 1)
            ip = address.sliced(1, close - 1).toString();
    } else if (!bot && !address.isEmpty()) {
        const qsizetype colon = address.lastIndexOf(u':');
        ip = (colon > 0 ? address.first(colon) : address).toString();
    }
    const qsizetype nameEnd = std::max(kSiblingNameColumn, addressStart);
    return PlayerEntry{
        line.sliced(0, 2).toString(),
        bot ? QStringLiteral("bot") : line.sliced(9, 4).toString(),
        line.sliced(3, 5).toString(),
        line.sliced(kSiblingNameColumn, nameEnd - kSiblingNameColumn).toString(),
        ip,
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
    const bool plain =
        std::all_of(bytesAsLatin1.begin(), bytesAsLatin1.end(), [](QChar c) { return c.unicode() < 0x80; });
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
    const bool sibling = !block.isEmpty() && text.sliced(block[0].begin, block[0].length).startsWith(kSiblingTitles);
    for (qsizetype k = block.size() - 1; k >= 2; --k) {
        const QStringView line = text.sliced(block[k].begin, block[k].length);
        PlayerEntry entry = sibling ? siblingEntryOf(line) : entryOf(line);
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
    //: %1 counts everyone on the server, bots included; %2 the bots among them.
    return QCoreApplication::translate("StatusPoll", "%1 player(s) and %2 bot(s)")
        .arg(r.players.size())
        .arg(r.botCount);
}

} // namespace yrl
