#pragma once

#include "run/runhost.h"

#include <QString>

#include <atomic>
#include <mutex>

namespace yrl {

class HeadlessOutput;

// The run engine's host when there is no window: the console goes to the output, the management
// window's state changes become notice lines (each only when it differs from the last one), and
// the options are the document's, fixed for the run. Calls come straight from either thread; the
// little state kept here has its own lock, and the output has its own.
class HeadlessHost : public RunHost
{
public:
    HeadlessHost(HeadlessOutput &output, const RunOptions &options, const QString &bannedListString);

    // A new launch: forget what the previous run showed.
    void beginRun();
    // "The server is running." was reached in this run.
    bool seenRunning() const { return m_seenRunning.load(); }
    // A status answer has been parsed in this run.
    bool polled() const { return m_polled.load(); }

    void setBannedListString(const QString &text);

    RunOptions options() override;
    QString bannedListString() override;
    void setStatusMessage(const QString &text) override;
    void stopSpinner() override {}
    void applyIdleState() override {}
    void setManServerName(const QString &) override {}
    void setManServerStatus(const QString &text, StatusColour colour) override;
    void setManSpinner(bool) override {}
    void setManQuitButtonEnabled(bool) override {}
    void setCurrentServMess(const QString &) override {}
    void setCurrentMap(const QString &map) override;
    void setPlayerCountText(const QString &text) override;
    void reloadPlayerTable() override {}
    void showManagementWindow() override {}
    void hideManagementWindow() override {}
    void consoleChanged(const QString &text, bool replaceAll) override;
    // Nobody is there to ask: a quit typed or signalled is the administrator's decision already.
    bool confirmQuitWithPlayers() override { return true; }
    // The runner writes the bans back once the run is over.
    void reloadBanList() override {}
    void updateApplicationBadge(int) override {}

private:
    void noticeIfChanged(QString &last, const QString &text);

    HeadlessOutput &m_output;
    const RunOptions m_options;

    std::mutex m_mutex;
    QString m_bannedListString;
    QString m_lastStatus;
    QString m_lastMap;
    QString m_lastPlayerCount;
    std::atomic<bool> m_seenRunning{false};
    std::atomic<bool> m_polled{false};
};

} // namespace yrl
