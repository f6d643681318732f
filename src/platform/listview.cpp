#include "platform/listview.h"

#include <algorithm>
#include <cstdint>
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
    // Rows are filled one sub-item per column: room for them all at once, not the vector's doubling.
    if (m_subItems.empty() && m_owner->columns().size() > 1)
        m_subItems.reserve(m_owner->columns().size() - 1);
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

namespace {

std::size_t homeOf(const void* data, std::size_t mask) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(data) * 0x9E3779B97F4A7C15ull) >> 32) &
           mask;
}

}  // namespace

std::size_t TListView::dataSlot(const void* data) const {
    const std::size_t mask = m_byData.size() - 1;
    std::size_t i = homeOf(data, mask);
    while (m_byData[i] && m_byData[i]->m_data != data) i = (i + 1) & mask;
    return i;
}

void TListView::resizeDataIndex(std::size_t slots) {
    std::vector<TListItem*> old(slots, nullptr);
    old.swap(m_byData);
    for (TListItem* row : old)
        if (row) m_byData[dataSlot(row->m_data)] = row;
}

void TListView::indexData(TListItem& item) {
    if (!item.m_data) return;
    if ((m_dataRefs + 1) * 4 > m_byData.size() * 3)
        resizeDataIndex(std::max<std::size_t>(16, m_byData.size() * 2));
    TListItem*& head = m_byData[dataSlot(item.m_data)];
    if (!head) ++m_dataRefs;
    item.m_sameData = head;
    head = &item;
}

void TListView::unindexData(TListItem& item) {
    if (!item.m_data || m_byData.empty()) return;
    std::size_t i = dataSlot(item.m_data);
    TListItem** link = &m_byData[i];
    while (*link && *link != &item) link = &(*link)->m_sameData;
    if (!*link) return;
    *link = item.m_sameData;
    item.m_sameData = nullptr;
    if (m_byData[i]) return;
    // Linear probing without tombstones: the slots after the freed one move back where their
    // references can still be found.
    --m_dataRefs;
    const std::size_t mask = m_byData.size() - 1;
    for (std::size_t j = (i + 1) & mask; m_byData[j]; j = (j + 1) & mask) {
        const std::size_t home = homeOf(m_byData[j]->m_data, mask);
        if (((j - home) & mask) < ((j - i) & mask)) continue;
        m_byData[i] = m_byData[j];
        m_byData[j] = nullptr;
        i = j;
    }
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
    std::fill(m_byData.begin(), m_byData.end(), nullptr);
    m_dataRefs = 0;
    m_rows.clear();
    send(Change::Reset, -1);
}

TListItem* TListView::findData(const void* data) const {
    if (!data) {
        for (const auto& row : m_rows)
            if (!row->m_data) return row.get();
        return nullptr;
    }
    if (m_byData.empty()) return nullptr;
    TListItem* first = m_byData[dataSlot(data)];
    for (TListItem* row = first; row; row = row->m_sameData)
        if (row->m_index < first->m_index) first = row;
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
