/*
 * Prepares the texts for changing a running server: console lines for a new bot count, and the
 * questions put to the administrator. Nothing is sent or shown here; the caller does that with the
 * returned texts.
 */
#include "liveadmin.h"

#include "document/serversettings.h"

#include <QStringList>

namespace yrl {

bool LiveAdmin::isDigitsOnly(const QString &text)
{
    // An empty text passes, as no character fails the test.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QStringList LiveAdmin::botsLines(const QString &bots)
{
    return {QStringLiteral("say ---- The admin has changed the number of bots to ") + bots + QStringLiteral("..."),
            QStringLiteral("set bot_minplayers ") + bots};
}

// True means only that the question was accepted and the label was set to "0". False covers a
// count that fits, a refusal and a missing callback; even then an empty label has become "0".
bool LiveAdmin::checkBotsValue(QString &botsLabel, int maxPlayers, const ZeroBotsQuestion &askZeroBots)
{
    if (botsLabel.isEmpty())
        botsLabel = QStringLiteral("0");
    const int bots = leadingInt(botsLabel);
    if (!botsFillServer(bots, maxPlayers) || !askZeroBots || !askZeroBots(bots, maxPlayers))
        return false;
    botsLabel = QStringLiteral("0");
    return true;
}

bool LiveAdmin::botsFillServer(int bots, int maxPlayers)
{
    // A maximum of 0 switches the check off. With a maximum of 16, 16 bots fill the server and 15
    // do not.
    return maxPlayers != 0 && bots >= maxPlayers;
}

QString LiveAdmin::moreBotsMessage(int bots, int maxPlayers)
{
    return tr("The amount of bots (%1) is equal to, or bigger than the maximum amount of players (%2). "
              "Your server will be FULL with bots and no additional players will be able to join.")
        .arg(bots)
        .arg(maxPlayers);
}

QString LiveAdmin::banQuestionTitle(const QString &address)
{
    //: %1 is an IP address.
    return tr("This IP (%1) will be banned").arg(address);
}

QString LiveAdmin::banQuestionMessage(const QString &name)
{
    //: %1 is the player's name. "OK" is the button that bans.
    return tr("The player is named: %1\nClick OK to ban this player immediately.").arg(name);
}

} // namespace yrl
