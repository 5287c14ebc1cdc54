/*
 * Builds the text of a server's start-up configuration. Fixed lines and the lines derived from the
 * setting descriptions are collected as pairs of position and text, sorted by position and joined
 * below a header. Text values pass through quotedConfigValue() before they are put between quotes,
 * and numbers are written from an int, so neither form can break out of its line. Turning the text
 * into bytes is a separate last step.
 */
#include "configfile.h"

#include "settingdescription.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace yrl {

QString serverConfigFileName(int netPort)
{
    return QStringLiteral("yrlmoh-%1.cfg").arg(netPort);
}

QString serverConfigPath(const QString &gameFolder, int netPort)
{
    return gameFolder + QStringLiteral("/main/") + serverConfigFileName(netPort);
}

QString quotedConfigValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        // Dropped, not escaped: a"b becomes ab. The line and paragraph separators have Unicode
        // categories of their own, so the control test alone would let them through.
        if (c == u'"' || c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            continue;
        out.append(c);
    }
    return out;
}

namespace {

// The lines that are no setting's, by position (see settingdescription.h).
struct FixedLine {
    // Shares one numbering with ConfigLine::position: a setting's line at 75 would land between
    // sv_fps and ui_dedicated.
    int position;
    const char *text;
    ConfigBlock block;
};

const FixedLine kFixedLines[] = {
    {50, "set developer 0", ConfigBlock::Always},        {60, "seta sv_allowDownload 0", ConfigBlock::Always},
    {70, "seta sv_fps 20", ConfigBlock::Always},         {80, "seta ui_dedicated 2", ConfigBlock::Always},
    {190, "seta sv_gamespy 0", ConfigBlock::Offline},    {200, "seta sv_master1 \"\"", ConfigBlock::Offline},
    {210, "seta sv_master2 \"\"", ConfigBlock::Offline}, {220, "seta sv_master3 \"\"", ConfigBlock::Offline},
    {230, "seta sv_master4 \"\"", ConfigBlock::Online},  {240, "seta sv_master5 \"\"", ConfigBlock::Online},
};

// The line a setting gives, or no line (an empty optional one).
std::optional<QString> settingLine(const ServerSettings &s, const SettingDescription &setting, const ConfigLine &line)
{
    const QString prefix = QLatin1String(line.prefix);
    // The opening quote follows the prefix directly, whereas number() puts a blank in between; a
    // quoted line's prefix must therefore bring any blank it needs.
    const auto quoted = [&](const QString &value) { return prefix + u'"' + quotedConfigValue(value) + u'"'; };
    const auto number = [&](int value) { return prefix + u' ' + QString::number(value); };
    switch (line.form) {
    case ConfigForm::None:
        break;
    case ConfigForm::Quoted:
        return quoted(s.*setting.text);
    case ConfigForm::QuotedIfSet:
        if ((s.*setting.text).isEmpty())
            return std::nullopt;
        return quoted(s.*setting.text);
    case ConfigForm::Number:
        // Written from the parsed integer, not the typed text, so "0800" comes out as 800.
        return number(leadingInt(s.*setting.text));
    case ConfigForm::Flag:
        return number(s.*setting.flag ? 1 : 0);
    case ConfigForm::GameTypeTag:
        return number(gameTypeTag(s.*setting.index));
    case ConfigForm::QuotedList:
        return quoted((s.*setting.list).join(u' '));
    case ConfigForm::QuotedFirst:
        // Joining before splitting cuts at the first blank even inside an entry: {"a b", "c"}
        // gives "a". An empty list gives an empty quoted value.
        return quoted((s.*setting.list).join(u' ').split(u' ').value(0));
    }
    return std::nullopt;
}

} // namespace

QString serverConfigText(const ServerSettings &s, const QString &productHost)
{
    // Only one of the two master-server blocks is written.
    const auto written = [&s](ConfigBlock block) {
        // For an offline server the Offline block passes because both sides are false; for an
        // online one only the Online block makes both true.
        return block == ConfigBlock::Always || (block == ConfigBlock::Online) == s.isOnlineServer;
    };
    std::vector<std::pair<int, QString>> lines;
    for (const FixedLine &fixed : kFixedLines) {
        if (written(fixed.block))
            lines.emplace_back(fixed.position, QLatin1String(fixed.text));
    }
    for (const SettingDescription &setting : settingDescriptions()) {
        for (const ConfigLine &line : setting.config) {
            if (line.form == ConfigForm::None || !written(line.block))
                continue;
            if (std::optional<QString> text = settingLine(s, setting, line))
                lines.emplace_back(line.position, std::move(*text));
        }
    }
    // Stable, so lines with equal positions keep the order they were collected in: fixed lines
    // first, then the settings' lines in description order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QString text = QStringLiteral("// Created by Garvelon -Vozar-]\n"
                                  "// Server start-up configuration written by yrlmoh (%1)\n"
                                  "// For more info visit %1\n"
                                  "\n")
                       .arg(productHost);
    for (const auto &line : lines) {
        text += line.second;
        text += u'\n';
    }
    return text;
}

QByteArray serverConfigBytes(const QString &text)
{
    return text.toLatin1();
}

} // namespace yrl
