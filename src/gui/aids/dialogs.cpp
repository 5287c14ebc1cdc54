/*
 * Puts the program's questions to the user: alerts, file panels and small input dialogs. The
 * asking methods of Dialogs hold the common rules, and the show methods of DesktopDialogs build
 * the Qt dialogs, so an object given to setInstance() changes the display and not the rules. A
 * question is refused while the program is quitting, runs under a ProgramState::NestedLoop, and
 * loses its answer if quitting began while it was open. The dialog itself is closed by the
 * quitStarted signal; beep() and openUrl() ask nothing and skip all this.
 */
#include "dialogs.h"

#include "app/programstate.h"
#include "schedule/scheduletaskdialog.h"
#include "ui_addserverdialog.h"
#include "ui_connectdialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Not owned: nothing here deletes it, so it must live for as long as it is set. Null brings the
// desktop dialogs back.
Dialogs *g_override = nullptr;

// A dialog that is open when the program starts quitting closes at once without an answer, so a
// signal never waits for a person.
void closeWhenQuitting(QDialog &dialog)
{
    // The dialog is the context object, so the connection ends with it and the captured reference
    // cannot outlive it. The code -1 is neither Accepted nor Rejected. Connect before exec(),
    // which does not return until the dialog closes.
    if (ProgramState *state = ProgramState::current())
        QObject::connect(state, &ProgramState::quitStarted, &dialog, [&dialog] { dialog.done(-1); });
}

} // namespace

// showAlert() finds the Escape button by comparing texts, so a caller that wants one must put
// exactly this string in its button list.
QString Dialogs::cancelButtonText()
{
    //: An alert's button that leaves without doing anything; Escape answers it.
    return QCoreApplication::translate("Dialogs", "Cancel");
}

// Without a ProgramState the program counts as not quitting, and questions are asked as usual.
bool Dialogs::quitting()
{
    const ProgramState *state = ProgramState::current();
    return state && state->quitting();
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

// Returns the position of the clicked button in `buttons`, or -1 for no answer. With {"Save",
// "Cancel"}, "Save" gives 0 and "Cancel" gives 1. Callers must treat -1 as a refusal, not as the
// first or last button.
int Dialogs::alert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons)
{
    if (quitting())
        return -1;
    // Lives until the method returns, so it covers the whole time the dialog's own event loop
    // runs.
    ProgramState::NestedLoop question;
    const int answer = showAlert(parent, title, message, buttons);
    // Asked a second time because quitting may have started while the alert was open; even a
    // button already clicked is then dropped.
    return quitting() ? -1 : answer;
}

// An empty string means no file, whether the panel was cancelled or the program is quitting; the
// caller cannot tell which. saveFile() and chooseFolder() answer in the same way.
QString Dialogs::openFile(QWidget *parent, const QString &startFolder, const QString &filter)
{
    if (quitting())
        return {};
    ProgramState::NestedLoop question;
    const QString chosen = showOpenPanel(parent, startFolder, filter);
    return quitting() ? QString() : chosen;
}

QString Dialogs::saveFile(QWidget *parent, const QString &startFolder, const QString &proposedName,
                          const QString &filter)
{
    if (quitting())
        return {};
    ProgramState::NestedLoop question;
    const QString chosen = showSavePanel(parent, startFolder, proposedName, filter);
    return quitting() ? QString() : chosen;
}

QString Dialogs::chooseFolder(QWidget *parent, const QString &startFolder)
{
    if (quitting())
        return {};
    ProgramState::NestedLoop question;
    const QString chosen = showFolderPanel(parent, startFolder);
    return quitting() ? QString() : chosen;
}

std::optional<RemoteServerRequest> Dialogs::askRemoteServer(QWidget *parent, const RemoteServerRequest &proposal)
{
    if (quitting())
        return std::nullopt;
    ProgramState::NestedLoop question;
    std::optional<RemoteServerRequest> answer = showConnectDialog(parent, proposal);
    return quitting() ? std::nullopt : answer;
}

