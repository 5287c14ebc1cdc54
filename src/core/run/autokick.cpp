#include "autokick.h"

#include "run/saytext.h"

namespace yrl {

QString clientKickLine(const PlayerEntry &e)
{
    // The number goes to the console bare; anything but digits after the padding is no client number.
    QStringView number(e[0]);
    while (!number.isEmpty() && number.front() == u' ')
        number = number.sliced(1);
    if (number.isEmpty() || number.size() > 9)
        return {};
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return {};
    }
    return QStringLiteral("clientkick ") + QString::number(number.toInt());
}

QList<AutoKickAction> autoKickPlan(QList<PlayerEntry> &players, const QStringList &banList)
{
    QList<AutoKickAction> actions;
    for (PlayerEntry &entry : players) {
        for (const QString &banned : banList) {
            // An empty piece comes from an empty ban text or doubled blanks; it bans nobody.
            if (banned.isEmpty() || banned != entry[4])
                continue;
            const QString kickLine = clientKickLine(entry);
            if (kickLine.isEmpty())
                continue;
            const QString sayLine = QStringLiteral("say ---- ") + neutraliseSayText(entry[3])
                                    + QStringLiteral(" is AUTO-KICKED because ") + neutraliseSayText(entry[4])
                                    + QStringLiteral(" is a banned IP address.");
            actions.append({sayLine, kickLine, entry[3], entry[4]});
            entry.kickedMark = QCoreApplication::translate("AutoKick", kAutoKickedMarker);
            // One kick per entry: an address listed twice must not send a second one after it, by
            // which time the slot may hold somebody else.
            break;
        }
    }
    return actions;
}

} // namespace yrl
