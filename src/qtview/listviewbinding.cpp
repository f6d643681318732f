#include "qtview/listviewbinding.h"

#include <QApplication>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "qtview/dragsource.h"
#include "qtview/formview.h"
#include "qtview/frameclock.h"
#include "qtview/qttext.h"

namespace qtview {

class ListViewWidget : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void(QMouseEvent&, bool)> pressed;
    std::function<void()> released;
    std::function<void()> dragStarted;
    std::function<void(int row)> keyMoved;
    bool dragAutomatic = false;

protected:
    // Keys move the selection; Qt's own moves of the current row (focus, model changes) do not.
    void keyPressEvent(QKeyEvent* event) override {
        const int before = currentIndex().row();
        QTreeView::keyPressEvent(event);
        const int after = currentIndex().row();
        if (after != before && after >= 0 && keyMoved) keyMoved(after);
    }
    // The component owns the selection: the mouse never selects here by itself.
    void mousePressEvent(QMouseEvent* event) override {
        m_pressAt = event->position().toPoint();
        m_leftDown = event->button() == Qt::LeftButton;
        m_dragged = false;
        if (pressed) pressed(*event, false);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        m_leftDown = event->button() == Qt::LeftButton;
        m_dragged = false;
        if (pressed) pressed(*event, true);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_leftDown || m_dragged || !dragAutomatic) return;
        if ((event->position().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragged = true;
        if (dragStarted) dragStarted();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = event->button() == Qt::LeftButton && m_leftDown && !m_dragged;
        m_leftDown = false;
        if (click && released) released();
    }

private:
    QPoint m_pressAt;
    bool m_leftDown = false;
    bool m_dragged = false;
};

ListViewBinding::ListViewBinding(FormView& form, TListView& view, QWidget* parent)
    : ControlBinding(form, view, new ListViewWidget(parent)),
      m_tree(static_cast<ListViewWidget*>(widget())),
      m_model(new ListViewModel(view, m_tree)) {
    m_tree->setModel(m_model);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::NoContextMenu);
    m_tree->setSortingEnabled(false);
    m_tree->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = m_tree->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(4);

    QObject::connect(header, &QHeaderView::sectionClicked, m_tree, [this](int column) {
        input([this, column] {
            if (control()) this->view().userColumnClick(column);
        });
    });
    // Keyboard moves: the selection follows, without a click.
    m_tree->keyMoved = [this](int row) {
        TListItem* item = m_model->itemAt(row);
        input([this, item] {
            if (control() && item) this->view().userSelect(item);
        });
        showSelection();
    };
    m_tree->pressed = [this](QMouseEvent& event, bool doubleClick) { pressed(event, doubleClick); };
    m_tree->released = [this] { released(); };
    m_tree->dragStarted = [this] { startDrag(); };
    applyColumns();
}

QTreeView* ListViewBinding::tree() const { return m_tree; }

void ListViewBinding::syncProperties() {
    ControlBinding::syncProperties();
    const TListView& v = view();
    m_tree->dragAutomatic = v.dragAutomatic();
    // The selection stays as bright without the focus.
    QPalette palette = m_tree->palette();
    const QPalette base = QApplication::palette(m_tree);
    if (v.hideSelection()) {
        palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                         base.brush(QPalette::Inactive, QPalette::Highlight));
        palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                         base.brush(QPalette::Inactive, QPalette::HighlightedText));
    } else {
        palette.setBrush(QPalette::Inactive, QPalette::Highlight,
                         base.brush(QPalette::Active, QPalette::Highlight));
        palette.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                         base.brush(QPalette::Active, QPalette::HighlightedText));
    }
    m_tree->setPalette(palette);
}

void ListViewBinding::applyColumns() {
    if (!control()) return;
    const auto& columns = view().columns();
    for (std::size_t i = 0; i < columns.size(); ++i)
        m_tree->header()->resizeSection(static_cast<int>(i), std::max(0, columns[i].width));
}

void ListViewBinding::cellChanged(int row, int column) {
    const int columns = m_model->columnCount();
    if (row < 0 || row >= m_model->rowCount() || columns == 0) return;
    std::uint64_t& cells = m_changedCells[row];
    if (column < 0 || column >= 64)
        cells = ~std::uint64_t{0};
    else
        cells |= std::uint64_t{1} << column;
    form().frameClock().defer(m_model, [tree = QPointer<QTreeView>(m_tree), this] {
        if (tree) flushCells();
    });
}

