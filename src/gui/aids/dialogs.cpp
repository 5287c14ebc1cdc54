#include "dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
Dialogs *g_override = nullptr;
}

Dialogs &Dialogs::instance()
{
    static DesktopDialogs desktop;
    return g_override ? *g_override : desktop;
}

void Dialogs::setInstance(Dialogs *dialogs)
{
    g_override = dialogs;
}

void DesktopDialogs::beep()
{
    QApplication::beep();
}

int DesktopDialogs::alert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(message);
    // Titles and messages carry names from outside (files, maps, players, a web server): show them as
    // they are, never as markup with links.
    box.setTextFormat(Qt::PlainText);
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    QList<QPushButton *> pushButtons;
    for (int i = 0; i < buttons.size(); ++i) {
        // The first button proceeds; the others are the alternatives.
        auto role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
        if (i == 2)
            role = QMessageBox::DestructiveRole;
        pushButtons << box.addButton(buttons[i], role);
    }
    if (!pushButtons.isEmpty()) {
        box.setDefaultButton(pushButtons.first());
        box.setEscapeButton(pushButtons.first());
    }
    box.exec();
    const int index = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return index < 0 ? 0 : index;
}

QString DesktopDialogs::openFile(QWidget *parent, const QString &startFolder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, filter);
}

QString DesktopDialogs::saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName,
                                 const QString &filter)
{
    const QString start = startFolder.isEmpty() ? proposedName : startFolder + u'/' + proposedName;
    return QFileDialog::getSaveFileName(parent, QString(), start, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString DesktopDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

void DesktopDialogs::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
