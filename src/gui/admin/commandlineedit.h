#pragma once

#include "run/commandhistory.h"

#include <QLineEdit>

// The management window's console field (rconCommandText): Up and Down walk through the lines sent
// during the run.
class CommandLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // The field's text has just been sent to the server.
    void rememberSentText();
    void clearHistory();
    const yrl::CommandHistory &history() const { return m_history; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    yrl::CommandHistory m_history;
};
