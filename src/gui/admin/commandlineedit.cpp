/*
 * Replaces the field's text with lines from the history on Up and Down, and leaves other keys to
 * QLineEdit.
 */
#include "commandlineedit.h"

#include <QKeyEvent>

void CommandLineEdit::rememberSentText()
{
    m_history.add(text());
}

void CommandLineEdit::clearHistory()
{
    m_history.clear();
}

void CommandLineEdit::keyPressEvent(QKeyEvent *event)
{
    // Arrow keys can arrive with the keypad modifier; with Shift, Ctrl or Alt they keep
    // QLineEdit's own meaning.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            setText(m_history.previous(text()));
            return;
        }
        if (event->key() == Qt::Key_Down) {
            setText(m_history.next(text()));
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
