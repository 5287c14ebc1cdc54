/*
 * Turns state changes of a run into notice lines and passes console text straight to the output.
 * Status, map and player count go through noticeIfChanged(), which compares them with the last
 * text shown while m_mutex is held. beginRun() empties that memory, so a new run shows its first
 * values again even when they equal the old ones.
 */
#include "headlesshost.h"

#include "headlessoutput.h"

namespace yrl {

HeadlessHost::HeadlessHost(HeadlessOutput &output, const RunOptions &options, const QString &bannedListString)
    : m_output(output)
    , m_options(options)
    , m_bannedListString(bannedListString)
{
}

void HeadlessHost::beginRun()
{
    std::lock_guard lock(m_mutex);
    m_lastStatus.clear();
    m_lastMap.clear();
    m_lastPlayerCount.clear();
    m_seenRunning.store(false);
    m_polled.store(false);
}

void HeadlessHost::setBannedListString(const QString &text)
{
    std::lock_guard lock(m_mutex);
    m_bannedListString = text;
}

RunOptions HeadlessHost::options()
{
    return m_options;
}

QString HeadlessHost::bannedListString()
{
    std::lock_guard lock(m_mutex);
    return m_bannedListString;
}

void HeadlessHost::setStatusMessage(const QString &text)
{
    // The flag hangs on the exact wording of these messages: reword one at its source and
    // seenRunning() stays false.
    if (text == QLatin1String("The server is running.") || text.startsWith(QLatin1String("Connected to ")))
        m_seenRunning.store(true);
    std::lock_guard lock(m_mutex);
    noticeIfChanged(m_lastStatus, text);
}

void HeadlessHost::setManServerStatus(const QString &text, StatusColour)
{
    std::lock_guard lock(m_mutex);
    // Shares m_lastStatus with setStatusMessage(), so the same text arriving through both gives
    // one notice.
    noticeIfChanged(m_lastStatus, text);
}

void HeadlessHost::setCurrentMap(const QString &map)
{
    std::lock_guard lock(m_mutex);
    noticeIfChanged(m_lastMap, QStringLiteral("Map: ") + map);
}

void HeadlessHost::setPlayerCountText(const QString &text)
{
    m_polled.store(true);
    std::lock_guard lock(m_mutex);
    noticeIfChanged(m_lastPlayerCount, QStringLiteral("Players: ") + text);
}

void HeadlessHost::consoleChanged(const QString &text, bool)
{
    // Whether the log was restarted matters to a view of the whole log, not to a stream of it.
    m_output.console(text);
}

// The caller must hold m_mutex; std::mutex is not recursive, so locking here again would deadlock.
void HeadlessHost::noticeIfChanged(QString &last, const QString &text)
{
    if (text == last)
        return;
    last = text;
    m_output.notice(text);
}

} // namespace yrl
