/*
 * Connects the main window's controls to this controller's slots, tidies the server-message fields
 * and puts the badge on the icons. setOutlets comes before any other call, because the rest
 * reaches the windows through the outlets stored there. It connects on each call, so calling it
 * twice would run the slots twice.
 */
#include "maincontroller.h"

#include "aids/badge.h"
#include "app/mainwindow.h"
#include "app/managementwindow.h"
#include "run/servermessages.h"
#include "document/serversettings.h"

#include <QApplication>

MainController::MainController(QObject *parent)
    : QObject(parent)
{
}

void MainController::setOutlets(const Outlets &outlets)
{
    o = outlets;
    connect(o.mainWindow->ui.servMessTime, &QLineEdit::editingFinished, this, &MainController::checkServMess);
    connect(o.mainWindow->ui.servMessWait, &QLineEdit::editingFinished, this, &MainController::checkServMess);
    connectFieldActions();
    connectUpdateActions();
}

void MainController::checkServMessNow()
{
    Ui::MainWindow &ui = o.mainWindow->ui;
    ServerSettings s;
    s.servMessTime = ui.servMessTime->text();
    s.servMessWait = ui.servMessWait->text();
    s.servMessText = ui.servMessText->toPlainText();
    yrl::checkServMessNow(s);
    // A text is written back only when the rules changed it, since setting one moves the cursor
    // and drops the undo history.
    if (ui.servMessTime->text() != s.servMessTime)
        ui.servMessTime->setText(s.servMessTime);
    if (ui.servMessWait->text() != s.servMessWait)
        ui.servMessWait->setText(s.servMessWait);
    if (ui.servMessText->toPlainText() != s.servMessText)
        ui.servMessText->setPlainText(s.servMessText);
}

void MainController::checkServMess()
{
    checkServMessNow();
}

void MainController::updateApplicationBadge(int count)
{
    const QIcon icon = yrl::applicationIconWithBadge(count);
    QApplication::setWindowIcon(icon);
    o.mainWindow->setWindowIcon(icon);
    o.managementWindow->setWindowIcon(icon);
}
