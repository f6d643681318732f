#include "qtview/listviewmodel.h"

#include "qtview/qttext.h"

namespace qtview {

ListViewModel::ListViewModel(TListView& view, QObject* parent)
    : QAbstractTableModel(parent),
      m_view(&view),
      m_rows(view.count()),
      m_columns(static_cast<int>(view.columns().size())) {}

void ListViewModel::reset() {
    beginResetModel();
    m_rows = m_view ? m_view->count() : 0;
    m_columns = m_view ? static_cast<int>(m_view->columns().size()) : 0;
    endResetModel();
}

void ListViewModel::apply(const Change& change) {
    if (!m_view) return;
    const int rows = m_view->count();
    switch (change.kind) {
        case Change::Inserted:
            if (change.count <= 0 || change.index < 0 || change.index > m_rows ||
                m_rows + change.count != rows)
                break;
            beginInsertRows(QModelIndex(), change.index, change.index + change.count - 1);
            m_rows += change.count;
            endInsertRows();
            return;
        case Change::Removed:
            if (change.count <= 0 || change.index < 0 || change.index + change.count > m_rows ||
                m_rows - change.count != rows)
                break;
            beginRemoveRows(QModelIndex(), change.index, change.index + change.count - 1);
            m_rows -= change.count;
            endRemoveRows();
            return;
        case Change::Updated: {
            if (change.index < 0 || change.index >= m_rows || m_rows != rows) break;
            cellChanged(change.index, change.column);
            return;
        }
        case Change::Selection:
        case Change::MakeVisible:
        case Change::Scroll:
        case Change::Property:
            return;
        case Change::Reset:
        case Change::Columns:
            break;
    }
    // A reset, or a notice that does not fit what the model shows: read everything again.
    reset();
}

void ListViewModel::cellChanged(int row, int column) {
    if (row < 0 || row >= m_rows || m_columns == 0) return;
    if (column < 0) {
        emit dataChanged(index(row, 0), index(row, m_columns - 1), {Qt::DisplayRole});
    } else if (column < m_columns) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

TListItem* ListViewModel::itemAt(int row) const {
    if (!m_view || row < 0 || row >= m_rows || row >= m_view->count()) return nullptr;
    return m_view->item(row);
}

int ListViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int ListViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant ListViewModel::data(const QModelIndex& index, int role) const {
    TListItem* item = itemAt(index.row());
    if (!item || index.column() >= static_cast<int>(m_view->columns().size())) return {};
    switch (role) {
        case Qt::DisplayRole:
            return toQString(index.column() == 0 ? item->caption() : item->subItem(index.column() - 1));
        case Qt::TextAlignmentRole:
            return QVariant(
                qtAlignment(m_view->columns()[static_cast<std::size_t>(index.column())].alignment).toInt());
        default:
            return {};
    }
}

QVariant ListViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (!m_view || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(m_view->columns().size()))
        return {};
    const TListColumn& column = m_view->columns()[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            return toQString(column.caption);
        case Qt::TextAlignmentRole:
            return QVariant(qtAlignment(column.alignment).toInt());
        default:
            return {};
    }
}

Qt::ItemFlags ListViewModel::flags(const QModelIndex& index) const {
    if (!itemAt(index.row())) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace qtview
