#pragma once

#include <QString>

namespace yrl {

// Which desktop notifications the administrator wants; each is on unless switched off.
struct NotificationSwitches {
    bool serverEnded = true;   // the server ended by itself
    bool restartGaveUp = true; // restarting a crashing server was given up
    bool autoKick = true;      // a banned address was kicked
    bool firstPlayer = true;   // an empty server got its first player
};

// The program's own preferences as the settings store keeps them (QSettings, organisation and
// application "yrlmoh"), for code that runs without the window: the headless runner reads the same
// values the window shows.
class ProgramPreferences
{
public:
    static constexpr const char *kDefaultGameFolder = "/Applications/Medal-of-Honor";
    static constexpr const char *kDefaultProductUrl = "https://yrlmoh.example.org/";

    // The application's names and version, and the store's native format: call once the application
    // object exists, in either mode, before anything reads a preference.
    static void identifyProgram();

    // "gameAppPath", or the default folder when the store has none.
    static QString gameFolder();
    // "productURL", or the default web address.
    static QString productUrl();
    // The host of the product web address; the default's host when the stored address has none.
    static QString productHost();

    static NotificationSwitches notificationSwitches();
    static void setNotificationSwitches(const NotificationSwitches &switches);
};

} // namespace yrl
