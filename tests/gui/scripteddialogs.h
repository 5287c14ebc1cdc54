#pragma once

#include "aids/dialogs.h"

#include <QQueue>

#include <functional>

// Answers dialogs in advance and records what the program showed, so no test waits on a modal.
class ScriptedDialogs : public Dialogs
{
public:
    struct Alert {
        QString title;
        QString message;
        QStringList buttons;
    };

    ScriptedDialogs() { Dialogs::setInstance(this); }
    ~ScriptedDialogs() override { Dialogs::setInstance(nullptr); }

    void beep() override { ++beeps; }
    void openUrl(const QUrl &url) override { openedUrls.append(url); }

    int beeps = 0;
    QList<Alert> alerts;
    QQueue<int> alertAnswers;
    QQueue<QString> fileAnswers;
    QStringList openFolders;
    QStringList saveProposals;
    QList<QUrl> openedUrls;
    // The connect dialog: what it was filled with, and the answers (nothing: "Cancel").
    QList<RemoteServerRequest> connectProposals;
    QQueue<std::optional<RemoteServerRequest>> connectAnswers;
    // The Servers window's Add dialog, the password and text questions: what they showed, and the answers.
    QList<ServerToAdd> addProposals;
    QQueue<std::optional<ServerToAdd>> addAnswers;
    QStringList textQuestions; // "TITLE: LABEL"
    QQueue<std::optional<QString>> textAnswers;
    // The schedule's task dialog: the tasks it was filled with, and the answers (nothing: "Cancel").
    QList<yrl::ScheduleTask> taskProposals;
    QQueue<std::optional<yrl::ScheduleTask>> taskAnswers;
    // Every alert and panel in the order shown: "alert: TITLE", "open panel", "save panel".
    QStringList events;
    // Runs while an alert is open, before it is answered: what a real modal's event loop would let in.
    std::function<void(const Alert &)> whileAlertOpen;

protected:
    int showAlert(QWidget *, const QString &title, const QString &message, const QStringList &buttons) override
    {
        alerts.append({title, message, buttons});
        events.append(QStringLiteral("alert: ") + title);
        if (whileAlertOpen)
            std::exchange(whileAlertOpen, nullptr)(alerts.constLast());
        return alertAnswers.isEmpty() ? 0 : alertAnswers.dequeue();
    }
    QString showOpenPanel(QWidget *, const QString &startFolder, const QString &) override
    {
        events.append(QStringLiteral("open panel"));
        openFolders.append(startFolder);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString showSavePanel(QWidget *, const QString &startFolder, const QString &proposedName, const QString &) override
    {
        events.append(QStringLiteral("save panel"));
        saveProposals.append(startFolder + u'|' + proposedName);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString showFolderPanel(QWidget *, const QString &) override
    {
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    std::optional<RemoteServerRequest> showConnectDialog(QWidget *, const RemoteServerRequest &proposal) override
    {
        events.append(QStringLiteral("connect dialog"));
        connectProposals.append(proposal);
        return connectAnswers.isEmpty() ? std::nullopt : connectAnswers.dequeue();
    }
    std::optional<ServerToAdd> showAddServerDialog(QWidget *, const ServerToAdd &proposal) override
    {
        events.append(QStringLiteral("add server dialog"));
        addProposals.append(proposal);
        return addAnswers.isEmpty() ? std::nullopt : addAnswers.dequeue();
    }
    std::optional<QString> showTextQuestion(QWidget *, const QString &title, const QString &label, bool secret) override
    {
        events.append((secret ? QStringLiteral("password: ") : QStringLiteral("text: ")) + title);
        textQuestions.append(title + QStringLiteral(": ") + label);
        return textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
    }
    std::optional<yrl::ScheduleTask> showScheduleTaskDialog(QWidget *, const QString &title,
                                                            const yrl::ScheduleTask &initial,
                                                            const QStringList &) override
    {
        events.append(QStringLiteral("task dialog: ") + title);
        taskProposals.append(initial);
        return taskAnswers.isEmpty() ? std::nullopt : taskAnswers.dequeue();
    }
};
