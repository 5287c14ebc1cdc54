#pragma once

#include "document/serversettings.h"
#include "ui_mainwindow.h"

#include <span>

// Where each setting lives in the main window. The order within a group is the order in which its
// reset sets the controls.
enum class SettingGroup { General, Network, Server, Game };

struct TextSetting {
    QLineEdit *Ui::MainWindow::*field;
    QString ServerSettings::*value;
    SettingGroup group;
};

struct SliderSetting {
    QSlider *Ui::MainWindow::*slider;
    QLineEdit *Ui::MainWindow::*label;
    QString ServerSettings::*value;
    SettingGroup group;
};

struct FlagSetting {
    QCheckBox *Ui::MainWindow::*box;
    bool ServerSettings::*value;
    SettingGroup group;
};

std::span<const TextSetting> textSettings();
std::span<const SliderSetting> sliderSettings();
std::span<const FlagSetting> flagSettings();

// Reads the settings shown in the window (the lists and the game type included).
ServerSettings settingsFromWindow(const Ui::MainWindow &ui, const QStringList &banList,
                                  const QStringList &rotation);

// Shows the given settings in the window's controls (not the lists, which the DocController holds).
void showSettingsInWindow(Ui::MainWindow &ui, const ServerSettings &settings);

// Shows one slider pair's value: the field takes the text, the slider its integer value. A value
// beyond the slider's range widens the range rather than being clipped.
void showSliderValue(QSlider *slider, QLineEdit *label, const QString &text);
void setSliderValueUnclipped(QSlider *slider, int value);

// Keeps each slider pair showing one number: typing moves the slider at once, moving the slider
// rewrites the field.
void connectSliderPairs(Ui::MainWindow &ui);
