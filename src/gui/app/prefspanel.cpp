/*
 * Builds the dialog's controls from its form during construction.
 */
#include "prefspanel.h"

PrefsPanel::PrefsPanel(QWidget *parent)
    : QDialog(parent)
{
    ui.setupUi(this);
}
