#include "maincontroller.h"

#include "aids/dialogs.h"
#include "app/mainwindow.h"
#include "app/preferences.h"
#include "document/fieldrules.h"
#include "settings/settingcontrols.h"

#include <QSignalBlocker>
#include <QUrl>

#include <utility>

namespace {

using U = Ui::MainWindow;
using S = ServerSettings;

// A numeric field, the setting whose default refills it when left empty, and its slider (if any).
struct NumericField {
    QLineEdit *U::*field;
    QString S::*refill;
    QSlider *U::*slider;
};

const NumericField kNumericFields[] = {
    {&U::maxPingLabel, &S::maxPingLabel, &U::setMaxPing},
    {&U::maxPlayersLabel, &S::maxPlayersLabel, &U::setMaxPlayers},
    {&U::maxReconnectLabel, &S::maxReconnectLabel, &U::setMaxReconnect},
    {&U::minPingLabel, &S::minPingLabel, &U::setMinPing},
    {&U::netPortLabel, &S::netPortLabel, &U::setNetPort},
    {&U::joinTimeLabel, &S::joinTimeLabel, &U::setJoinTime},
    {&U::respwanTimeLabel, &S::respwanTimeLabel, &U::setRespawnTime},
    {&U::spectateTimeLabel, &S::spectateTimeLabel, &U::setSpectateTime},
    {&U::kickTimeLabel, &S::kickTimeLabel, &U::setKickTime},
    {&U::muteMessagesLabel, &S::muteMessagesLabel, &U::setMuteMessages},
    {&U::unmuteTimeLabel, &S::unmuteTimeLabel, &U::setUnmuteTime},
    {&U::fragLimitLabel, &S::fragLimitLabel, &U::setFragLimit},
    {&U::timeLimitLabel, &S::timeLimitLabel, &U::setTimeLimit},
    {&U::roundLimitLabel, &S::roundLimitLabel, &U::setRoundLimit},
    {&U::captureLimitLabel, &S::captureLimitLabel, &U::setCaptureLimit},
    {&U::teamKillWarn, &S::teamKillWarn, nullptr},
    {&U::teamKillKick, &S::teamKillKick, nullptr},
    {&U::gravityLabel, &S::gravityLabel, nullptr},
};

// Setting an unchanged text would move the cursor of the field being edited to its end.
void replaceText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

void MainController::connectFieldActions()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    for (const NumericField &f : kNumericFields)
        connect(ui.*f.field, &QLineEdit::editingFinished, this, &MainController::setSliderBars);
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
            if (!field->isModified())
                return;
            field->setModified(false);
            (this->*check)();
        });
    }
}

void MainController::setSliderBars()
{
    static const ServerSettings defaults = ServerSettings::defaults();
    Ui::MainWindow &ui = o.mainWindow->ui;
    for (const NumericField &f : kNumericFields) {
        QLineEdit *field = ui.*f.field;
        replaceText(field, yrl::refilledNumberText(field->text(), defaults.*f.refill));
        if (f.slider) {
            QSlider *slider = ui.*f.slider;
            const QSignalBlocker block(slider);
            setSliderValueUnclipped(slider, yrl::leadingInt(field->text()));
        }
    }
}

void MainController::checkGeneralFields()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    for (QLineEdit *field : {ui.serverName, ui.serverLocation, ui.adminName})
        replaceText(field, yrl::withoutQueryCharacters(field->text()));
    ui.serverNameLabel->setText(ui.serverName->text());
}

void MainController::checkNetPort()
{
    const QString text = o.mainWindow->ui.netPortLabel->text();
    if (yrl::netPortNumber(text) != 0)
        return;
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    dialogs.alert(o.mainWindow, QString::fromLatin1(yrl::kNetPortTitle), yrl::netPortMessage(text),
                  {QStringLiteral("OK")});
}

void MainController::checkRconPass()
{
    if (!yrl::rconPasswordTooShort(o.mainWindow->ui.setRconPass->text()))
        return;
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const int answer = dialogs.alert(o.mainWindow, QString::fromLatin1(yrl::kRconTooShortTitle),
                                     QString::fromLatin1(yrl::kRconTooShortMessage),
                                     {QStringLiteral("OK"), QStringLiteral("Online help")});
    if (answer == 1)
        dialogs.openUrl(QUrl(Preferences::productUrl()));
}
