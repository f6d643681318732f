#pragma once
// A table model that reads a TListView: column 0 is the row caption, column i + 1 sub-item i. Every
// change notice of the list view becomes the matching fine-grained model signal (a cell, rows in,
// rows out), so thousands of cell changes a second cost a repaint of the cells on screen only; only
// a sort, a refill in an update bracket or a column change resets the model.
#include <QAbstractTableModel>

#include "platform/listview.h"

namespace qtview {

class ListViewModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListViewModel(TListView& view, QObject* parent = nullptr);

    void apply(const Change& change);
    // Tells the views that a cell of a row, as the model has announced its rows, has new text.
    void cellChanged(int row, int column);
    // The row's item, nullptr outside the rows.
    TListItem* itemAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void reset();

    TListView* m_view;
    // What the model has announced; the list view has changed already when its notice comes.
    int m_rows = 0;
    int m_columns = 0;
};

}  // namespace qtview
