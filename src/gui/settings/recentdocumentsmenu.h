#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

// The "Open Recent" menu: the documents opened or saved last, kept in the preferences store so they
// survive a restart.
class RecentDocumentsMenu : public QObject
{
    Q_OBJECT
public:
    explicit RecentDocumentsMenu(QMenu *menu, QObject *parent = nullptr);

    QStringList paths() const;
    void add(const QString &path);
    void remove(const QString &path);
    void clear();
    // While blocked (a server runs) the menu stays disabled, whatever it holds.
    void setBlocked(bool blocked);

signals:
    void documentChosen(const QString &path);

private:
    void rebuild();

    QMenu *m_menu;
    bool m_blocked = false;
};
