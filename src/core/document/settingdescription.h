#pragma once

#include "document/serversettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <span>

namespace yrl {

// What a setting holds, and so how the document stores it and which control shows it.
enum class SettingKind {
    Text,     // one line of text, kept as typed (QLineEdit)
    Number,   // a numeric text, kept as typed and read as the integer it begins with (QLineEdit)
    Lines,    // several lines of text (QPlainTextEdit)
    Flag,     // on or off, stored as "1" or "0" (QCheckBox)
    List,     // a list of texts, edited by its own editor beside the table that shows it
    GameType, // the index of the game-type item (QComboBox)
    Schedule, // the schedule's tasks: an array of dictionaries, edited by the Schedule tab's table
};

// The reset button that sets the setting back to its default; None for settings no reset touches.
enum class SettingGroup {
    General,
    Network,
    Server,
    Game,
    None
};

// How the save question learns of a change.
enum class ChangeTracking {
    Compared, // compared with the value it had when the document was last loaded or saved
    OnEdit,   // an edit by hand marks the document edited at once (checkboxes, the bots field)
    Editor,   // its editor marks the document edited (the lists and the game type)
};

// How a value becomes a line of the server's start-up configuration.
enum class ConfigForm {
    None,
    Quoted,      // prefix, then the text in double quotes (quotedConfigValue)
    QuotedIfSet, // the same, but no line at all for an empty text
    Number,      // prefix, a blank, the integer the text begins with
    Flag,        // prefix, a blank, 1 or 0
    GameTypeTag, // prefix, a blank, the game type's tag
    QuotedList,  // prefix, then the list joined by single blanks, in double quotes
    QuotedFirst, // prefix, then the first name of that joined list, in double quotes
};

// Which of the configuration's two master-server blocks a line belongs to.
enum class ConfigBlock {
    Always,
    Online,
    Offline
};

struct ConfigLine {
    int position = 0; // lines are written in ascending position; positions leave room in between
    const char *prefix = nullptr;
    ConfigForm form = ConfigForm::None;
    ConfigBlock block = ConfigBlock::Always;
};

// Everything the program knows about one setting of a settings document. The document reader and
// writer, the configuration file, the save question's snapshot, the window's controls, the reset
// buttons and the refill of empty fields all follow from this one row.
struct SettingDescription {
    const char *key; // the document key
    SettingKind kind;
    // Where the value lives in ServerSettings: exactly the one pointer that fits the kind is set.
    QString ServerSettings::*text = nullptr; // Text, Number, Lines
    bool ServerSettings::*flag = nullptr;    // Flag
    QStringList ServerSettings::*list = nullptr;
    int ServerSettings::*index = nullptr;                 // GameType
    QList<ScheduleTask> ServerSettings::*tasks = nullptr; // Schedule
    // The default as text ("15", "1" for on); null where ServerSettings::defaults() builds it (lists).
    const char *defaultValue = nullptr;
    // The control's objectName in the main window, and the slider paired with a numeric field.
    const char *widget = nullptr;
    const char *slider = nullptr;
    // The slider's range; a typed value beyond it widens the slider's range rather than being clipped.
    int minimum = 0;
    int maximum = 0;
    SettingGroup group = SettingGroup::None;
    ChangeTracking tracking = ChangeTracking::Compared;
    // The name of the value in the save question's snapshot ("c_serverName"): kept for the log.
    const char *trackedName = nullptr;
    // A numeric field left empty takes its default back.
    bool refill = false;
    // A password: masked in the window and in the headless output.
    bool secret = false;
    // Documents written before the setting existed lack its key. Such a document gets the default,
    // not the value the document open before had: another server's join password must not carry over.
    bool defaultWhenMissing = false;
    std::array<ConfigLine, 3> config{};
};

// Every setting, in the order a save writes the document's keys and a load applies them.
std::span<const SettingDescription> settingDescriptions();
// The row of a document key; null for a key the documents do not have.
const SettingDescription *settingDescription(QStringView key);

// The values of a setting as the document stores them: plain text for everything but the lists and the
// schedule (whose text is a line for each task, for people).
QString settingText(const ServerSettings &settings, const SettingDescription &setting);
// Sets a setting from its stored text; false when the text is no value of this setting (a game type
// outside the list). Lists are not set this way; the schedule only takes the empty text, which empties it.
bool setSettingText(ServerSettings &settings, const SettingDescription &setting, const QString &text);

} // namespace yrl
