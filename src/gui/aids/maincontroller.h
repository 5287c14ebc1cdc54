#pragma once

#include "app/outlets.h"

#include <QObject>

// Operator aids: field validation, the server-message text, the update check, the icon badge and
// the About box.
class MainController : public QObject
{
    Q_OBJECT
public:
    explicit MainController(QObject *parent = nullptr);
    void setOutlets(const Outlets &outlets);

    // --- Server messages and badge (aids/maincontroller.cpp) ---
    // Refills empty message timings and normalises the message text before a run reads it.
    void checkServMessNow();
    // Shows the number of players on the application icon; 0 or less shows the plain icon.
    void updateApplicationBadge(int count);

    // --- Field validation (aids/maincontroller_fields.cpp) ---

    // --- Update check, About box and web links (aids/maincontroller_update.cpp) ---
    // The silent check of the start-up: shows nothing but the offer of a newer version.
    void checkForUpdate();
    // A fetch of the update dictionary that takes longer counts as no answer (tests shorten it).
    int updateFetchTimeoutMs = 15000;
    // Created when first shown; a child of the main window.
    class AboutBox *aboutBox = nullptr;

public slots:
    // --- Slots: server messages ---
    void checkServMess();

    // --- Slots: field validation ---
    // Refills empty numeric fields with their defaults and moves each slider to its field's number.
    void setSliderBars();
    // Removes "?" and "&" from the server name, location and admin name.
    void checkGeneralFields();
    // Warns, without refusing it, about an rcon password of 6 characters or fewer.
    void checkRconPass();
    // Warns about a network port that is no number from 1 to 65535; the text stays for mending.
    void checkNetPort();

    // --- Slots: update check, About box and web links ---
    // The check from the menu, which also reports no answer and an up-to-date program.
    void checkForUpdateAction();
    void showAboutBox();
    void launchHelpURL();
    void paypalDonate();

private:
    void connectFieldActions();
    void connectUpdateActions();

    Outlets o;
};
