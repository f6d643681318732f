#pragma once
// The report-style list view: a QTreeView over a ListViewModel. The user's buttons reach the
// component as the list control delivers them: the left button selects the row under the pointer,
// then the mouse-down, then the click on release; the right and middle buttons also select the row
// under the pointer (none over empty space) before their mouse-down. Header clicks go to the
// component; no menu opens by itself.
#include <QTreeView>
#include <cstdint>
#include <map>

#include "platform/listview.h"
#include "qtview/binding.h"
#include "qtview/listviewmodel.h"

namespace qtview {

class ListViewWidget;

class ListViewBinding : public ControlBinding {
public:
    ListViewBinding(FormView& form, TListView& view, QWidget* parent);

    ListViewModel* model() const { return m_model; }
    QTreeView* tree() const;

protected:
    void syncProperties() override;
    void syncContents() override;
    void contentsChanged(const Change& change) override;

private:
    TListView& view() const { return static_cast<TListView&>(*control()); }
    void showSelection();
    void applyColumns();
    void pressed(QMouseEvent& event, bool doubleClick);
    void released();
    void startDrag();
    // Cell changes wait for the next frame; then only the rows on screen are told to the view (the
    // others are read afresh when scrolled to). Rows in or out move the waiting changes with their
    // rows: nothing is told then (asking the view what is on screen would lay its rows out at once).
    void cellChanged(int row, int column);
    void flushCells();
    void shiftChangedCells(const Change& change);

    ListViewWidget* m_tree;
    ListViewModel* m_model;
    // Changed cells by row: bit c for column c.
    std::map<int, std::uint64_t> m_changedCells;
};

}  // namespace qtview
