#include "platform/listbox.h"

#include <algorithm>
#include <numeric>

#include "platform/dispatch.h"
#include "platform/text.h"

bool TListBox::sortsBefore(const std::string& a, const std::string& b) {
    return plat::localeCompareText(a, b) < 0;
}

int TListBox::sortedPlace(const std::string& text) const {
    // After every entry that does not sort above the new one, so equal entries keep their arrival order.
    auto it = std::upper_bound(m_items.begin(), m_items.end(), text, sortsBefore);
    return static_cast<int>(it - m_items.begin());
}

void TListBox::insertAt(int index, const std::string& text) {
    forgetFill();
    m_items.insert(m_items.begin() + index, text);
    if (m_itemIndex >= index) ++m_itemIndex;
    notify(Change::Inserted, index, 1);
}

void TListBox::setSorted(bool sorted) {
    if (m_sorted == sorted) return;
    m_sorted = sorted;
    forgetFill();
    if (!sorted || m_items.size() < 2) return;
    std::vector<std::size_t> order(m_items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return sortsBefore(m_items[a], m_items[b]); });
    std::vector<std::string> items;
    items.reserve(order.size());
    int selected = -1;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (static_cast<int>(order[i]) == m_itemIndex) selected = static_cast<int>(i);
        items.push_back(std::move(m_items[order[i]]));
    }
    m_items = std::move(items);
    m_itemIndex = selected;
    notify(Change::Reset);
}

int TListBox::add(const std::string& text) { return insert(count(), text); }

int TListBox::insert(int index, const std::string& text) {
    if (m_sorted)
        index = sortedPlace(text);
    else
        index = std::clamp(index, 0, count());
    insertAt(index, text);
    return index;
}

void TListBox::remove(int index) {
    if (index < 0 || index >= count()) return;
    forgetFill();
    m_items.erase(m_items.begin() + index);
    if (m_itemIndex == index)
        m_itemIndex = -1;
    else if (m_itemIndex > index)
        --m_itemIndex;
    notify(Change::Removed, index, 1);
}

void TListBox::clear() {
    forgetFill();
    if (m_items.empty()) return;
    m_items.clear();
    m_itemIndex = -1;
    notify(Change::Reset);
}

int TListBox::setItem(int index, const std::string& text) {
    if (index < 0 || index >= count()) return -1;
    if (!m_sorted) {
        if (m_items[static_cast<std::size_t>(index)] != text) {
            forgetFill();
            m_items[static_cast<std::size_t>(index)] = text;
            notify(Change::Updated, index);
        }
        return index;
    }
    bool wasSelected = m_itemIndex == index;
    remove(index);
    int at = insert(0, text);
    if (wasSelected) setItemIndex(at);
    return at;
}

void TListBox::forgetFill() {
    m_fillOrder.clear();
    m_fillKnown = false;
}

bool TListBox::extendsLastFill(const std::vector<std::string>& items) const {
    return m_fillKnown && items.size() >= m_fillOrder.size() &&
           items.size() - m_fillOrder.size() <= MaxPlacedEntries &&
           std::equal(m_fillOrder.begin(), m_fillOrder.end(), items.begin());
}

void TListBox::setItems(std::vector<std::string> items) {
    if (!m_sorted) {
        m_items = std::move(items);
    } else {
        // The same order as adding the entries one by one: a stable sort, or, when the fill only
        // adds a few entries after the last fill's (a user joining a channel on display), those
        // entries put in their places among the ones there, after their equals.
        if (extendsLastFill(items)) {
            for (std::size_t i = m_fillOrder.size(); i < items.size(); ++i)
                m_items.insert(m_items.begin() + sortedPlace(items[i]), items[i]);
        } else {
            m_items = items;
            std::stable_sort(m_items.begin(), m_items.end(), sortsBefore);
        }
        m_fillOrder = std::move(items);
        m_fillKnown = true;
    }
    m_itemIndex = -1;
    notify(Change::Reset);
}

int TListBox::indexOf(const std::string& text) const {
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (plat::sameAnsiText(m_items[i], text)) return static_cast<int>(i);
    return -1;
}

void TListBox::setItemIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (m_itemIndex == index) return;
    m_itemIndex = index;
    notify(Change::Selection, index);
}

void TComboBox::setItems(const std::vector<std::string>& items) {
    m_items = items;
    m_itemIndex = -1;
    notify(Change::Reset);
}

void TComboBox::add(const std::string& text) {
    m_items.push_back(text);
    notify(Change::Inserted, count() - 1, 1);
}

void TComboBox::setItemIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (m_itemIndex == index) return;
    m_itemIndex = index;
    notify(Change::Selection, index);
}

std::string TComboBox::text() const {
    return m_itemIndex >= 0 ? m_items[static_cast<std::size_t>(m_itemIndex)] : std::string();
}

void TComboBox::setStyle(TComboBoxStyle style) {
    if (m_style == style) return;
    m_style = style;
    notify(Change::Property);
}

void TComboBox::setDropDownCount(int n) {
    if (m_dropDownCount == n) return;
    m_dropDownCount = n;
    notify(Change::Property);
}

void TComboBox::userSelect(int index) {
    int before = m_itemIndex;
    setItemIndex(index);
    if (m_itemIndex != before && OnChange) plat::runHandler([this] { OnChange(this); });
}
