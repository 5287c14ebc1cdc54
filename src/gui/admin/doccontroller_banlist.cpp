/*
 * Edits the document's banned addresses from the window's buttons or from a joined string. The
 * work is done on a temporary yrl::BanList, and its addresses go back into banListArray only once
 * the edit has succeeded. After that documentEdited() is called and showBanListChange() brings the
 * string, the table, the selection and the buttons into line; it reads banListArray, so the array
 * must be stored first.
 */
#include "settings/doccontroller.h"

#include "aids/dialogs.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "document/banlist.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QUrl>

namespace {

// The title arrives untranslated and is looked up here, in the same "BanList" context as the
// message.
void banListAlert(QWidget *parent, const char *title)
{
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer = dialogs.alert(parent, QCoreApplication::translate("BanList", title),
                                     QCoreApplication::translate("BanList", yrl::BanList::kAlertMessage),
                                     {QCoreApplication::translate("DocController", "OK"),
                                      QCoreApplication::translate("DocController", "Online help")});
    // Index 1 is "Online help"; "OK" gives 0 and a panel closed without an answer gives -1, and
    // both do nothing more.
    if (answer == 1)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
}

} // namespace

void DocController::connectBanListActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    connect(ui.addIPButton, &QPushButton::clicked, this, &DocController::addIP);
    connect(ui.removeIPButton, &QPushButton::clicked, this, &DocController::removeIP);
}

void DocController::addIP()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    yrl::BanList list(banListArray);
    // Every result but Added returns before banListArray is touched, so a refused address does not
    // mark the document as edited.
    switch (list.addIP(ui.ipAddress1->text(), ui.ipAddress2->text(), ui.ipAddress3->text(), ui.ipAddress4->text())) {
    case yrl::BanList::AddResult::Full:
        Dialogs::instance().beep();
        return;
    case yrl::BanList::AddResult::NotBannable:
        banListAlert(o.mainWindow, yrl::BanList::kNotBannableTitle);
        return;
    case yrl::BanList::AddResult::AlreadyBanned:
        banListAlert(o.mainWindow, yrl::BanList::kAlreadyBannedTitle);
        return;
    case yrl::BanList::AddResult::Added:
        break;
    }
    banListArray = list.addresses();
    documentEdited();
    showBanListChange();
}

void DocController::removeIP()
{
    QTableView *table = o.mainWindow->ui.bannedList;
    QList<int> rows;
    // A table without a model has no selection model; the row list then stays empty and removeIP()
    // decides what that means.
    if (const QItemSelectionModel *selection = table->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows.append(index.row());
    }
    yrl::BanList list(banListArray);
    const yrl::BanList::RemoveResult result = list.removeIP(rows);
    for (int i = 0; i < result.beeps; ++i)
        Dialogs::instance().beep();
    // Without an edit the document stays unmarked and the table is not reloaded; only the buttons
    // are set again.
    if (!result.edited) {
        applyAutoKickInterlock();
        return;
    }
    banListArray = list.addresses();
    documentEdited();
    showBanListChange();
}

// Replaces the whole list, whatever it held before. Unlike the two button handlers it also calls
// keepBansForRecovery(), last, when the new list is in place.
void DocController::getBanlistFromBanlistString(const QString &text)
{
    yrl::BanList list;
    list.setFromJoined(text);
    banListArray = list.addresses();
    documentEdited();
    showBanListChange();
    keepBansForRecovery();
}

void DocController::showBanListChange()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    setBanListString();
    // The reload comes before the selection, so that a newly added row exists when it is selected.
    reloadTable(ui.bannedList);
    if (QItemSelectionModel *selection = ui.bannedList->selectionModel()) {
        // The last row is selected after each change. An empty list gives -1 and clears the
        // selection, as does a table with fewer rows than the array.
        const int last = int(banListArray.size()) - 1;
        if (last >= 0 && last < ui.bannedList->model()->rowCount()) {
            const QModelIndex index = ui.bannedList->model()->index(last, 0);
            selection->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ui.bannedList->scrollTo(index);
        } else {
            selection->clearSelection();
        }
    }
    // The buttons follow the list, within what the auto-kick switch allows.
    applyAutoKickInterlock();
}
