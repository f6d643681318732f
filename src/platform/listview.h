#pragma once
// The report-style list view: columns, rows with a caption, sub-items and a data reference, one
// selected row, update brackets and sorting by a row comparison. Row lookups by index and by data
// reference are O(1), so the view stays cheap with ten thousand rows; every change tells the observer
// exactly which row or cell it touched.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control.h"

class TListView;

struct TListColumn {
    std::string caption;
    int width = 50;
    TAlignment alignment = TAlignment::Left;
};

class TListItem {
public:
    TListView* listView() const { return m_owner; }
    // Position in display order.
    int index() const { return m_index; }

    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& caption);

    const std::vector<std::string>& subItems() const { return m_subItems; }
    // Sub-item i; empty text when the row has fewer.
    const std::string& subItem(int i) const;
    // Writes sub-item i, adding empty ones in between when the row has fewer.
    void setSubItem(int i, std::string_view text);
    void addSubItem(const std::string& text);

    // The data reference: never owned, never shown.
    void* data() const { return m_data; }
    void setData(void* data);

    bool selected() const;
    void setSelected(bool selected);

private:
    friend class TListView;
    explicit TListItem(TListView* owner) : m_owner(owner) {}

    TListView* m_owner;
    int m_index = 0;
    std::string m_caption;
    std::vector<std::string> m_subItems;
    void* m_data = nullptr;
    TListItem* m_sameData = nullptr;  // another row with the same data reference, in no order
};

using TLVCompareEvent =
    std::function<void(TComponent* sender, TListItem* item1, TListItem* item2, int data, int& compare)>;
using TLVColumnClickEvent = std::function<void(TComponent* sender, int column)>;

class TListView : public TControl {
public:
    TListView(TComponent* owner, std::string name);
    ~TListView() override;

    // Columns.
    const std::vector<TListColumn>& columns() const { return m_columns; }
    void addColumn(const std::string& caption, int width, TAlignment alignment = TAlignment::Left);
    void setColumns(std::vector<TListColumn> columns);

    // Rows, in display order.
    int count() const { return static_cast<int>(m_rows.size()); }
    TListItem* item(int i) const { return m_rows.at(static_cast<std::size_t>(i)).get(); }
    TListItem* add();
    // Nothing happens for a row of another view or nullptr; a deleted selected row leaves none.
    void deleteItem(TListItem* item);
    void clear();
    // The first row in display order whose data reference is data; nullptr when none.
    TListItem* findData(const void* data) const;
    int indexOfData(const void* data) const;

    // One selected row at most.
    TListItem* selected() const { return m_selected; }
    void setSelected(TListItem* item);
    void clearSelection() { setSelected(nullptr); }
    int selCount() const { return m_selected ? 1 : 0; }

    // Nested; while open no per-row notices go out, and the outermost end sends one Reset when anything
    // changed (then the last MakeVisible asked for inside).
    void beginUpdate();
    void endUpdate();
    bool updating() const { return m_updateDepth > 0; }

    // Stable sorts: rows that compare equal keep their order. A comparison may throw; the rows then keep
    // the order they had.
    void customSort(const std::function<int(TListItem*, TListItem*)>& compare);
    // With OnCompare (data 0), or by caption when there is none.
    void customSort();
    // By caption in plat::localeCompare order.
    void alphaSort();

    void makeVisible(TListItem* item);

    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool v) { m_readOnly = v; }
    bool rowSelect() const { return m_rowSelect; }
    void setRowSelect(bool v) { m_rowSelect = v; }
    bool hideSelection() const { return m_hideSelection; }
    void setHideSelection(bool v) { m_hideSelection = v; }
    // Automatic: the view starts a drag from a row by itself.
    bool dragAutomatic() const { return m_dragAutomatic; }
    void setDragAutomatic(bool v) { m_dragAutomatic = v; }

    TLVCompareEvent OnCompare;
    TLVColumnClickEvent OnColumnClick;

    // User input (the view, tests): the selection as the control sets it before the mouse-down and
    // click events (nullptr: empty space), the click and the header click; handlers run guarded.
    void userSelect(TListItem* item) { setSelected(item); }
    void userClick() { runClick(); }
    void userColumnClick(int column);

private:
    friend class TListItem;
    void rowChanged(const TListItem& item, int column);
    void indexData(TListItem& item);
    void unindexData(TListItem& item);
    // The slot of data's rows, or the empty slot where they would go; the index must not be empty.
    std::size_t dataSlot(const void* data) const;
    void resizeDataIndex(std::size_t slots);
    void renumberFrom(int index);
    void send(Change::Kind kind, int index, int count = 0, int column = -1);
    void sortBy(const std::function<int(TListItem*, TListItem*)>& compare);

    std::vector<TListColumn> m_columns;
    std::vector<std::unique_ptr<TListItem>> m_rows;
    // Rows by data reference (non-null only), open addressing in a power of two of slots: each slot leads
    // to one row of that reference and on through m_sameData to the others; the first in display order
    // is the one with the lowest index. A row costs one pointer here, not a node and a vector.
    std::vector<TListItem*> m_byData;
    std::size_t m_dataRefs = 0;  // slots in use
    TListItem* m_selected = nullptr;
    int m_updateDepth = 0;
    bool m_dirty = false;
    TListItem* m_pendingVisibleItem = nullptr;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_hideSelection = true;
    bool m_dragAutomatic = false;
};
