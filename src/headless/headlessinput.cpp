#include "headlessinput.h"

#include "run/saytext.h"

#include <QRegularExpression>

#include <algorithm>

namespace yrl {

namespace {

// Row numbers as typed: decimal digits only, from 1.
qsizetype rowIndex(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const int row = text.toInt();
    return row >= 1 ? row - 1 : -1;
}

HeadlessInput invalid(const QString &why)
{
    HeadlessInput input;
    input.kind = HeadlessInput::Kind::Invalid;
    input.text = why;
    return input;
}

} // namespace

bool HeadlessInput::isServerQuit() const
{
    if (kind != Kind::ServerLine)
        return false;
    const QString line = adminInputLine(text).trimmed();
    return line.section(u' ', 0, 0).compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0;
}

HeadlessInput parseHeadlessInput(const QString &line)
{
    QString typed = line;
    while (typed.endsWith(u'\n') || typed.endsWith(u'\r'))
        typed.chop(1);

    HeadlessInput input;
    if (typed.trimmed().isEmpty())
        return input;
    if (!typed.startsWith(u'!')) {
        input.kind = HeadlessInput::Kind::ServerLine;
        input.text = typed;
        return input;
    }

    const QString command = typed.trimmed();
    const qsizetype blank = command.indexOf(u' ');
    const QString word = command.left(blank < 0 ? command.size() : blank).toLower();
    const QString argument = blank < 0 ? QString() : command.mid(blank + 1).trimmed();

    if (word == QLatin1String("!players") || word == QLatin1String("!quit") || word == QLatin1String("!help")) {
        if (!argument.isEmpty())
            return invalid(QStringLiteral("%1 takes no argument.").arg(word));
        input.kind = word == QLatin1String("!players") ? HeadlessInput::Kind::Players
                     : word == QLatin1String("!quit")  ? HeadlessInput::Kind::Quit
                                                       : HeadlessInput::Kind::Help;
        return input;
    }
    if (word == QLatin1String("!kick") || word == QLatin1String("!ban")) {
        input.row = rowIndex(argument);
        if (input.row < 0)
            return invalid(QStringLiteral("Usage: %1 N, where N is a row of the !players table.").arg(word));
        input.kind = word == QLatin1String("!kick") ? HeadlessInput::Kind::Kick : HeadlessInput::Kind::Ban;
        return input;
    }
    if (word == QLatin1String("!map")) {
        if (argument.isEmpty())
            return invalid(QStringLiteral("Usage: !map NAME, for example !map dm/mohdm1."));
        input.kind = HeadlessInput::Kind::Map;
        input.text = argument;
        return input;
    }
    if (word == QLatin1String("!bots")) {
        if (argument.isEmpty())
            return invalid(QStringLiteral("Usage: !bots N."));
        input.kind = HeadlessInput::Kind::Bots;
        input.text = argument;
        return input;
    }
    // A mistyped command must not go out to every player as a chat line.
    return invalid(QStringLiteral("Unknown command %1.").arg(word));
}

QString headlessInputHelp()
{
    return QStringLiteral("Type a chat line to send it to all players, or /command to send a console command.\n"
                          "  !players   the player table of the last status answer\n"
                          "  !kick N    kick the player in row N of the table\n"
                          "  !ban N     ban the address of the player in row N\n"
                          "  !map NAME  change the map (for example dm/mohdm1)\n"
                          "  !bots N    set the number of bots\n"
                          "  !quit      quit the server and this program; with --connect: disconnect and\n"
                          "             leave the server running (/quit makes it quit)\n");
}

QString playerTableText(const QList<PlayerEntry> &players)
{
    if (players.isEmpty())
        return QStringLiteral("No players are connected.\n");
    qsizetype nameWidth = 4;
    for (const PlayerEntry &e : players)
        nameWidth = std::max(nameWidth, e.shownName().trimmed().size());
    const auto row = [&](const QString &n, const QString &client, const QString &ping, const QString &score,
                         const QString &name, const QString &address) {
        // Padded piece by piece: a name holding "%1" must stay text, never a placeholder.
        return n.rightJustified(3) + u' ' + client.rightJustified(6) + u' ' + ping.rightJustified(4) + u' '
               + score.rightJustified(5) + QStringLiteral("  ") + name.leftJustified(nameWidth)
               + QStringLiteral("  ") + address + u'\n';
    };
    QString text = row(QStringLiteral("Row"), QStringLiteral("Client"), QStringLiteral("Ping"),
                       QStringLiteral("Score"), QStringLiteral("Name"), QStringLiteral("Address"));
    int bots = 0;
    for (qsizetype i = 0; i < players.size(); ++i) {
        const PlayerEntry &e = players.at(i);
        if (e[1] == QLatin1String("bot"))
            ++bots;
        text += row(QString::number(i + 1), e[0].trimmed(), e[1].trimmed(), e[2].trimmed(), e.shownName().trimmed(),
                    e[4]);
    }
    text += QStringLiteral("%1 player(s) and %2 bot(s)\n").arg(players.size()).arg(bots);
    return text;
}

} // namespace yrl
