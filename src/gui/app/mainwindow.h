#pragma once

#include "settings/settingcontrols.h"
#include "ui_mainwindow.h"

#include <QMainWindow>

#include <memory>

// The settings window. Its controls are the outlets the controllers share, by objectName.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    Ui::MainWindow ui;
    // The settings' controls, bound by their descriptions once the form is set up.
    SettingControls &settings() { return *m_settings; }
    const SettingControls &settings() const { return *m_settings; }

signals:
    // The window manager asked to close the window; quitting is the application's decision.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<SettingControls> m_settings;
};
