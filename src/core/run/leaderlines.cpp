/*
 * Turns a player list into at most two announcements, one for the top score and one for the
 * bottom. It takes the first remaining player as best and the last as worst, so the list must
 * arrive sorted by score, highest first. Kicked entries are dropped before anything is compared.
 */
#include "leaderlines.h"

#include "run/saytext.h"

namespace yrl {

namespace {

// Built by concatenation, not QString::arg, so a name holding "%1" cannot move the score.
QString sayLine(const QString &names, const char *middle, int score, const char *tail)
{
    return QStringLiteral("say ---- ") + neutraliseSayText(names) + QLatin1String(middle) + QString::number(score)
           + QLatin1String(tail);
}

} // namespace

QStringList leaderLines(const QList<PlayerEntry> &allPlayers)
{
    // A kicked player has left; the kick's mark is no name to announce.
    QList<PlayerEntry> players;
    for (const PlayerEntry &e : allPlayers) {
        if (!e.kicked())
            players.append(e);
    }
    QStringList lines;
    if (players.isEmpty())
        return lines;

    const int bestScore = entryScore(players.first());
    bool otherScoresFound = false;
    for (const PlayerEntry &e : players)
        otherScoresFound = otherScoresFound || entryScore(e) != bestScore;
    // With all scores equal nobody leads or trails; a lone player ends here too.
    if (!otherScoresFound)
        return lines;

    QString bestPlayer = players.first()[3];
    int playerCount = 1;
    for (qsizetype i = 1; i < players.size(); ++i) {
        if (entryScore(players[i]) == bestScore) {
            bestPlayer += QStringLiteral(" & ") + players[i][3];
            ++playerCount;
        }
    }
    // Up to three tied names are announced; a larger tie gives no line. Scores 9, 9, 4 for A, B, C
    // give "A & B are leading with 9 kills." and "C is last with 4 kills...".
    if (playerCount == 1)
        lines << sayLine(bestPlayer, " is in the lead with ", bestScore, " kills!!");
    else if (playerCount <= 3)
        lines << sayLine(bestPlayer, " are leading with ", bestScore, " kills.");

    const int worstScore = entryScore(players.last());
    QString worstPlayer = players.last()[3];
    playerCount = 1;
    // The last player is already named, so the loop stops before it. Scores 9, 4, 4 for A, B, C
    // name "C & B".
    for (qsizetype i = 0; i + 1 < players.size(); ++i) {
        if (entryScore(players[i]) == worstScore) {
            worstPlayer += QStringLiteral(" & ") + players[i][3];
            ++playerCount;
        }
    }
    if (playerCount == 1)
        lines << sayLine(worstPlayer, " is last with ", worstScore, " kills...");
    else if (playerCount <= 3)
        lines << sayLine(worstPlayer, " are behind with ", worstScore, " kills...");
    return lines;
}

} // namespace yrl
