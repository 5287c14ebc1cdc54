#pragma once

#include "aids/dialogs.h"

#include <QQueue>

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
    int alert(QWidget *, const QString &title, const QString &message, const QStringList &buttons) override
    {
        alerts.append({title, message, buttons});
        return alertAnswers.isEmpty() ? 0 : alertAnswers.dequeue();
    }
    QString openFile(QWidget *, const QString &startFolder, const QString &) override
    {
        openFolders.append(startFolder);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString saveFile(QWidget *, const QString &startFolder, const QString &proposedName, const QString &) override
    {
        saveProposals.append(startFolder + u'|' + proposedName);
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    QString chooseFolder(QWidget *, const QString &) override
    {
        return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
    }
    void openUrl(const QUrl &url) override { openedUrls.append(url); }

    int beeps = 0;
    QList<Alert> alerts;
    QQueue<int> alertAnswers;
    QQueue<QString> fileAnswers;
    QStringList openFolders;
    QStringList saveProposals;
    QList<QUrl> openedUrls;
};
