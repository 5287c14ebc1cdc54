#pragma once

#include "ui_serverswindow.h"

#include <QMainWindow>

// Every server the administrator looks after, one row each (see ServersController).
class ServersWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit ServersWindow(QWidget *parent = nullptr);
    Ui::ServersWindow ui;

signals:
    void shownChanged(bool shown);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
