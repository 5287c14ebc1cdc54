#pragma once

// Live administration of a running server: kick, ban, map change and bot change. The same class
// serves the management window and a runner without a window.
//
// Use without a window:
//
//     yrl::Supervisor supervisor(host);           // host: your yrl::RunHost
//     supervisor.prepareRun(banner);
//     supervisor.launch(parameters);
//     yrl::LiveAdmin admin(supervisor);          // cheap: make one per action or keep one
//
//     admin.manKickPlayer(row);                   // row: index into supervisor.run()->playerArray()
//     admin.manBanPlayer(row, LiveAdmin::alwaysYes(),
//                        [&](const QString &text) { myDocument.bannedListString = text; });
//     admin.changeMap(QStringLiteral("obj/obj_team2"));
//     const BotsChange bots = admin.changeBotsAmount(QStringLiteral("4"), maxPlayers,
//                                                    LiveAdmin::neverZeroBots());
//     if (bots.outcome == AdminOutcome::Done)
//         myDocument.botsLabel = bots.botsLabel;
//
// - Every operation runs on the calling thread and blocks for its pauses (0.25 s after each console
//   line, a further 0.5 s after a kick); the GUI calls them on the main thread. Never call them from
//   inside a RunHost callback.
// - The management window's changes go through the run's RunHost (setManSpinner, setManServerStatus,
//   reloadPlayerTable); a host without a window may print them or do nothing.
// - The ban reads the one-string ban list from RunHost::bannedListString() (the same text auto-kick
//   reads) and hands the new text to the WriteBanList function. It also reads
//   RunHost::options().autoKickEnabled: with auto-kick off, the ban kicks the player itself.
// - The questions (ban confirmation, "More bots than players") are functions: a GUI shows an alert
//   (with its beep), a runner without a window answers by itself.
// - Outcome Refused means the input was unusable and nothing was sent: the GUI beeps. NoEntry,
//   Ignored and Cancelled are silent.

#include "run/runclock.h"

#include <QString>

#include <functional>
#include <memory>

namespace yrl {

class Supervisor;
class ServerRun;

enum class AdminOutcome {
    Done,      // the console lines were sent
    NoServer,  // no server run to act on
    NoEntry,   // the selected row has no entry (the list shrank): nothing happens, silently
    Ignored,   // a ban of an "IP Error" entry: nothing happens, silently
    Cancelled, // the administrator answered "Cancel" to the ban question
    Refused,   // unusable input (client number, map name, bot number): nothing sent; beep
    AlreadyKicked, // a kick of a row already kicked: its client number may be somebody else's now; beep
};

// What a bot change leaves in the two bot fields.
struct BotsChange {
    AdminOutcome outcome = AdminOutcome::Refused;
    QString botsLabel;       // the main window's bot number (part of the settings document)
    QString manSetBotsLabel; // the management window's bot field: the text announced and set
};

class LiveAdmin
{
public:
    // The ban question: true for "OK" (ban), false for "Cancel".
    using ConfirmBan = std::function<bool(const QString &address, const QString &name)>;
    // Receives the new one-string ban list after a confirmed ban.
    using WriteBanList = std::function<void(const QString &bannedListString)>;
    // The bot number fills the server: true for "Zero bots", false for "Never mind".
    using ZeroBotsQuestion = std::function<bool(int bots, int maxPlayers)>;

    static constexpr int kKickPauseMs = 500;

    static constexpr const char *kKickedMarker = "------- KICKED!";
    static constexpr const char *kMoreBotsTitle = "More bots than players";
    static constexpr const char *kZeroBotsButton = "Zero bots";
    static constexpr const char *kNeverMindButton = "Never mind";

    // Without a clock the pauses are real.
    explicit LiveAdmin(Supervisor &supervisor, std::shared_ptr<RunClock> clock = nullptr);

    // "say ---- The admin is kicking NAME...", then "clientkick N"; marks the entry "------- KICKED!".
    // A row already kicked is not kicked again (AlreadyKicked).
    AdminOutcome manKickPlayer(qsizetype row);
    // Asks, announces the ban, appends the address to the one-string ban list and sets banListChanged.
    // A null `confirm` counts as "OK".
    AdminOutcome manBanPlayer(qsizetype row, const ConfirmBan &confirm, const WriteBanList &writeBanList);
    // "say ---- The admin is changing the current map...", then "map NAME". Refused for a name that
    // could carry a second console command.
    AdminOutcome changeMap(const QString &mapName);
    // The bot field's text as typed: digits only (or empty, which sets no number and leaves 0 in the
    // main window); anything else is refused. A null question counts as "Never mind".
    BotsChange changeBotsAmount(const QString &text, int maxPlayers, const ZeroBotsQuestion &askZeroBots);

    // The bot check of the launch and of a bot change. An empty text becomes "0"; when the number is
    // at or above a non-zero player maximum the question is asked, and "Zero bots" sets "0".
    // Returns true when the text was set to "0" by the answer.
    static bool checkBotsValue(QString &botsLabel, int maxPlayers, const ZeroBotsQuestion &askZeroBots);
    static bool botsFillServer(int bots, int maxPlayers);
    static QString moreBotsMessage(int bots, int maxPlayers);

    // The ban question's texts; its buttons are "OK" (default) and "Cancel".
    static QString banQuestionTitle(const QString &address);
    static QString banQuestionMessage(const QString &name);

    static ConfirmBan alwaysYes();
    static ZeroBotsQuestion neverZeroBots();

private:
    Supervisor &m_supervisor;
    std::shared_ptr<RunClock> m_clock;
};

} // namespace yrl
