#include "platform/listview.h"

#include <algorithm>
#include <utility>

#include "platform/dispatch.h"
#include "platform/text.h"

namespace {

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

// Bottom-up merge sort of row pointers: stable, and safe with any comparison (an inconsistent one gives
// some order, never a fault).
void mergeSort(std::vector<TListItem*>& rows, const std::function<int(TListItem*, TListItem*)>& compare) {
    const std::size_t n = rows.size();
    std::vector<TListItem*> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = compare(rows[i], rows[j]) > 0 ? rows[j++] : rows[i++];
            while (i < mid) buffer[k++] = rows[i++];
            while (j < hi) buffer[k++] = rows[j++];
        }
        rows.swap(buffer);
    }
}

}  // namespace

// --- TListItem ---

void TListItem::setCaption(const std::string& caption) {
    if (m_caption == caption) return;
    m_caption = caption;
    m_owner->rowChanged(*this, 0);
}

const std::string& TListItem::subItem(int i) const {
    if (i < 0 || i >= static_cast<int>(m_subItems.size())) return emptyText();
    return m_subItems[static_cast<std::size_t>(i)];
}

void TListItem::setSubItem(int i, std::string_view text) {
    if (i < 0) return;
    auto at = static_cast<std::size_t>(i);
    if (at < m_subItems.size() && m_subItems[at] == text) return;
    if (at >= m_subItems.size()) m_subItems.resize(at + 1);
    m_subItems[at].assign(text);
    m_owner->rowChanged(*this, i + 1);
}

void TListItem::addSubItem(const std::string& text) {
    m_subItems.push_back(text);
    m_owner->rowChanged(*this, static_cast<int>(m_subItems.size()));
}

void TListItem::setData(void* data) {
    if (m_data == data) return;
    m_owner->unindexData(*this);
    m_data = data;
    m_owner->indexData(*this);
}

bool TListItem::selected() const { return m_owner->selected() == this; }

void TListItem::setSelected(bool selected) {
    if (selected)
        m_owner->setSelected(this);
    else if (this->selected())
        m_owner->setSelected(nullptr);
}

// --- TListView ---

TListView::TListView(TComponent* owner, std::string name) : TControl(owner, std::move(name)) {}

TListView::~TListView() = default;

void TListView::send(Change::Kind kind, int index, int count, int column) {
    if (m_updateDepth > 0) {
        m_dirty = true;
        return;
    }
    notify(kind, index, count, column);
}

void TListView::rowChanged(const TListItem& item, int column) {
    send(Change::Updated, item.m_index, 0, column);
}

void TListView::addColumn(const std::string& caption, int width, TAlignment alignment) {
    m_columns.push_back({caption, width, alignment});
    notify(Change::Columns);
}

void TListView::setColumns(std::vector<TListColumn> columns) {
    m_columns = std::move(columns);
    notify(Change::Columns);
}

TListItem* TListView::add() {
    std::unique_ptr<TListItem> row(new TListItem(this));
    row->m_index = count();
    TListItem* item = row.get();
    m_rows.push_back(std::move(row));
    send(Change::Inserted, item->m_index, 1);
    return item;
}

void TListView::indexData(TListItem& item) {
    if (item.m_data) m_byData[item.m_data].push_back(&item);
}

void TListView::unindexData(TListItem& item) {
    if (!item.m_data) return;
    auto it = m_byData.find(item.m_data);
    if (it == m_byData.end()) return;
    auto& rows = it->second;
    rows.erase(std::remove(rows.begin(), rows.end(), &item), rows.end());
    if (rows.empty()) m_byData.erase(it);
}

void TListView::renumberFrom(int index) {
    for (std::size_t i = static_cast<std::size_t>(index); i < m_rows.size(); ++i)
        m_rows[i]->m_index = static_cast<int>(i);
}

