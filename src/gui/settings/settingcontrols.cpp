/*
 * Ties each setting description to the widgets that show it, then moves values between those
 * widgets and ServerSettings by walking the resulting table. The constructor fills the table once
 * and the methods only read it, so widgets added to the window later are not picked up. A control
 * that was not found stays null in its entry and is passed over. Where a setting has both a field
 * and a slider, the field's text is the value and the slider mirrors its leading integer. Slider
 * updates made on behalf of a text run with signals blocked, so the two cannot answer each other
 * in a loop.
 */
#include "settingcontrols.h"

#include "document/fieldrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

using yrl::SettingDescription;
using yrl::SettingKind;

namespace {

// Names of the dynamic properties in which a slider carries its designed range, because its own
// minimum and maximum are widened by setSliderValueUnclipped() and no longer tell it.
const char *const kDesignedMinimum = "yrlDesignedMinimum";
const char *const kDesignedMaximum = "yrlDesignedMaximum";

// The search matches class as well as name, so a widget with the right name but of another class
// is reported just like an absent one. The null is handed back to be stored; the problem line is
// the only other trace.
template <typename Control>
Control *findControl(QWidget *window, const char *name, QStringList &problems, const char *key)
{
    auto *control = window->findChild<Control *>(QLatin1String(name));
    if (!control) {
        problems << QStringLiteral("setting \"%1\": the window has no %2 named \"%3\"")
                        .arg(QLatin1String(key), QLatin1String(Control::staticMetaObject.className()),
                             QLatin1String(name));
    }
    return control;
}

} // namespace

SettingControls::SettingControls(QWidget *window)
{
    for (const SettingDescription &setting : yrl::settingDescriptions()) {
        Bound b;
        // Only the address is kept, so the descriptions must outlive this object.
        b.setting = &setting;
        const char *key = setting.key;
        switch (setting.kind) {
        case SettingKind::Text:
        case SettingKind::Number:
            b.field = findControl<QLineEdit>(window, setting.widget, m_problems, key);
            if (b.field && setting.secret)
                b.field->setEchoMode(QLineEdit::Password);
            break;
        case SettingKind::Lines:
            b.lines = findControl<QPlainTextEdit>(window, setting.widget, m_problems, key);
            break;
        case SettingKind::Flag:
            b.box = findControl<QCheckBox>(window, setting.widget, m_problems, key);
            break;
        case SettingKind::GameType:
            b.popUp = findControl<QComboBox>(window, setting.widget, m_problems, key);
            break;
        case SettingKind::List:
        case SettingKind::Schedule:
            // Shown by its editor's table; only its presence is checked here.
            findControl<QWidget>(window, setting.widget, m_problems, key);
            break;
        }
        if (setting.slider) {
            b.slider = findControl<QSlider>(window, setting.slider, m_problems, key);
            if (b.slider) {
                b.slider->setRange(setting.minimum, setting.maximum);
                // The designed range is recorded now, before any value can widen the slider's own.
                b.slider->setProperty(kDesignedMinimum, setting.minimum);
                b.slider->setProperty(kDesignedMaximum, setting.maximum);
            }
        }
        // Entries without a control are stored too; their null pointers make the other methods
        // skip them.
        m_bound.push_back(b);
    }
}

// Linear search by key. The result points into m_bound, which stays valid because the vector does
// not grow after construction.
const SettingControls::Bound *SettingControls::bound(const char *key) const
{
    const auto found = std::find_if(m_bound.begin(), m_bound.end(),
                                    [key](const Bound &b) { return qstrcmp(b.setting->key, key) == 0; });
    return found == m_bound.end() ? nullptr : &*found;
}

// Null also when the key is unknown or the setting is shown by another kind of control.
QLineEdit *SettingControls::field(const char *key) const
{
    const Bound *b = bound(key);
    return b ? b->field : nullptr;
}

