#pragma once
// List boxes and drop-down combo boxes: lists of texts with one selected entry (-1 none).
#include <string>
#include <vector>

#include "platform/control.h"

class TListBox : public TControl {
public:
    using TControl::TControl;

    const std::vector<std::string>& items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    const std::string& item(int i) const { return m_items.at(static_cast<std::size_t>(i)); }

    // Sorted: every insertion goes to its place in plat::localeCompareText order (after entries equal
    // without regard to case); switching it on sorts the present entries, keeping equal ones in their
    // order.
    bool sorted() const { return m_sorted; }
    void setSorted(bool sorted);

    // Returns the index the text went to.
    int add(const std::string& text);
    // Unsorted: at index (0..count); sorted: at its sorted place, index ignored.
    int insert(int index, const std::string& text);
    void remove(int index);
    void clear();
    // Replaces the text; a sorted list moves it to its place. Returns its new index.
    int setItem(int index, const std::string& text);
    // Replaces every entry in one pass, with one Reset; sorted, in the order that adding them one by
    // one would give. Drops the selection.
    void setItems(std::vector<std::string> items);
    // First entry equal to text as a whole, without regard to case (plat::sameAnsiText); -1 when none.
    int indexOf(const std::string& text) const;

    // Follows its entry through insertions and removals; removing it leaves -1.
    int itemIndex() const { return m_itemIndex; }
    void setItemIndex(int index);

    // The user selected an entry (the view); no event of its own.
    void userSelect(int index) { setItemIndex(index); }

private:
    // The order of a sorted list box.
    static bool sortsBefore(const std::string& a, const std::string& b);
    int sortedPlace(const std::string& text) const;
    void insertAt(int index, const std::string& text);
    // Any change but a fill: the entries are no longer the last fill's.
    void forgetFill();
    // The fill holds the last fill's entries in their order, then a few more.
    bool extendsLastFill(const std::vector<std::string>& items) const;

    // A fill that adds more entries than this after the last fill's is sorted whole.
    static constexpr std::size_t MaxPlacedEntries = 16;

    std::vector<std::string> m_items;
    // Sorted: the entries of the last fill in the order given, while the box holds just them.
    std::vector<std::string> m_fillOrder;
    bool m_fillKnown = false;
    bool m_sorted = false;
    int m_itemIndex = -1;
};

enum class TComboBoxStyle { DropDown, DropDownList };

class TComboBox : public TControl {
public:
    using TControl::TControl;

    const std::vector<std::string>& items() const { return m_items; }
    int count() const { return static_cast<int>(m_items.size()); }
    // New items drop the selection (-1).
    void setItems(const std::vector<std::string>& items);
    void add(const std::string& text);

    int itemIndex() const { return m_itemIndex; }
    // Out of range gives -1. Code changes raise no OnChange.
    void setItemIndex(int index);
    // The selected item's text; empty when nothing is selected.
    std::string text() const;

    TComboBoxStyle style() const { return m_style; }
    void setStyle(TComboBoxStyle style);
    int dropDownCount() const { return m_dropDownCount; }
    void setDropDownCount(int n);

    TNotifyEvent OnChange;

    // The user picked an entry (the view): OnChange runs guarded when the index changed.
    void userSelect(int index);

private:
    std::vector<std::string> m_items;
    int m_itemIndex = -1;
    TComboBoxStyle m_style = TComboBoxStyle::DropDown;
    int m_dropDownCount = 8;
};
