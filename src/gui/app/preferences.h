#pragma once

#include "program/programpreferences.h"

#include <QSettings>
#include <QString>

// The program's own preferences and window frames (not part of a settings document), kept with
// QSettings as organisation "yrlmoh", application "yrlmoh": $XDG_CONFIG_HOME/yrlmoh/yrlmoh.conf.
// The ones a run without a window needs too live in the core (ProgramPreferences).
namespace Preferences {

inline constexpr const char *kDefaultGameFolder = yrl::ProgramPreferences::kDefaultGameFolder;
inline constexpr const char *kDefaultProductUrl = yrl::ProgramPreferences::kDefaultProductUrl;
inline constexpr const char *kDefaultUpdateUrl = "https://yrlmoh.example.org/versions/versioncheck.xml";

inline QString productUrl()
{
    return yrl::ProgramPreferences::productUrl();
}

inline QString productHost()
{
    return yrl::ProgramPreferences::productHost();
}

QString updateUrl();

} // namespace Preferences
