#include "mainwindow.h"

#include "aids/logging.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    ui.setupUi(this);
    m_settings = std::make_unique<SettingControls>(this);
    // A control renamed in the form without its setting's description loads and saves nothing.
    for (const QString &problem : m_settings->problems())
        qCWarning(lcProgram, "%ls", qUtf16Printable(problem));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    emit closeRequested();
}
