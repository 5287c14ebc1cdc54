#pragma once

#include "ui_mainwindow.h"

#include <QMainWindow>

// The settings window. Its controls are the outlets the controllers share, by objectName.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    Ui::MainWindow ui;

signals:
    // The window manager asked to close the window; quitting is the application's decision.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};
