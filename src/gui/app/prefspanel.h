/*
 * A dialog whose public form lets other classes reach its controls.
 */
#pragma once

#include "ui_prefspanel.h"

#include <QDialog>

class PrefsPanel : public QDialog
{
    Q_OBJECT
public:
    explicit PrefsPanel(QWidget *parent = nullptr);
    Ui::PrefsPanel ui;
};
