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

    // --- Field validation (aids/maincontroller_fields.cpp) ---

    // --- Update check, About box and web links (aids/maincontroller_update.cpp) ---

public slots:
    // --- Slots: server messages ---

    // --- Slots: field validation ---

    // --- Slots: update check, About box and web links ---

private:
    void connectFieldActions();
    void connectUpdateActions();

    Outlets o;
};
