#include "recentdocumentsmenu.h"

#include "program/recentdocuments.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>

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
    : QObject(parent), m_menu(menu)
{
    // Rebuilt on every showing, so a document deleted meanwhile shows disabled.
    connect(m_menu, &QMenu::aboutToShow, this, &RecentDocumentsMenu::rebuild);
    rebuild();
}

QStringList RecentDocumentsMenu::paths() const
{
    return yrl::recentDocumentList(QSettings().value(kSettingsKey).toStringList());
}

void RecentDocumentsMenu::add(const QString &path)
{
    QSettings store;
    store.setValue(kSettingsKey, yrl::withRecentDocument(paths(), path));
    store.sync();
    rebuild();
}

void RecentDocumentsMenu::remove(const QString &path)
{
    QStringList kept = paths();
    kept.removeAll(path);
    QSettings store;
    store.setValue(kSettingsKey, kept);
    store.sync();
    rebuild();
}

void RecentDocumentsMenu::clear()
{
    QSettings store;
    store.remove(kSettingsKey);
    store.sync();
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
        connect(item, &QAction::triggered, this, [this, path] { emit documentChosen(path); }, Qt::QueuedConnection);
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
