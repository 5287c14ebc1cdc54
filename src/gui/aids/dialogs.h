#pragma once

#include "document/scheduletask.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// What the connect dialog asks for: a server elsewhere and its remote console's password.
struct RemoteServerRequest {
    QString host;
    int port = 0;
    QString password;
};

// A server for the Servers window's list: its name, where it listens, and optionally its remote
// console's password (empty: asked for when connecting).
struct ServerToAdd {
    QString name;
    QString host;
    int port = 0;
    QString password;
};

// Every alert, beep, file panel and opened web address goes through here, so tests can answer in
// advance instead of waiting on a modal dialog.
//
// The public calls count as an open question in the program's state for as long as they take (a modal
// dialog runs a nested event loop), and once the program quits they answer at once: no button (-1),
// no file. The implementations fill in the protected show* calls.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The text of an alert's Cancel button: the alert's button that reads so is the one Escape and the
    // window's close button answer. Alerts that offer a way back name its button with this text.
    static QString cancelButtonText();

    virtual void beep() = 0;
    // Shows a modal alert; buttons[0] is the default. Answers the index of the pressed button, or -1
    // when the alert was closed without one.
    int alert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons);
    // Answer an empty text when the user cancels.
    QString openFile(QWidget *parent, const QString &startFolder, const QString &filter);
    QString saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName, const QString &filter);
    QString chooseFolder(QWidget *parent, const QString &startFolder);
    // The connect dialog, filled with `proposal`; nothing when the user cancels.
    std::optional<RemoteServerRequest> askRemoteServer(QWidget *parent, const RemoteServerRequest &proposal);
    // The Servers window's Add dialog, filled with `proposal`; nothing when the user cancels.
    std::optional<ServerToAdd> askServerToAdd(QWidget *parent, const ServerToAdd &proposal);
    // A remote-console password, masked as it is typed; `why` says why it is asked for now.
    std::optional<QString> askPassword(QWidget *parent, const QString &title, const QString &why);
    // One line of text (a message to the players of several servers); nothing when the user cancels.
    std::optional<QString> askText(QWidget *parent, const QString &title, const QString &label);
    // One task of the schedule, filled with `initial`; `maps` are offered for a map task. Nothing when
    // the user cancels; an answer is always a task that can run (scheduleTaskProblem is empty).
    std::optional<yrl::ScheduleTask> askScheduleTask(QWidget *parent, const QString &title,
                                                     const yrl::ScheduleTask &initial, const QStringList &maps);
    virtual void openUrl(const QUrl &url) = 0;

    static Dialogs &instance();
    // True once the program quits.
    static bool quitting();
    // Replaces the dialogs in use (tests); nullptr restores the real ones. Ownership stays with the caller.
    static void setInstance(Dialogs *dialogs);

protected:
    virtual int showAlert(QWidget *parent, const QString &title, const QString &message,
                          const QStringList &buttons) = 0;
    virtual QString showOpenPanel(QWidget *parent, const QString &startFolder, const QString &filter) = 0;
    virtual QString showSavePanel(QWidget *parent, const QString &startFolder, const QString &proposedName,
                                  const QString &filter) = 0;
    virtual QString showFolderPanel(QWidget *parent, const QString &startFolder) = 0;
    virtual std::optional<RemoteServerRequest> showConnectDialog(QWidget *parent,
                                                                 const RemoteServerRequest &proposal) = 0;
    virtual std::optional<ServerToAdd> showAddServerDialog(QWidget *parent, const ServerToAdd &proposal) = 0;
    virtual std::optional<QString> showTextQuestion(QWidget *parent, const QString &title, const QString &label,
                                                    bool secret) = 0;
    virtual std::optional<yrl::ScheduleTask> showScheduleTaskDialog(QWidget *parent, const QString &title,
                                                                    const yrl::ScheduleTask &initial,
                                                                    const QStringList &maps) = 0;
};

class DesktopDialogs : public Dialogs
{
public:
    void beep() override;
    void openUrl(const QUrl &url) override;

protected:
    int showAlert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons) override;
    QString showOpenPanel(QWidget *parent, const QString &startFolder, const QString &filter) override;
    QString showSavePanel(QWidget *parent, const QString &startFolder, const QString &proposedName,
                          const QString &filter) override;
    QString showFolderPanel(QWidget *parent, const QString &startFolder) override;
    std::optional<RemoteServerRequest> showConnectDialog(QWidget *parent, const RemoteServerRequest &proposal) override;
    std::optional<ServerToAdd> showAddServerDialog(QWidget *parent, const ServerToAdd &proposal) override;
    std::optional<QString> showTextQuestion(QWidget *parent, const QString &title, const QString &label,
                                            bool secret) override;
    std::optional<yrl::ScheduleTask> showScheduleTaskDialog(QWidget *parent, const QString &title,
                                                            const yrl::ScheduleTask &initial,
                                                            const QStringList &maps) override;
};