void ListViewBinding::flushCells() {
    if (m_changedCells.empty()) return;
    std::map<int, std::uint64_t> changed;
    changed.swap(m_changedCells);
    if (!m_tree->isVisible()) return;  // a view that shows again paints everything anyway
    const int top = std::max(0, m_tree->indexAt(QPoint(0, 0)).row());
    const int last = m_tree->indexAt(QPoint(0, m_tree->viewport()->height() - 1)).row();
    const int bottom = last >= 0 ? last : m_model->rowCount() - 1;
    const int columns = m_model->columnCount();
    for (auto it = changed.lower_bound(top); it != changed.end() && it->first <= bottom; ++it) {
        for (int column = 0; column < columns && column < 64; ++column) {
            if (it->second & (std::uint64_t{1} << column)) m_model->cellChanged(it->first, column);
        }
    }
}

void ListViewBinding::shiftChangedCells(const Change& change) {
    if (change.count <= 0 || m_changedCells.empty() || m_changedCells.rbegin()->first < change.index) return;
    const int by = change.kind == Change::Inserted ? change.count : -change.count;
    std::map<int, std::uint64_t> shifted;
    for (const auto& [row, cells] : m_changedCells) {
        if (row < change.index)
            shifted.emplace_hint(shifted.end(), row, cells);
        else if (by > 0 || row >= change.index + change.count)
            shifted.emplace_hint(shifted.end(), row + by, cells);
    }
    m_changedCells.swap(shifted);
}

void ListViewBinding::syncContents() {
    m_changedCells.clear();
    m_model->apply(Change{Change::Reset});
    applyColumns();
    showSelection();
}

void ListViewBinding::contentsChanged(const Change& change) {
    Syncing guard(m_syncing);
    switch (change.kind) {
        case Change::Selection:
            showSelection();
            return;
        case Change::MakeVisible:
            if (change.index >= 0 && change.index < m_model->rowCount())
                m_tree->scrollTo(m_model->index(change.index, 0), QAbstractItemView::EnsureVisible);
            return;
        case Change::Updated:
            if (change.index >= 0 && change.index < m_model->rowCount() &&
                m_model->rowCount() == view().count()) {
                cellChanged(change.index, change.column);
                return;
            }
            m_model->apply(change);
            return;
        case Change::Inserted:
        case Change::Removed:
            // The waiting cells still name the rows as they were: they move with their rows.
            shiftChangedCells(change);
            m_model->apply(change);
            // Qt keeps the selected row through insertions and removals as the component does;
            // only a removed selected row needs the component's word.
            if (change.kind == Change::Removed) showSelection();
            return;
        case Change::Columns:
            m_changedCells.clear();
            m_model->apply(change);
            applyColumns();
            showSelection();
            return;
        default:
            syncContents();
    }
}

void ListViewBinding::showSelection() {
    if (!control()) return;
    Syncing guard(m_syncing);
    QItemSelectionModel* selection = m_tree->selectionModel();
    TListItem* item = view().selected();
    const int row = item ? item->index() : -1;
    if (row < 0 || row >= m_model->rowCount()) {
        selection->clear();
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    if (selection->currentIndex().row() == row && selection->isRowSelected(row)) return;
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListViewBinding::pressed(QMouseEvent& event, bool doubleClick) {
    TMouseButton button;
    if (!mouseButton(event.button(), button)) return;
    const QPoint inViewport = event.position().toPoint();
    TListItem* item = m_model->itemAt(m_tree->indexAt(inViewport).row());
    // The control's own coordinates: the header is part of it.
    const QPoint at = m_tree->viewport()->mapTo(m_tree, inViewport);
    const TShiftState shift = shiftState(event, doubleClick);
    input([&] {
        if (!control()) return;
        view().userSelect(item);
        control()->mouseDown(button, shift, at.x(), at.y());
    });
}

void ListViewBinding::released() {
    input([this] {
        if (control()) view().userClick();
    });
}

void ListViewBinding::startDrag() {
    if (!control() || !view().selected()) return;
    auto* drag = new QDrag(m_tree);
    drag->setMimeData(makeDragData(*control()));
    // The whole row as the drag image.
    const QModelIndex index = m_model->index(view().selected()->index(), 0);
    QRect rowRect = m_tree->visualRect(index);
    rowRect.setLeft(0);
    rowRect.setRight(m_tree->viewport()->width());
    if (rowRect.isValid()) {
        drag->setPixmap(m_tree->viewport()->grab(rowRect));
        drag->setHotSpot(QPoint(0, rowRect.height() / 2));
    }
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

}  // namespace qtview