QSlider *SettingControls::slider(const char *key) const
{
    const Bound *b = bound(key);
    return b ? b->slider : nullptr;
}

QCheckBox *SettingControls::checkBox(const char *key) const
{
    const Bound *b = bound(key);
    return b ? b->box : nullptr;
}

// Starts from the defaults, so a setting whose control is missing comes back with its default
// instead of an empty value. Text is taken exactly as typed, without parsing or trimming.
ServerSettings SettingControls::read(const QStringList &banList, const QStringList &rotation,
                                     const QList<yrl::ScheduleTask> &schedule) const
{
    ServerSettings s = ServerSettings::defaults();
    for (const Bound &b : m_bound) {
        const SettingDescription &setting = *b.setting;
        // The control that was found decides which member pointer of the description is used:
        // text, flag or index. A pair's slider is not consulted, so "0800" is read as "0800", not
        // as 800.
        if (b.field)
            s.*setting.text = b.field->text();
        else if (b.lines)
            s.*setting.text = b.lines->toPlainText();
        else if (b.box)
            s.*setting.flag = b.box->isChecked();
        else if (b.popUp)
            s.*setting.index = b.popUp->currentIndex();
    }
    s.banList = banList;
    s.selectedMaps = rotation;
    s.schedule = schedule;
    return s;
}

void SettingControls::show(const SettingDescription &setting, const ServerSettings &s)
{
    const Bound *b = bound(setting.key);
    if (!b)
        return;
    // The pair must be tested before the lone field, or its slider would be left behind. For a
    // pop-up with 5 entries, an index of -1 or 5 is ignored and the current choice stays.
    if (b->field && b->slider)
        showSliderValue(b->slider, b->field, s.*setting.text);
    else if (b->field)
        b->field->setText(s.*setting.text);
    else if (b->lines)
        b->lines->setPlainText(s.*setting.text);
    else if (b->box)
        b->box->setChecked(s.*setting.flag);
    else if (b->popUp && s.*setting.index >= 0 && s.*setting.index < b->popUp->count())
        b->popUp->setCurrentIndex(s.*setting.index);
}

void SettingControls::show(const ServerSettings &settings)
{
    for (const Bound &b : m_bound)
        show(*b.setting, settings);
}

void SettingControls::reset(yrl::SettingGroup group)
{
    // Built on the first call and reused, which relies on the defaults not changing while the
    // program runs.
    static const ServerSettings defaults = ServerSettings::defaults();
    for (const Bound &b : m_bound) {
        if (b.setting->group == group && b.setting->kind != SettingKind::List
            && b.setting->kind != SettingKind::Schedule)
            show(*b.setting, defaults);
    }
}

void SettingControls::refillEmptyFields()
{
    static const ServerSettings defaults = ServerSettings::defaults();
    for (const Bound &b : m_bound) {
        if (!b.setting->refill || !b.field)
            continue;
        // Setting a text from code does not emit textEdited, so the typing handler of
        // connectSliderPairs() will not move the slider; that is why it is moved by hand below.
        setTextIfChanged(b.field, yrl::refilledNumberText(b.field->text(), defaults.*b.setting->text));
        if (b.slider) {
            const QSignalBlocker block(b.slider);
            setSliderValueUnclipped(b.slider, yrl::leadingInt(b.field->text()));
        }
    }
}

yrl::DocumentSnapshot SettingControls::trackedState(const ServerSettings &shown) const
{
    ServerSettings tracked = shown;
    for (const Bound &b : m_bound) {
        // The slider's number replaces the typed text, so "0800" and "800" give the same snapshot
        // and do not count as a difference.
        if (b.slider)
            tracked.*b.setting->text = QString::number(b.slider->value());
    }
    return yrl::DocumentSnapshot::of(tracked);
}

