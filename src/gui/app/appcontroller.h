#pragma once

#include <QObject>

// The second application class. It only makes sure the preferences store exists before anything
// reads it; the application's delegate is the DocController.
class AppController : public QObject
{
    Q_OBJECT
public:
    explicit AppController(QObject *parent = nullptr);
    static void initialize();

    bool applicationShouldTerminate() const { return true; }
    bool openFile(const QString &) const { return false; }
};
