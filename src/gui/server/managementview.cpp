#include "managementview.h"

#include "admin/commandlineedit.h"
#include "aids/dialogs.h"
#include "aids/statusline.h"
#include "app/managementwindow.h"
#include "i18n/translations.h"
#include "playertablemodel.h"
#include "run/session.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

using yrl::AdminOutcome;

namespace {
// What the map and player lines say before the server's first answer.
QString startingPlaceholder()
{
    return QCoreApplication::translate("ManagementView", "Please wait while the game starts...");
}

QString remotePlaceholder()
{
    return QCoreApplication::translate("ManagementView", "Waiting for the first status answer...");
}
} // namespace

ManagementView::ManagementView(ManagementWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_playerModel(new PlayerTableModel(this))
{
    Ui::ManagementWindow &man = window->ui;
    man.playerTable->setModel(m_playerModel);
    man.playerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    man.playerTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns sized once for what the server prints (a name has at most 15 characters), so they stay
    // put from one poll to the next; the administrator may still drag them.
    QHeaderView *header = man.playerTable->horizontalHeader();
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    const QFontMetrics metrics(man.playerTable->font());
    const int padding = 3 * metrics.horizontalAdvance(u' ');
    const int characters[] = {6, 5, 6, 18}; // client, ping, score, name; the address takes the rest
    for (int column = 0; column < 4; ++column)
        header->resizeSection(column, metrics.horizontalAdvance(QString(characters[column], u'W')) * 3 / 4 + padding);
    man.playerTable->setWordWrap(false);
    man.playerTable->verticalHeader()->setVisible(false);
    // The administrator's own choice of a row forgets a player who left.
    connect(man.playerTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_selectedPlayerLeft = false; });
    ::stopSpinner(man.manSpinner);
    man.manTabs->setCurrentWidget(man.playersTab);

    connect(man.kickButton, &QPushButton::clicked, this, &ManagementView::kickPlayer);
    connect(man.banButton, &QPushButton::clicked, this, &ManagementView::banPlayer);
    connect(man.mapSelector, &QComboBox::currentIndexChanged, this, &ManagementView::changeMapButtonControl);
    connect(man.mapSelectorButton, &QPushButton::clicked, this, &ManagementView::changeMap);
    connect(man.changeBotsButton, &QPushButton::clicked, this, &ManagementView::changeBotsAmount);
    connect(man.manSetBotsLabel, &QLineEdit::returnPressed, this, &ManagementView::changeBotsAmount);
    connect(man.rconSendButton, &QPushButton::clicked, this, &ManagementView::sendCommand);
    connect(man.rconCommandText, &QLineEdit::returnPressed, this, &ManagementView::sendCommand);
    // Connected after the send itself, so the line is remembered once it has gone out.
    CommandLineEdit *command = man.rconCommandText;
    connect(man.rconSendButton, &QPushButton::clicked, command, &CommandLineEdit::rememberSentText);
    connect(command, &QLineEdit::returnPressed, command, &CommandLineEdit::rememberSentText);

    // Player names, map names from the server and the document's server name reach these; they are
    // text, never markup.
    man.manServerStatus->setTextFormat(Qt::PlainText);
    man.manCurrentMap->setTextFormat(Qt::PlainText);
    man.manServerName->setTextFormat(Qt::PlainText);
}

void ManagementView::setSession(yrl::Session *session)
{
    m_session = session;
    m_shown = yrl::SessionState();
}

void ManagementView::showState(const yrl::SessionState &now)
{
    using yrl::SessionPhase;
    const yrl::SessionState was = std::exchange(m_shown, now);
    Ui::ManagementWindow &man = m_window->ui;

    if (now.serverName != was.serverName)
        man.manServerName->setText(now.serverName);
    if (now.status != was.status || now.statusKind != was.statusKind)
        setStatusLine(man.manServerStatus, now.status, statusColourOf(now.statusKind));
    const bool turning = now.busy || now.quitting;
    if (turning != (was.busy || was.quitting))
        turning ? startSpinner(man.manSpinner, tr("Waiting for the server to answer")) : ::stopSpinner(man.manSpinner);
    if (now.quitting && !was.quitting)
        man.manQuitButton->setEnabled(false);
    if (now.currentServMess != was.currentServMess && !now.currentServMess.isEmpty())
        man.currentServMess->setText(now.currentServMess);
    const QString placeholder = now.remote ? remotePlaceholder() : startingPlaceholder();
    if (now.currentMap != was.currentMap || now.remote != was.remote)
        man.manCurrentMap->setText(now.currentMap.isEmpty() ? placeholder : now.currentMap);
    if (now.playerCountText != was.playerCountText || now.remote != was.remote)
        man.noOfPlayers->setText(now.playerCountText.isEmpty() ? placeholder : now.playerCountText);
    if (now.players != was.players)
        showPlayers(now.players);
    if (now.nextTask != was.nextTask || now.nextTaskAt != was.nextTaskAt || now.nextTaskWaits != was.nextTaskWaits) {
        const QString next = yrl::nextTaskText(now.nextTask, now.nextTaskAt, now.nextTaskWaits, yrl::interfaceLocale());
        man.manNextTask->setText(next.isEmpty() ? tr("None scheduled") : next);
    }

    if (now.phase == SessionPhase::Ended && was.phase != SessionPhase::Ended) {
        // The window waits for the next run; what this one showed last stays in the state.
        man.noOfPlayers->setText(startingPlaceholder());
        man.manCurrentMap->setText(startingPlaceholder());
        m_shown.playerCountText.clear();
        m_shown.currentMap.clear();
    }
}

