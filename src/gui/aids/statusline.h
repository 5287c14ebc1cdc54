#pragma once

#include "run/sessionstate.h"

#include <QString>

class QLabel;
class QProgressBar;

// Status lines carry a colour: black for a good state, red for a problem, blue for an action under way.
enum class StatusColour {
    Black,
    Red,
    Blue
};

// The colour a session's status kind is shown in.
StatusColour statusColourOf(yrl::StatusKind kind);

void setStatusLine(QLabel *label, const QString &text, StatusColour colour);
StatusColour statusLineColour(const QLabel *label);

// The progress spinners are busy-indicator progress bars, shown only while turning.
void startSpinner(QProgressBar *spinner, const QString &waitingFor);
void stopSpinner(QProgressBar *spinner);
bool spinnerTurning(const QProgressBar *spinner);
