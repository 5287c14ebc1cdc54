#pragma once

#include "ui_managementwindow.h"

#include <QMainWindow>

// The window of a running server: console, players and live administration.
class ManagementWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ManagementWindow(QWidget *parent = nullptr);
    Ui::ManagementWindow ui;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};
