#pragma once

#include <QSettings>
#include <QString>

// The program's own preferences and window frames (not part of a settings document), kept with
// QSettings as organisation "yrlmoh", application "yrlmoh": $XDG_CONFIG_HOME/yrlmoh/yrlmoh.conf.
namespace Preferences {

inline constexpr const char *kDefaultGameFolder = "/Applications/Medal-of-Honor";
inline constexpr const char *kDefaultProductUrl = "https://yrlmoh.example.org/";
inline constexpr const char *kDefaultUpdateUrl = "https://yrlmoh.example.org/versions/versioncheck.xml";

QString productUrl();
QString productHost();
QString updateUrl();

} // namespace Preferences
