#pragma once

#include "document/documentsnapshot.h"
#include "document/serversettings.h"
#include "document/settingdescription.h"

#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QWidget;

// The main window's controls of the settings, found by the objectNames the setting descriptions give.
// Everything that moves a value between ServerSettings and the window goes through here.
class SettingControls
{
public:
    // Finds the controls below `window`, gives each slider its range and masks the passwords.
    explicit SettingControls(QWidget *window);

    // One line for each control a description names and the window lacks (or holds as another kind of
    // control). Empty for a sound window; the program logs any at start, and a test insists on none.
    QStringList problems() const { return m_problems; }

    // The settings the window shows; the lists and the schedule come from their editors.
    ServerSettings read(const QStringList &banList, const QStringList &rotation,
                        const QList<yrl::ScheduleTask> &schedule) const;
    // Shows one setting, or all of them but the lists and the schedule.
    void show(const yrl::SettingDescription &setting, const ServerSettings &settings);
    void show(const ServerSettings &settings);
    // Sets a reset group's controls to their defaults (the lists and the schedule are their editors' business).
    void reset(yrl::SettingGroup group);
    // Numeric fields left empty take their default back, and their sliders follow.
    void refillEmptyFields();
    // The compared settings as the window holds them; for a slider pair that is the slider.
    yrl::DocumentSnapshot trackedState(const ServerSettings &shown) const;

    // Keeps each slider pair showing one number: typing moves the slider at once, moving the slider
    // rewrites the field.
    void connectSliderPairs(QObject *context);
    // `editedByHand` after an edit of a control whose edits mark the document at once; `changed` after
    // any change of any setting's control.
    void connectChanges(QObject *context, const std::function<void()> &editedByHand,
                        const std::function<void()> &changed);
    // `leftField` when a field that is refilled when empty is left.
    void connectRefilledFields(QObject *context, const std::function<void()> &leftField);

    // A setting's controls, by document key; null when the window lacks it.
    QLineEdit *field(const char *key) const;
    QSlider *slider(const char *key) const;
    QCheckBox *checkBox(const char *key) const;

private:
    struct Bound {
        const yrl::SettingDescription *setting = nullptr;
        QLineEdit *field = nullptr;
        QPlainTextEdit *lines = nullptr;
        QCheckBox *box = nullptr;
        QComboBox *popUp = nullptr;
        QSlider *slider = nullptr;
    };
    const Bound *bound(const char *key) const;

    std::vector<Bound> m_bound;
    QStringList m_problems;
};

// Shows one slider pair's value: the field takes the text, the slider its integer value. A value
// beyond the slider's range widens the range rather than being clipped.
void showSliderValue(QSlider *slider, QLineEdit *label, const QString &text);
void setSliderValueUnclipped(QSlider *slider, int value);
// Sets a field's text unless it already reads so: setting an unchanged text would move the cursor of
// the field being edited to its end.
void setTextIfChanged(QLineEdit *field, const QString &text);
