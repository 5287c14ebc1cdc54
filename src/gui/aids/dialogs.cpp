#include "dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
Dialogs *g_override = nullptr;
bool g_quitting = false;
} // namespace

void Dialogs::setQuitting(bool quitting)
{
    g_quitting = quitting;
}

bool Dialogs::quitting()
{
    return g_quitting;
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
    if (g_quitting)
        return -1;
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
    // One role for all, so the buttons stand in the order given; the first is the default.
    for (const QString &text : buttons)
        pushButtons << box.addButton(text, QMessageBox::ActionRole);
    if (!pushButtons.isEmpty()) {
        box.setDefaultButton(pushButtons.first());
    }
    box.exec();
    const int index = pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    // Closed without a button (Escape, or the program quitting): no answer, so nothing proceeds.
    return index;
}

QString DesktopDialogs::openFile(QWidget *parent, const QString &startFolder, const QString &filter)
{
    if (g_quitting)
        return {};
    return QFileDialog::getOpenFileName(parent, QString(), startFolder, filter);
}

QString DesktopDialogs::saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName,
                                 const QString &filter)
{
    if (g_quitting)
        return {};
    const QString start = startFolder.isEmpty() ? proposedName : startFolder + u'/' + proposedName;
    return QFileDialog::getSaveFileName(parent, QString(), start, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString DesktopDialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    if (g_quitting)
        return {};
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder);
}

void DesktopDialogs::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}
