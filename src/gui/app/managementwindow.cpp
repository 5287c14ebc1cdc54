#include "managementwindow.h"

#include <QCloseEvent>

ManagementWindow::ManagementWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
}

void ManagementWindow::closeEvent(QCloseEvent *event)
{
    // The window belongs to the run; it goes away when the server has ended.
    event->ignore();
    emit closeRequested();
}
