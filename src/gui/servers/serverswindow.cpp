/*
 * Turns the window's show and hide events into one shownChanged signal.
 */
#include "serverswindow.h"

ServersWindow::ServersWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
}

void ServersWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Emitted last, so slots run after QMainWindow has handled the event.
    emit shownChanged(true);
}

void ServersWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    emit shownChanged(false);
}
