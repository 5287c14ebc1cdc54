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

private:
    Outlets o;
};
