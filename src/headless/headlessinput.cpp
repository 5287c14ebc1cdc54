/*
 * Turns one typed line into a HeadlessInput and builds the answers to "!help" and "!players".
 * parseHeadlessInput() sorts lines into empty ones, lines for the server and local commands, and
 * looks the latter up in the command table it is given. The same table rows drive the usage
 * messages and the help text, so these agree with what the parser accepts. Nothing is executed
 * here and no state is kept between calls.
 */
#include "headlessinput.h"

#include "run/saytext.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace yrl {

namespace {

// Row numbers as typed: decimal digits only, from 1.
qsizetype rowIndex(const QString &text)
{
    // Six digits at most keep toInt() far from overflow. A missing argument, a sign or a letter
    // fails the pattern and gives -1; "0" passes it but is refused below, and "3" becomes index 2.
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

QString commandName(const HeadlessCommand &command)
{
    return QLatin1String(command.name);
}

// The command as "!help" and its usage line show it: "!kick N".
QString synopsis(const HeadlessCommand &command)
{
    switch (command.argument) {
    case HeadlessArgument::None:
        return commandName(command);
    case HeadlessArgument::Row:
    case HeadlessArgument::Count:
        return commandName(command) + QStringLiteral(" N");
    case HeadlessArgument::MapName:
        return commandName(command) + QStringLiteral(" NAME");
    }
    return commandName(command);
}

// What is said when the argument is missing or unusable.
QString usage(const HeadlessCommand &command)
{
    const QString name = commandName(command);
    switch (command.argument) {
    case HeadlessArgument::None:
        return QStringLiteral("%1 takes no argument.").arg(name);
    case HeadlessArgument::Row:
        return QStringLiteral("Usage: %1, where N is a row of the !players table.").arg(synopsis(command));
    case HeadlessArgument::MapName:
        return QStringLiteral("Usage: %1, for example %2 dm/mohdm1.").arg(synopsis(command), name);
    case HeadlessArgument::Count:
        return QStringLiteral("Usage: %1.").arg(synopsis(command));
    }
    return QString();
}

} // namespace

bool HeadlessInput::isServerQuit() const
{
    if (kind != Kind::ServerLine)
        return false;
    // Only the first word counts: a converted line "QUIT now" is a quit, "quitter" is not.
    const QString line = adminInputLine(text).trimmed();
    return line.section(u' ', 0, 0).compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0;
}

HeadlessInput parseHeadlessInput(const QString &line, HeadlessCommands commands)
{
    // Only line ends are cut off, because a server line is handed on as typed, with its other
    // blanks.
    QString typed = line;
    while (typed.endsWith(u'\n') || typed.endsWith(u'\r'))
        typed.chop(1);

    HeadlessInput input;
    if (typed.trimmed().isEmpty())
        return input;
    // Tested on the untrimmed line, so a "!" after a leading blank makes a server line, not a
    // local command.
    if (!typed.startsWith(u'!')) {
        input.kind = HeadlessInput::Kind::ServerLine;
        input.text = typed;
        return input;
    }

    // "!KICK  3 " is trimmed to "!KICK  3"; the first blank is at 5, which gives the word "!kick"
    // and the argument "3". Only the word is lowered, to match the table; the argument keeps its
    // letter case, which a map name may need.
    const QString typedCommand = typed.trimmed();
    const qsizetype blank = typedCommand.indexOf(u' ');
    const QString word = typedCommand.left(blank < 0 ? typedCommand.size() : blank).toLower();
    const QString argument = blank < 0 ? QString() : typedCommand.mid(blank + 1).trimmed();

    // The whole word must match a table name; abbreviations are not accepted.
    const auto found = std::find_if(commands.begin(), commands.end(),
                                    [&word](const HeadlessCommand &c) { return word == QLatin1String(c.name); });
    // A mistyped command must not go out to every player as a chat line.
    if (found == commands.end())
        return invalid(QStringLiteral("Unknown command %1.").arg(word));
    const HeadlessCommand &command = *found;
    switch (command.argument) {
    case HeadlessArgument::None:
        if (!argument.isEmpty())
            return invalid(usage(command));
        break;
    case HeadlessArgument::Row:
        input.row = rowIndex(argument);
        if (input.row < 0)
            return invalid(usage(command));
        break;
    case HeadlessArgument::MapName:
    case HeadlessArgument::Count:
        // Only presence is checked here. Whether the map exists or the count is a usable number is
        // left to the command's handler.
        if (argument.isEmpty())
            return invalid(usage(command));
        input.text = argument;
        break;
    }
    // The kind is set only once the argument has passed, so a refused command leaves through
    // invalid() with a fresh HeadlessInput.
    input.kind = HeadlessInput::Kind::Command;
    // Points into the caller's table and not to a copy, so the table must outlive the returned
    // input.
    input.command = &command;
    return input;
}

QString headlessInputHelp(HeadlessCommands commands)
{
    // A command with null or empty help is left out of the list but can still be typed.
    const auto listed = [](const HeadlessCommand &c) { return c.help && *c.help; };
    // The descriptions start in one column, two blanks after the longest synopsis.
    qsizetype width = 0;
    // Hidden commands do not widen the column. If "!kick N" is the longest synopsis listed, its 7
    // characters make a width of 9.
    for (const HeadlessCommand &c : commands)
        if (listed(c))
            width = std::max(width, synopsis(c).size() + 2);
    const QString indent(2, u' ');
    QString text =
        QStringLiteral("Type a chat line to send it to all players, or /command to send a console command.\n");
    for (const HeadlessCommand &c : commands) {
        if (!listed(c))
            continue;
        // The first help line stands beside the synopsis; further ones are indented by the two
        // blanks plus the column width, so they line up under it.
        const QStringList lines = QString::fromUtf8(c.help).split(u'\n');
        text += indent + synopsis(c).leftJustified(width) + lines.constFirst() + u'\n';
        for (const QString &more : lines.mid(1))
            text += indent + QString(width, u' ') + more + u'\n';
    }
    return text;
}

QString playerTableText(const QList<PlayerEntry> &players)
{
    if (players.isEmpty())
        return QStringLiteral("No players are connected.\n");
    // Starts at the length of the heading "Name", so short names cannot push the address column
    // out of line with its heading.
    qsizetype nameWidth = 4;
    for (const PlayerEntry &e : players)
        nameWidth = std::max(nameWidth, e.shownName().trimmed().size());
    const auto row = [&](const QString &n, const QString &client, const QString &ping, const QString &score,
                         const QString &name, const QString &address) {
        // Padded piece by piece: a name holding "%1" must stay text, never a placeholder.
        return n.rightJustified(3) + u' ' + client.rightJustified(6) + u' ' + ping.rightJustified(4) + u' '
               + score.rightJustified(5) + QStringLiteral("  ") + name.leftJustified(nameWidth) + QStringLiteral("  ")
               + address + u'\n';
    };
    QString text = row(QStringLiteral("Row"), QStringLiteral("Client"), QStringLiteral("Ping"), QStringLiteral("Score"),
                       QStringLiteral("Name"), QStringLiteral("Address"));
    // Bots are recognised by the text "bot" in the ping field. They are also part of
    // players.size(): five entries with two bots among them give "5 player(s) and 2 bot(s)".
    int bots = 0;
    for (qsizetype i = 0; i < players.size(); ++i) {
        const PlayerEntry &e = players.at(i);
        if (e[1] == QLatin1String("bot"))
            ++bots;
        // Row numbers are the index plus 1, the reverse of what rowIndex() does, so a number read
        // from this table selects the same entry as long as the list has not changed.
        text +=
            row(QString::number(i + 1), e[0].trimmed(), e[1].trimmed(), e[2].trimmed(), e.shownName().trimmed(), e[4]);
    }
    text += QStringLiteral("%1 player(s) and %2 bot(s)\n").arg(players.size()).arg(bots);
    return text;
}

} // namespace yrl
