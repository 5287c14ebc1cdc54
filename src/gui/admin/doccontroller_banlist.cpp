#include "settings/doccontroller.h"

#include "app/mainwindow.h"
#include "banlist.h"

void DocController::connectBanListActions()
{
}

void DocController::getBanlistFromBanlistString()
{
    yrl::BanList list;
    list.getBanlistFromBanlistString(o.mainWindow->ui.bannedListString->text());
    banListArray = list.addresses();
    if (o.mainWindow->ui.bannedList->model())
        o.mainWindow->ui.bannedList->reset();
    applyAutoKickInterlock();
}
