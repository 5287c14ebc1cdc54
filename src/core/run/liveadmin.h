#pragma once

// The rules and the words of live administration (kick, ban, map change, bot change), shared by the
// session that carries the requests out and by the front ends that ask its questions.

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

namespace yrl {

enum class AdminOutcome {
    Done,          // the console lines were sent
    NoServer,      // no server run to act on
    NoEntry,       // the selected row has no entry (the list shrank): nothing happens, silently
    Ignored,       // a ban of an "IP Error" entry: nothing happens, silently
    Cancelled,     // the administrator answered "Cancel" to the ban question
    Refused,       // unusable input (client number, map name, bot number): nothing sent; beep
    AlreadyKicked, // a kick of a row already kicked: its client number may be somebody else's now; beep
    Asked,         // a question is open; the request goes on with its answer
};

class LiveAdmin
{
    Q_DECLARE_TR_FUNCTIONS(LiveAdmin)

public:
    // The bot number fills the server: true for "Zero bots", false for "Never mind".
    using ZeroBotsQuestion = std::function<bool(int bots, int maxPlayers)>;

    static constexpr int kKickPauseMs = 500;

    // English; shown through tr().
    //: Shown in place of the name of a player the administrator has kicked.
    static constexpr const char *kKickedMarker = QT_TRANSLATE_NOOP("LiveAdmin", "------- KICKED!");
    static constexpr const char *kMoreBotsTitle = QT_TRANSLATE_NOOP("LiveAdmin", "More bots than players");
    //: A button: sets the number of bots to zero.
    static constexpr const char *kZeroBotsButton = QT_TRANSLATE_NOOP("LiveAdmin", "Zero bots");
    //: A button: keeps the number of bots.
    static constexpr const char *kNeverMindButton = QT_TRANSLATE_NOOP("LiveAdmin", "Never mind");

    // The bot check of the launch and of a bot change. An empty text becomes "0"; when the number is
    // at or above a non-zero player maximum the question is asked, and "Zero bots" sets "0".
    // Returns true when the text was set to "0" by the answer.
    static bool checkBotsValue(QString &botsLabel, int maxPlayers, const ZeroBotsQuestion &askZeroBots);
    static bool botsFillServer(int bots, int maxPlayers);
    static QString moreBotsMessage(int bots, int maxPlayers);

    // The ban question's texts; its buttons are "OK" (default) and "Cancel".
    static QString banQuestionTitle(const QString &address);
    static QString banQuestionMessage(const QString &name);
    // The lines of a bot change: the announcement, then "set bot_minplayers N".
    static QStringList botsLines(const QString &bots);
    static bool isDigitsOnly(const QString &text);
};

} // namespace yrl