void TListView::deleteItem(TListItem* item) {
    if (!item || item->m_owner != this) return;
    int index = item->m_index;
    if (index < 0 || index >= count() || m_rows[static_cast<std::size_t>(index)].get() != item) return;
    bool wasSelected = m_selected == item;
    if (wasSelected) m_selected = nullptr;
    if (m_pendingVisibleItem == item) m_pendingVisibleItem = nullptr;
    unindexData(*item);
    m_rows.erase(m_rows.begin() + index);
    renumberFrom(index);
    send(Change::Removed, index, 1);
    if (wasSelected) send(Change::Selection, -1);
}

void TListView::clear() {
    if (m_rows.empty()) return;
    m_selected = nullptr;
    m_pendingVisibleItem = nullptr;
    m_byData.clear();
    m_rows.clear();
    send(Change::Reset, -1);
}

TListItem* TListView::findData(const void* data) const {
    if (!data) {
        for (const auto& row : m_rows)
            if (!row->m_data) return row.get();
        return nullptr;
    }
    auto it = m_byData.find(data);
    if (it == m_byData.end()) return nullptr;
    TListItem* first = nullptr;
    for (TListItem* row : it->second)
        if (!first || row->m_index < first->m_index) first = row;
    return first;
}

int TListView::indexOfData(const void* data) const {
    TListItem* row = findData(data);
    return row ? row->m_index : -1;
}

void TListView::setSelected(TListItem* item) {
    if (item && item->m_owner != this) return;
    if (m_selected == item) return;
    m_selected = item;
    send(Change::Selection, item ? item->m_index : -1);
}

void TListView::beginUpdate() { ++m_updateDepth; }

void TListView::endUpdate() {
    if (m_updateDepth == 0) return;
    if (--m_updateDepth > 0) return;
    if (m_dirty) {
        m_dirty = false;
        notify(Change::Reset);
    }
    if (TListItem* item = std::exchange(m_pendingVisibleItem, nullptr))
        notify(Change::MakeVisible, item->m_index);
}

void TListView::sortBy(const std::function<int(TListItem*, TListItem*)>& compare) {
    if (m_rows.size() < 2) return;
    std::vector<TListItem*> order;
    order.reserve(m_rows.size());
    for (const auto& row : m_rows) order.push_back(row.get());
    // Sorting a copy: when the comparison throws, the rows stay as they were.
    mergeSort(order, compare);
    std::vector<std::unique_ptr<TListItem>> rows(m_rows.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rows[i] = std::move(m_rows[static_cast<std::size_t>(order[i]->m_index)]);
    m_rows = std::move(rows);
    renumberFrom(0);
    send(Change::Reset, -1);
}

void TListView::customSort(const std::function<int(TListItem*, TListItem*)>& compare) {
    if (compare)
        sortBy(compare);
    else
        customSort();
}

void TListView::customSort() {
    if (OnCompare) {
        sortBy([this](TListItem* a, TListItem* b) {
            int result = 0;
            OnCompare(this, a, b, 0, result);
            return result;
        });
    } else {
        alphaSort();
    }
}

void TListView::alphaSort() {
    // One collation key per row, so the sort compares bytes instead of collating each caption again
    // at every comparison.
    std::vector<std::string> keys(m_rows.size());
    for (std::size_t i = 0; i < m_rows.size(); ++i) keys[i] = plat::localeSortKey(m_rows[i]->caption());
    sortBy([&keys](TListItem* a, TListItem* b) {
        return keys[static_cast<std::size_t>(a->m_index)].compare(keys[static_cast<std::size_t>(b->m_index)]);
    });
}

void TListView::makeVisible(TListItem* item) {
    if (!item || item->m_owner != this) return;
    if (m_updateDepth > 0)
        m_pendingVisibleItem = item;
    else
        notify(Change::MakeVisible, item->m_index);
}

void TListView::userColumnClick(int column) {
    if (OnColumnClick) plat::runHandler([&] { OnColumnClick(this, column); });
}