void SettingControls::connectSliderPairs(QObject *context)
{
    for (const Bound &b : m_bound) {
        if (!b.slider || !b.field)
            continue;
        QSlider *slider = b.slider;
        QLineEdit *label = b.field;
        // The empty test stands apart so that an empty field gets its number whatever leadingInt()
        // makes of an empty text, even when the slider stands at 0.
        QObject::connect(slider, &QSlider::valueChanged, context, [label](int value) {
            // Leave a text that already reads as this number alone ("0800" stays as typed).
            if (yrl::leadingInt(label->text()) != value || label->text().isEmpty())
                label->setText(QString::number(value));
        });
        QObject::connect(label, &QLineEdit::textEdited, context, [slider](const QString &text) {
            // Unblocked, valueChanged would reach the handler above and rewrite the text under the
            // user's hands, for instance filling a field just cleared.
            const QSignalBlocker block(slider);
            setSliderValueUnclipped(slider, yrl::leadingInt(text));
        });
    }
}

// Relies on Qt's split of signals: textEdited and clicked do not fire for setText() or
// setChecked(), while textChanged and toggled do. Loading a document therefore calls `changed` but
// not `editedByHand`. One slider move can call `changed` twice, once for the slider and once for
// the field it rewrites, so the callback must bear repetition.
void SettingControls::connectChanges(QObject *context, const std::function<void()> &editedByHand,
                                     const std::function<void()> &changed)
{
    for (const Bound &b : m_bound) {
        const bool onEdit = b.setting->tracking == yrl::ChangeTracking::OnEdit;
        if (b.field) {
            QObject::connect(b.field, &QLineEdit::textChanged, context, changed);
            if (onEdit)
                QObject::connect(b.field, &QLineEdit::textEdited, context, editedByHand);
        }
        if (b.slider)
            QObject::connect(b.slider, &QSlider::valueChanged, context, changed);
        if (b.lines)
            QObject::connect(b.lines, &QPlainTextEdit::textChanged, context, changed);
        if (b.box) {
            QObject::connect(b.box, &QCheckBox::toggled, context, changed);
            if (onEdit)
                QObject::connect(b.box, &QCheckBox::clicked, context, editedByHand);
        }
        if (b.popUp)
            QObject::connect(b.popUp, &QComboBox::currentIndexChanged, context, changed);
    }
}

// Uses editingFinished, sent on Return or on losing focus, so a field may stay empty while a new
// number is being typed.
void SettingControls::connectRefilledFields(QObject *context, const std::function<void()> &leftField)
{
    for (const Bound &b : m_bound) {
        if (b.setting->refill && b.field)
            QObject::connect(b.field, &QLineEdit::editingFinished, context, leftField);
    }
}

void setSliderValueUnclipped(QSlider *slider, int value)
{
    // The range reaches out to a value beyond it, so the value is kept whole, and comes back to the
    // slider's own range once the value does: one typo must not leave the slider useless.
    if (!slider->property(kDesignedMinimum).isValid()) {
        // Must happen before the first setRange() below, while the slider still has the range it
        // was designed with.
        slider->setProperty(kDesignedMinimum, slider->minimum());
        slider->setProperty(kDesignedMaximum, slider->maximum());
    }
    const int designedMinimum = slider->property(kDesignedMinimum).toInt();
    const int designedMaximum = slider->property(kDesignedMaximum).toInt();
    // The range goes first because setValue() clips to it. With a designed range of 0 to 100, 5000
    // gives 0 to 5000, and a later 50 brings back 0 to 100. That narrowing first clips the old
    // 5000 to 100 and would announce it, so the callers here block the slider's signals.
    slider->setRange(std::min(designedMinimum, value), std::max(designedMaximum, value));
    slider->setValue(value);
}

void showSliderValue(QSlider *slider, QLineEdit *label, const QString &text)
{
    label->setText(text);
    const QSignalBlocker block(slider);
    setSliderValueUnclipped(slider, yrl::leadingInt(text));
}

void setTextIfChanged(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}
