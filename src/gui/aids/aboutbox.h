#pragma once

#include "ui_aboutbox.h"

#include <QDialog>

// The About box: the program's title, version and disclaimer. It is not modal; the texts are filled in
// by the MainController each time it is shown.
class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    Ui::AboutBox ui;
};
