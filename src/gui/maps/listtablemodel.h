#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// The data source of DocController's one-column tables (available maps, maps in rotation, banned
// addresses): it shows a list the controller owns and changes. The table learns of a change only
// through reload(), so the controller decides when the rows move; rows keep their selection by
// number across a reload, as a table reloading its data does.
class ListTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The list must outlive the model.
    ListTableModel(const QStringList *list, const QString &headerTitle, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QString headerTitle() const { return m_headerTitle; }
    void setHeaderTitle(const QString &title);
    // Brings the rows in line with the list: rows beyond its end go (with their selection), new
    // rows come at the end, every row shows its entry anew.
    void reload();

private:
    const QStringList *m_list;
    QString m_headerTitle;
    int m_rows = 0; // the rows the views know of; the list may already be longer or shorter
};
