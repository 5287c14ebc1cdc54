/*
 * Reacts when editing ends in the main window's fields. The three general text fields are cleaned
 * silently, while a doubtful port or rcon password brings a beep and an alert but stays as typed.
 * Empty fields are refilled by the window's settings object, whose signal leads back to
 * setSliderBars.
 */
#include "maincontroller.h"

#include "aids/dialogs.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "settings/settingcontrols.h"
#include "document/fieldrules.h"

#include <QCoreApplication>
#include <QUrl>

#include <utility>

void MainController::connectFieldActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    o.mainWindow->settings().connectRefilledFields(this, [this] { setSliderBars(); });
    for (QLineEdit *field : {ui.serverName, ui.serverLocation, ui.adminName})
        connect(field, &QLineEdit::editingFinished, this, &MainController::checkGeneralFields);
    // Only after a change by hand: the alert takes the focus, which ends the editing a second time, and
    // merely passing through the field is no reason to warn.
    const std::pair<QLineEdit *, void (MainController::*)()> checkedByHand[] = {
        {ui.netPortLabel, &MainController::checkNetPort},
        {ui.setRconPass, &MainController::checkRconPass},
    };
    for (const auto &[field, check] : checkedByHand) {
        connect(field, &QLineEdit::editingFinished, this, [this, field, check] {
            // Typing sets the modified flag and setText clears it, so a value filled in by the
            // program brings no alert.
            if (!field->isModified())
                return;
            // Cleared before the check runs: the second editingFinished arrives while the alert is
            // still open and must find the flag already off.
            field->setModified(false);
            (this->*check)();
        });
    }
}

void MainController::setSliderBars()
{
    o.mainWindow->settings().refillEmptyFields();
}

void MainController::checkGeneralFields()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    for (QLineEdit *field : {ui.serverName, ui.serverLocation, ui.adminName})
        setTextIfChanged(field, yrl::withoutQueryCharacters(field->text()));
    // Copied after the cleaning, so the label shows the name without the removed characters.
    ui.serverNameLabel->setText(ui.serverName->text());
}

void MainController::checkNetPort()
{
    const QString text = o.mainWindow->ui.netPortLabel->text();
    // Zero means the text is no usable port: "70000" goes on to the alert, "28000" returns here.
    if (yrl::netPortNumber(text) != 0)
        return;
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    dialogs.alert(o.mainWindow, QCoreApplication::translate("FieldRules", yrl::kNetPortTitle),
                  yrl::netPortMessage(text), {tr("OK")});
}

void MainController::checkRconPass()
{
    if (!yrl::rconPasswordTooShort(o.mainWindow->ui.setRconPass->text()))
        return;
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer = dialogs.alert(o.mainWindow, QCoreApplication::translate("FieldRules", yrl::kRconTooShortTitle),
                                     QCoreApplication::translate("FieldRules", yrl::kRconTooShortMessage),
                                     {tr("OK"), tr("Online help")});
    // Index 1 is "Online help"; OK (0) and an alert closed without a button (-1) open nothing.
    if (answer == 1)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
}
