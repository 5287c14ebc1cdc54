/*
 * Translates run event kinds to their stored names and back through one shared table, and flattens
 * untrusted text into a single printable line.
 */
#include "runrecord.h"

#include <array>
#include <utility>

namespace yrl {

namespace {

// A new kind needs a row here and a larger count: without a row its name comes out empty and no
// stored name leads back to it.
constexpr std::array<std::pair<RunEventKind, const char *>, 13> kNames{{
    {RunEventKind::Start, "start"},
    {RunEventKind::AdminQuit, "quit"},
    {RunEventKind::Crash, "crash"},
    {RunEventKind::Restart, "restart"},
    {RunEventKind::RestartGaveUp, "gave-up"},
    {RunEventKind::AutoKick, "auto-kick"},
    {RunEventKind::MapChange, "map"},
    {RunEventKind::End, "end"},
    {RunEventKind::Kick, "kick"},
    {RunEventKind::Ban, "ban"},
    {RunEventKind::AdminMap, "admin-map"},
    {RunEventKind::ScheduledRestart, "scheduled-restart"},
    {RunEventKind::ScheduledQuit, "scheduled-quit"},
}};

} // namespace

QString runEventName(RunEventKind kind)
{
    for (const auto &[k, name] : kNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return {};
}

bool runEventFromName(const QString &name, RunEventKind &kind)
{
    // The match is exact and case-sensitive; when none is found, `kind` keeps the caller's value.
    for (const auto &[k, n] : kNames)
        if (name == QLatin1String(n)) {
            kind = k;
            return true;
        }
    return false;
}

QString printableLine(const QString &text)
{
    // Replaced one for one, so the length stays: "a\nb" becomes "a?b", and a tab turns into '?'
    // too.
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            c = u'?';
    return line;
}

} // namespace yrl