std::optional<ServerToAdd> Dialogs::askServerToAdd(QWidget *parent, const ServerToAdd &proposal)
{
    if (quitting())
        return std::nullopt;
    ProgramState::NestedLoop question;
    std::optional<ServerToAdd> answer = showAddServerDialog(parent, proposal);
    return quitting() ? std::nullopt : answer;
}

// Differs from askText() only in the last argument below, which hides the typed characters. An
// empty password confirmed with OK is an answer; nullopt means that there was none.
std::optional<QString> Dialogs::askPassword(QWidget *parent, const QString &title, const QString &why)
{
    if (quitting())
        return std::nullopt;
    ProgramState::NestedLoop question;
    std::optional<QString> answer = showTextQuestion(parent, title, why, true);
    return quitting() ? std::nullopt : answer;
}

std::optional<QString> Dialogs::askText(QWidget *parent, const QString &title, const QString &label)
{
    if (quitting())
        return std::nullopt;
    ProgramState::NestedLoop question;
    std::optional<QString> answer = showTextQuestion(parent, title, label, false);
    return quitting() ? std::nullopt : answer;
}

std::optional<yrl::ScheduleTask> Dialogs::askScheduleTask(QWidget *parent, const QString &title,
                                                          const yrl::ScheduleTask &initial, const QStringList &maps)
{
    if (quitting())
        return std::nullopt;
    ProgramState::NestedLoop question;
    std::optional<yrl::ScheduleTask> answer = showScheduleTaskDialog(parent, title, initial, maps);
    // A task that scheduleTaskProblem() objects to is dropped as if the dialog had been cancelled,
    // so callers receive only tasks that passed this test.
    if (answer && !yrl::scheduleTaskProblem(*answer).isEmpty())
        answer.reset();
    return quitting() ? std::nullopt : answer;
}

void DesktopDialogs::beep()
{
    QApplication::beep();
}

int DesktopDialogs::showAlert(QWidget *parent, const QString &title, const QString &message, const QStringList &buttons)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(message);
    // Titles and messages carry names from outside (files, maps, players, a web server): show them as
    // they are, never as markup with links.
    box.setTextFormat(Qt::PlainText);
    // Qt creates this label, under an internal name, when the informative text is set, so the
    // search must follow setInformativeText(). setTextFormat() on the box does not cover this
    // label. If the name is not found, the step is skipped.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // Filled in the order of `buttons`, so a position in one list is valid in the other; the
    // Escape button and the returned index both rely on that.
    QList<QPushButton *> pushButtons;
    // One role for all, so the buttons stand in the order given; the first is the default.
    for (const QString &text : buttons)
        pushButtons << box.addButton(text, QMessageBox::ActionRole);
    // With an empty list QMessageBox adds an OK button of its own. That button is not in
    // pushButtons, so clicking it gives -1.
    if (!pushButtons.isEmpty()) {
        box.setDefaultButton(pushButtons.first());
    }
    // Escape and the window's close button answer "Cancel" where the question offers it.
    if (const qsizetype cancel = buttons.indexOf(Dialogs::cancelButtonText()); cancel >= 0)
        box.setEscapeButton(pushButtons.at(cancel));
    closeWhenQuitting(box);
    box.exec();
    // Closed without a button (Escape, or the program quitting): no answer, so nothing proceeds.
    return int(pushButtons.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}

namespace {

// `start` may be a folder or a path ending in a proposed file name; QFileDialog then opens the
// folder and fills in the name.
QString runFilePanel(QWidget *parent, const QString &start, const QString &filter, QFileDialog::FileMode mode,
                     QFileDialog::AcceptMode accept)
{
    QFileDialog panel(parent, QString(), start, filter);
    panel.setFileMode(mode);
    panel.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        panel.setOption(QFileDialog::ShowDirsOnly);
    // The caller appends the extension and asks before replacing a file, with the final name.
    panel.setOption(QFileDialog::DontConfirmOverwrite);
    closeWhenQuitting(panel);
    // Cancelling, quitting and an accepted panel without a selection all give the empty string
    // that the callers read as no choice.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return {};
    return panel.selectedFiles().constFirst();
}

} // namespace

