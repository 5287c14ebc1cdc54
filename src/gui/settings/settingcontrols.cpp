#include "settingcontrols.h"

#include <algorithm>

#include <QSignalBlocker>

namespace {

using U = Ui::MainWindow;
using S = ServerSettings;
using G = SettingGroup;

const TextSetting kTexts[] = {
    {&U::serverName, &S::serverName, G::General},
    {&U::serverLocation, &S::serverLocation, G::General},
    {&U::serverHours, &S::serverHours, G::General},
    {&U::adminName, &S::adminName, G::General},
    {&U::adminEmail, &S::adminEmail, G::General},
    {&U::servMessTime, &S::servMessTime, G::General},
    {&U::servMessWait, &S::servMessWait, G::General},
    {&U::setRconPass, &S::setRconPass, G::Network},
    {&U::onlineServer1, &S::onlineServer1, G::Network},
    {&U::onlineServer2, &S::onlineServer2, G::Network},
    {&U::onlineServer3, &S::onlineServer3, G::Network},
    {&U::gravityLabel, &S::gravityLabel, G::Game},
    {&U::botsLabel, &S::botsLabel, G::Game},
    {&U::teamKillWarn, &S::teamKillWarn, G::Game},
    {&U::teamKillKick, &S::teamKillKick, G::Game},
};

const SliderSetting kSliders[] = {
    {&U::setNetPort, &U::netPortLabel, &S::netPortLabel, G::Network},
    {&U::setMaxPlayers, &U::maxPlayersLabel, &S::maxPlayersLabel, G::Network},
    {&U::setMinPing, &U::minPingLabel, &S::minPingLabel, G::Network},
    {&U::setMaxPing, &U::maxPingLabel, &S::maxPingLabel, G::Network},
    {&U::setMaxReconnect, &U::maxReconnectLabel, &S::maxReconnectLabel, G::Network},
    {&U::setJoinTime, &U::joinTimeLabel, &S::joinTimeLabel, G::Server},
    {&U::setRespawnTime, &U::respwanTimeLabel, &S::respwanTimeLabel, G::Server},
    {&U::setSpectateTime, &U::spectateTimeLabel, &S::spectateTimeLabel, G::Server},
    {&U::setKickTime, &U::kickTimeLabel, &S::kickTimeLabel, G::Server},
    {&U::setMuteMessages, &U::muteMessagesLabel, &S::muteMessagesLabel, G::Server},
    {&U::setUnmuteTime, &U::unmuteTimeLabel, &S::unmuteTimeLabel, G::Server},
    {&U::setFragLimit, &U::fragLimitLabel, &S::fragLimitLabel, G::Game},
    {&U::setTimeLimit, &U::timeLimitLabel, &S::timeLimitLabel, G::Game},
    {&U::setRoundLimit, &U::roundLimitLabel, &S::roundLimitLabel, G::Game},
    {&U::setCaptureLimit, &U::captureLimitLabel, &S::captureLimitLabel, G::Game},
};

const FlagSetting kFlags[] = {
    {&U::enableServMess, &S::enableServMess, G::General},
    {&U::leadMessEnabled, &S::leadMessEnabled, G::General},
    {&U::setGameSpy, &S::setGameSpy, G::Network},
    {&U::showInYRLServerList, &S::showInYRLServerList, G::Network},
    {&U::isOnlineServer, &S::isOnlineServer, G::Network},
    {&U::setDiffMapVersion, &S::setDiffMapVersion, G::Server},
    {&U::enableAutoKick, &S::enableAutoKick, G::Server},
    {&U::setAllowVoting, &S::setAllowVoting, G::Game},
    {&U::setAllowCheating, &S::setAllowCheating, G::Game},
    {&U::setForceBalance, &S::setForceBalance, G::Game},
    {&U::setFriendlyFire, &S::setFriendlyFire, G::Game},
    {&U::setSpectateOwn, &S::setSpectateOwn, G::Game},
    {&U::dropHealthPack, &S::dropHealthPack, G::Game},
    {&U::enableRealism, &S::enableRealism, G::Game},
};

} // namespace

std::span<const TextSetting> textSettings()
{
    return kTexts;
}

std::span<const SliderSetting> sliderSettings()
{
    return kSliders;
}

std::span<const FlagSetting> flagSettings()
{
    return kFlags;
}

ServerSettings settingsFromWindow(const Ui::MainWindow &ui, const QStringList &banList, const QStringList &rotation)
{
    ServerSettings s;
    for (const auto &t : kTexts)
        s.*t.value = (ui.*t.field)->text();
    for (const auto &p : kSliders)
        s.*p.value = (ui.*p.label)->text();
    for (const auto &f : kFlags)
        s.*f.value = (ui.*f.box)->isChecked();
    s.servMessText = ui.servMessText->toPlainText();
    s.banList = banList;
    s.selectedMaps = rotation;
    s.gameType = ui.gameType->currentIndex();
    return s;
}

void showSettingsInWindow(Ui::MainWindow &ui, const ServerSettings &s)
{
    for (const auto &t : kTexts)
        (ui.*t.field)->setText(s.*t.value);
    for (const auto &p : kSliders)
        showSliderValue(ui.*p.slider, ui.*p.label, s.*p.value);
    for (const auto &f : kFlags)
        (ui.*f.box)->setChecked(s.*f.value);
    ui.servMessText->setPlainText(s.servMessText);
    ui.serverNameLabel->setText(s.serverName);
    if (s.gameType >= 0 && s.gameType < ui.gameType->count())
        ui.gameType->setCurrentIndex(s.gameType);
}

void setSliderValueUnclipped(QSlider *slider, int value)
{
    // The range reaches out to a value beyond it, so the value is kept whole, and comes back to the
    // slider's own range once the value does: one typo must not leave the slider useless.
    static const char *const kMinimum = "yrlDesignedMinimum";
    static const char *const kMaximum = "yrlDesignedMaximum";
    if (!slider->property(kMinimum).isValid()) {
        slider->setProperty(kMinimum, slider->minimum());
        slider->setProperty(kMaximum, slider->maximum());
    }
    const int designedMinimum = slider->property(kMinimum).toInt();
    const int designedMaximum = slider->property(kMaximum).toInt();
    slider->setRange(std::min(designedMinimum, value), std::max(designedMaximum, value));
    slider->setValue(value);
}

void showSliderValue(QSlider *slider, QLineEdit *label, const QString &text)
{
    label->setText(text);
    const QSignalBlocker block(slider);
    setSliderValueUnclipped(slider, yrl::leadingInt(text));
}

void connectSliderPairs(Ui::MainWindow &ui)
{
    for (const auto &p : kSliders) {
        QSlider *slider = ui.*p.slider;
        QLineEdit *label = ui.*p.label;
        QObject::connect(slider, &QSlider::valueChanged, label, [label](int value) {
            // Leave a text that already reads as this number alone ("0800" stays as typed).
            if (yrl::leadingInt(label->text()) != value || label->text().isEmpty())
                label->setText(QString::number(value));
        });
        QObject::connect(label, &QLineEdit::textEdited, slider, [slider](const QString &text) {
            const QSignalBlocker block(slider);
            setSliderValueUnclipped(slider, yrl::leadingInt(text));
        });
    }
}
