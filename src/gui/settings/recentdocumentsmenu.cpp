#include "recentdocumentsmenu.h"

#include "program/programpreferences.h"
#include "program/recentdocuments.h"

#include <QFileInfo>
#include <QMenu>

namespace {

// A file name is outside input: a "&" in it must show as itself, not become a keyboard mnemonic.
QString menuText(const QString &path)
{
    const QFileInfo info(path);
    QString text = info.fileName() + QStringLiteral(" \u2014 ") + info.path();
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

RecentDocumentsMenu::RecentDocumentsMenu(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    // Rebuilt on every showing, so a document deleted meanwhile shows disabled.
    connect(m_menu, &QMenu::aboutToShow, this, &RecentDocumentsMenu::rebuild);
    rebuild();
}

QStringList RecentDocumentsMenu::paths() const
{
    return yrl::ProgramPreferences::recentDocuments();
}

void RecentDocumentsMenu::add(const QString &path)
{
    yrl::ProgramPreferences::setRecentDocuments(yrl::withRecentDocument(paths(), path));
    rebuild();
}

void RecentDocumentsMenu::remove(const QString &path)
{
    QStringList kept = paths();
    kept.removeAll(path);
    yrl::ProgramPreferences::setRecentDocuments(kept);
    rebuild();
}

void RecentDocumentsMenu::clear()
{
    yrl::ProgramPreferences::clearRecentDocuments();
    rebuild();
}

void RecentDocumentsMenu::rebuild()
{
    m_menu->clear();
    const QStringList recent = paths();
    for (const QString &path : recent) {
        QAction *item = m_menu->addAction(menuText(path));
        item->setData(path);
        item->setToolTip(path);
        item->setEnabled(QFileInfo(path).isFile());
        // Queued: what the choice leads to rebuilds this menu, which deletes the item still emitting.
        connect(
            item, &QAction::triggered, this, [this, path] { emit documentChosen(path); }, Qt::QueuedConnection);
    }
    m_menu->addSeparator();
    QAction *clearItem = m_menu->addAction(tr("Clear Menu"));
    connect(clearItem, &QAction::triggered, this, &RecentDocumentsMenu::clear, Qt::QueuedConnection);
    m_menu->menuAction()->setEnabled(!m_blocked && !recent.isEmpty());
}

void RecentDocumentsMenu::setBlocked(bool blocked)
{
    m_blocked = blocked;
    rebuild();
}