QString DesktopDialogs::showOpenPanel(QWidget *parent, const QString &startFolder, const QString &filter)
{
    return runFilePanel(parent, startFolder, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString DesktopDialogs::showSavePanel(QWidget *parent, const QString &startFolder, const QString &proposedName,
                                      const QString &filter)
{
    // "/srv/maps" and "list" give "/srv/maps/list". Without a folder the bare name is passed,
    // since a leading slash would point to the root folder.
    const QString start = startFolder.isEmpty() ? proposedName : startFolder + u'/' + proposedName;
    return runFilePanel(parent, start, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave);
}

QString DesktopDialogs::showFolderPanel(QWidget *parent, const QString &startFolder)
{
    return runFilePanel(parent, startFolder, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen);
}

// The cursor starts in the host field when no host is proposed, otherwise in the password field,
// as that is what remains to be typed.
std::optional<RemoteServerRequest> DesktopDialogs::showConnectDialog(QWidget *parent,
                                                                     const RemoteServerRequest &proposal)
{
    QDialog dialog(parent);
    Ui::ConnectDialog ui;
    ui.setupUi(&dialog);
    ui.connectHost->setText(proposal.host);
    // A port of 0 or less means none is proposed, and the form's own value stays.
    if (proposal.port > 0)
        ui.connectPort->setValue(proposal.port);
    ui.connectPassword->setText(proposal.password);
    QObject::connect(ui.connectButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(ui.connectButtons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (proposal.host.isEmpty() ? ui.connectHost : ui.connectPassword)->setFocus();
    closeWhenQuitting(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Spaces around the host are cut off, but the password is taken exactly as typed, because
    // spaces may belong to it.
    return RemoteServerRequest{ui.connectHost->text().trimmed(), ui.connectPort->value(), ui.connectPassword->text()};
}

void DesktopDialogs::openUrl(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

// Works like showConnectDialog() with a name added. When a host is proposed, the cursor starts in
// the name field.
std::optional<ServerToAdd> DesktopDialogs::showAddServerDialog(QWidget *parent, const ServerToAdd &proposal)
{
    QDialog dialog(parent);
    Ui::AddServerDialog ui;
    ui.setupUi(&dialog);
    ui.addServerName->setText(proposal.name);
    ui.addServerHost->setText(proposal.host);
    if (proposal.port > 0)
        ui.addServerPort->setValue(proposal.port);
    ui.addServerPassword->setText(proposal.password);
    QObject::connect(ui.addServerButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(ui.addServerButtons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    (proposal.host.isEmpty() ? ui.addServerHost : ui.addServerName)->setFocus();
    closeWhenQuitting(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // simplified() also shrinks runs of spaces inside the name: "  My   server " becomes "My
    // server".
    return ServerToAdd{ui.addServerName->text().simplified(), ui.addServerHost->text().trimmed(),
                       ui.addServerPort->value(), ui.addServerPassword->text()};
}

std::optional<QString> DesktopDialogs::showTextQuestion(QWidget *parent, const QString &title, const QString &label,
                                                        bool secret)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    // Room for the title, the reason and a message of a line; the dialog would otherwise shrink to its text.
    if (dialog.layout())
        dialog.layout()->setSizeConstraint(QLayout::SetMinimumSize);
    // The height comes from the size hint, so the texts must be set before this line.
    dialog.resize(460, dialog.sizeHint().height());
    closeWhenQuitting(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// The task is returned as the dialog gives it; askScheduleTask() does the checking afterwards.
std::optional<yrl::ScheduleTask> DesktopDialogs::showScheduleTaskDialog(QWidget *parent, const QString &title,
                                                                        const yrl::ScheduleTask &initial,
                                                                        const QStringList &maps)
{
    ScheduleTaskDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setMaps(maps);
    dialog.setTask(initial);
    closeWhenQuitting(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.task();
}
