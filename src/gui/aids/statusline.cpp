#include "statusline.h"

#include <QLabel>
#include <QProgressBar>
#include <QSizePolicy>

namespace {
const char *kColourProperty = "statusColour";
}

StatusColour statusColourOf(yrl::StatusKind kind)
{
    switch (kind) {
    case yrl::StatusKind::Running:
    case yrl::StatusKind::Ended:
        return StatusColour::Black;
    case yrl::StatusKind::Answering:
        return StatusColour::Blue;
    case yrl::StatusKind::NotAnswering:
        break;
    }
    return StatusColour::Red;
}

void setStatusLine(QLabel *label, const QString &text, StatusColour colour)
{
    static const char *const sheets[] = {"color: black;", "color: #c00000;", "color: #0030c0;"};
    label->setText(text);
    label->setStyleSheet(QString::fromLatin1(sheets[static_cast<int>(colour)]));
    label->setProperty(kColourProperty, static_cast<int>(colour));
}

StatusColour statusLineColour(const QLabel *label)
{
    return static_cast<StatusColour>(label->property(kColourProperty).toInt());
}

namespace {

// A spinner keeps its place while hidden, so the labels beside it do not move when it stops.
void keepPlaceWhenHidden(QProgressBar *spinner)
{
    QSizePolicy policy = spinner->sizePolicy();
    if (policy.retainSizeWhenHidden())
        return;
    policy.setRetainSizeWhenHidden(true);
    spinner->setSizePolicy(policy);
}

} // namespace

void startSpinner(QProgressBar *spinner, const QString &waitingFor)
{
    keepPlaceWhenHidden(spinner);
    // A busy bar shows no text of its own, so it says what it waits for on hover and to screen readers.
    spinner->setToolTip(waitingFor);
    spinner->setAccessibleName(waitingFor);
    spinner->setRange(0, 0);
    spinner->setVisible(true);
}

void stopSpinner(QProgressBar *spinner)
{
    keepPlaceWhenHidden(spinner);
    spinner->setRange(0, 1);
    spinner->setVisible(false);
    spinner->setToolTip(QString());
    spinner->setAccessibleName(QString());
}

bool spinnerTurning(const QProgressBar *spinner)
{
    return !spinner->isHidden() && spinner->maximum() == 0;
}
