#pragma once

#include "run/runhost.h"

namespace yrl {

// A host that shows nothing and answers "everything off": for a run whose windows are gone, and a
// base for hosts that only care about a few of the calls.
class SilentRunHost : public RunHost
{
public:
    RunOptions options() override { return {}; }
    QString bannedListString() override { return {}; }
    void setStatusMessage(const QString &) override {}
    void stopSpinner() override {}
    void applyIdleState() override {}
    void setManServerName(const QString &) override {}
    void setManServerStatus(const QString &, StatusColour) override {}
    void setManSpinner(bool) override {}
    void setManQuitButtonEnabled(bool) override {}
    void setCurrentServMess(const QString &) override {}
    void setCurrentMap(const QString &) override {}
    void setPlayerCountText(const QString &) override {}
    void reloadPlayerTable() override {}
    void showManagementWindow() override {}
    void hideManagementWindow() override {}
    void consoleChanged(const QString &, bool) override {}
    bool confirmQuitWithPlayers() override { return true; }
    void reloadBanList() override {}
    void updateApplicationBadge(int) override {}
};

} // namespace yrl