void ManagementView::showNote(const QString &text)
{
    setStatusLine(m_window->ui.manServerStatus, text, StatusColour::Blue);
    // Shown in place of the session's status: whatever the session says next replaces it.
    m_shown.status = text;
    m_shown.statusKind = yrl::StatusKind::Answering;
}

void ManagementView::showPlayers(const QList<yrl::PlayerEntry> &players)
{
    // The selection stays with the player (client number and name) wherever the new list puts
    // them; the row alone could name someone else after the reorder.
    QTableView *table = m_window->ui.playerTable;
    const int row = selectedPlayerRow();
    std::optional<yrl::PlayerEntry> chosen;
    if (row >= 0 && row < m_playerModel->players().size())
        chosen = m_playerModel->players().at(row);
    m_playerModel->setPlayers(players);
    if (!chosen)
        return;
    for (int i = 0; i < players.size(); ++i) {
        if (players[i][0].trimmed() == (*chosen)[0].trimmed() && players[i][3] == (*chosen)[3]) {
            table->selectRow(i);
            m_selectedPlayerLeft = false;
            return;
        }
    }
    table->clearSelection();
    m_selectedPlayerLeft = true;
}

void ManagementView::consoleChanged(const QString &text, bool replaceAll)
{
    QPlainTextEdit *view = m_window->ui.theText;
    QScrollBar *bar = view->verticalScrollBar();
    const bool following = bar->value() >= bar->maximum() - 2;
    if (replaceAll) {
        view->setPlainText(text);
    } else {
        QTextCursor end(view->document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
    if (following || replaceAll)
        bar->setValue(bar->maximum());
}

void ManagementView::prepareControls(const QStringList &maps)
{
    Ui::ManagementWindow &man = m_window->ui;
    man.mapSelector->clear();
    //: The map selector's first entry, before a map is chosen.
    man.mapSelector->addItem(tr("select a map..."));
    man.mapSelector->addItems(maps);
    man.mapSelectorButton->setEnabled(false);
    // A disconnect of the last session left these off.
    for (QPushButton *button : {man.kickButton, man.banButton, man.changeBotsButton, man.rconSendButton})
        button->setEnabled(true);
}

void ManagementView::present()
{
    // The console needs a fixed-pitch font to keep the status columns straight. Looked up on first use,
    // since finding it costs a start-up that may never launch a server.
    QPlainTextEdit *console = m_window->ui.theText;
    if (console->font().styleHint() != QFont::TypeWriter) {
        QFont fixed(QStringLiteral("Monospace"));
        fixed.setStyleHint(QFont::TypeWriter);
        console->setFont(fixed);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

int ManagementView::selectedPlayerRow() const
{
    const QItemSelectionModel *selection = m_window->ui.playerTable->selectionModel();
    if (!selection)
        return -1;
    const QModelIndexList rows = selection->selectedRows();
    return rows.size() == 1 ? rows.first().row() : -1;
}

void ManagementView::answerQuestion(const yrl::SessionQuestion &question, QWidget *parent)
{
    Dialogs &dialogs = Dialogs::instance();
    dialogs.beep();
    const QStringList buttons = question.yesIsDefault ? QStringList{question.yesButton, question.noButton}
                                                      : QStringList{question.noButton, question.yesButton};
    const int chosen = dialogs.alert(parent ? parent : m_window, question.title, question.message, buttons);
    if (m_session)
        m_session->answer(question.id, chosen == (question.yesIsDefault ? 0 : 1));
}

void ManagementView::kickPlayer()
{
    const int row = selectedPlayerRow();
    if (row < 0 || !m_session) {
        if (m_selectedPlayerLeft)
            Dialogs::instance().beep();
        return;
    }
    const AdminOutcome outcome = m_session->kick(row);
    if (outcome == AdminOutcome::Refused || outcome == AdminOutcome::AlreadyKicked)
        Dialogs::instance().beep();
}

void ManagementView::banPlayer()
{
    const int row = selectedPlayerRow();
    if (row < 0 || !m_session) {
        if (m_selectedPlayerLeft)
            Dialogs::instance().beep();
        return;
    }
    // The question comes from the session; the new list comes back through banListChanged.
    m_session->ban(row);
}

void ManagementView::changeMapButtonControl()
{
    const bool mapChosen = m_window->ui.mapSelector->currentIndex() >= 1;
    m_window->ui.mapSelectorButton->setEnabled(mapChosen);
    emit mapChosenChanged(mapChosen);
}

void ManagementView::changeMap()
{
    const QComboBox *selector = m_window->ui.mapSelector;
    if (selector->currentIndex() < 1 || !m_session)
        return;
    if (m_session->changeMap(selector->currentText()) == AdminOutcome::Refused)
        Dialogs::instance().beep();
}

void ManagementView::changeBotsAmount()
{
    if (!m_session)
        return;
    const AdminOutcome outcome =
        m_session->changeBots(m_window->ui.manSetBotsLabel->text(), m_maxPlayers ? m_maxPlayers() : 0);
    // The numbers set come back through botsChanged.
    if (outcome == AdminOutcome::Refused)
        Dialogs::instance().beep();
}

void ManagementView::sendCommand()
{
    if (m_session)
        m_session->command(m_window->ui.rconCommandText->text());
}

void ManagementView::focusCommand()
{
    m_window->activateWindow();
    m_window->ui.rconCommandText->setFocus(Qt::ShortcutFocusReason);
}
