#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// Every alert, beep, file panel and opened web address goes through here, so tests can answer in
// advance instead of waiting on a modal dialog.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual void beep() = 0;
    // Shows a modal alert; buttons[0] is the default. Answers the index of the pressed button, or -1
    // when the alert was closed without one.
    virtual int alert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons) = 0;
    // Answer an empty text when the user cancels.
    virtual QString openFile(QWidget *parent, const QString &startFolder, const QString &filter) = 0;
    virtual QString saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName,
                             const QString &filter) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &startFolder) = 0;
    virtual void openUrl(const QUrl &url) = 0;

    static Dialogs &instance();
    // While the program quits, the desktop dialogs answer at once: no button (-1), no file.
    static void setQuitting(bool quitting);
    static bool quitting();
    // Replaces the dialogs in use (tests); nullptr restores the real ones. Ownership stays with the caller.
    static void setInstance(Dialogs *dialogs);
};

class DesktopDialogs : public Dialogs
{
public:
    void beep() override;
    int alert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons) override;
    QString openFile(QWidget *parent, const QString &startFolder, const QString &filter) override;
    QString saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName,
                     const QString &filter) override;
    QString chooseFolder(QWidget *parent, const QString &startFolder) override;
    void openUrl(const QUrl &url) override;
};
