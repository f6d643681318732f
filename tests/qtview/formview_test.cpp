// The bindings on small forms of their own: a list view's model, a memo, a modal dialog, drags.
#include "qtview/formview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeView>
#include <memory>
#include <vector>

#include "platform/application.h"
#include "platform/buttons.h"
#include "platform/edits.h"
#include "platform/forms.h"
#include "platform/listview.h"
#include "platform/menus.h"
#include "qtfixture.h"
#include "qtview/dragsource.h"
#include "qtview/frameclock.h"
#include "qtview/listviewbinding.h"
#include "qtview/qteventloop.h"
#include "qtview/qtview.h"

using qtview::FormView;

namespace {

// The list fills whatever the memo's band at the bottom leaves free. Both controls are declared
// below the constructor, yet they are built before its body runs, so the body can already set them
// up.
class SmallForm : public TForm {
public:
    SmallForm() : TForm(nullptr, "SmallForm") {
        setBounds(0, 0, 400, 300);
        list.setParent(this);
        list.setAlign(TAlign::Client);
        list.setColumns({{"Status", 45, TAlignment::Left},
                         {"Name", 110, TAlignment::Left},
                         {"Ping", 45, TAlignment::Center}});
        list.setDragAutomatic(true);
        memo.setParent(this);
        memo.setBounds(0, 0, 400, 60);
        memo.setAlign(TAlign::Bottom);
    }
    TListView list{this, "list"};
    TMemo memo{this, "memo"};
};

// Counts what a model announces.
struct ModelSignals {
    // Each handler appends in the order the signals arrive, so a test can compare a whole list and
    // catch extra, missing or swapped notices at once.
    explicit ModelSignals(QAbstractItemModel& model) {
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) {
                             inserted.push_back({first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             removed.push_back({first, last});
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b) {
                             // Stored as top row, left column, bottom row, right column: {1, 2, 1,
                             // 2} is the single cell in row 1, column 2.
                             changed.push_back({a.row(), a.column(), b.row(), b.column()});
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    std::vector<std::pair<int, int>> inserted, removed;
    std::vector<std::array<int, 4>> changed;
    int resets = 0;
};

// Shows one SmallForm through a real Qt view, without the program around it. The loop and the view
// are made current before the form is shown, since showing it goes through both.
class FormViewTest : public ::testing::Test {
protected:
    FormViewTest() {
        EventLoop::setCurrent(&loop);
        Application.setView(&view);
        window = &view.showMainForm(form, {});
    }
    ~FormViewTest() override {
        // The form is closed while the view and the loop are still the current ones; only then are
        // those two taken back. The members die afterwards in reverse order: the form, the view,
        // the loop.
        view.closeForm(form);
        Application.setView(nullptr);
        EventLoop::setCurrent(nullptr);
    }
    // The cast is unchecked: it holds as long as the view binds a TListView with a
    // ListViewBinding. The same goes for the memo's widget below.
    qtview::ListViewBinding& listBinding() {
        return *static_cast<qtview::ListViewBinding*>(window->binding(&form.list));
    }
    QPlainTextEdit& memoWidget() { return *static_cast<QPlainTextEdit*>(window->widgetFor(form.memo)); }

    qtview::QtEventLoop loop;
    qtview::QtView view;
    SmallForm form;
    // An address inside what the view keeps for the form, so it is not deleted here and is of no
    // use after closeForm.
    FormView* window = nullptr;
};

// The caption is the model's column 0 and sub-item n is column n + 1, so the name given here lands
// in column 1, "Name".
TListItem* addRow(TListView& list, const std::string& caption, const std::string& name) {
    TListItem* item = list.add();
    item->setCaption(caption);
    item->setSubItem(0, name);
    return item;
}

}  // namespace

TEST_F(FormViewTest, ModelFollowsRowsCellByCellAndResetsOnlyForWholeChanges) {
    qtview::ListViewModel& model = *listBinding().model();
    // Listening starts before the first row is added, because insertions are announced at once and
    // not at the next frame.
    ModelSignals seen(model);

    TListItem* first = addRow(form.list, "", "alpha");
    TListItem* second = addRow(form.list, "", "beta");
    EXPECT_EQ(seen.inserted, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
    ASSERT_EQ(model.rowCount(), 2);

    // Cell changes reach the view at the next frame, each changed cell once.
    qtview::FrameClock& clock = window->frameClock();
    // Filling the new rows left cell changes waiting. Let them go out and forget them, so that the
    // next comparison sees only the two changes made below.
    ASSERT_TRUE(qttest::pumpUntil([&] { return !clock.deferring(); }));
    seen.changed.clear();
    second->setCaption("\xA4\xA4***");
    second->setSubItem(1, "35");
    EXPECT_TRUE(seen.changed.empty());
    ASSERT_TRUE(qttest::pumpUntil([&] { return !clock.deferring(); }));
    // The caption is column 0 and sub-item 1 is column 2; column 1 was not touched and gets no
    // notice.
    EXPECT_EQ(seen.changed, (std::vector<std::array<int, 4>>{{1, 0, 1, 0}, {1, 2, 1, 2}}));
    // Code page 1252 arrives as Unicode: 0xA4 is the currency sign.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QString::fromUtf8("\u00A4\u00A4***"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "35");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");

    // A burst of a thousand changes of two cells: two notices.
    seen.changed.clear();
    // Odd numbers go to the first row and even ones to the second, so the first ends with 999 and
    // the second with 998. The second row is written first, but the notices are expected in row
    // order.
    for (int i = 0; i < 1000; ++i) (i % 2 ? first : second)->setSubItem(1, std::to_string(i));
    ASSERT_TRUE(qttest::pumpUntil([&] { return !clock.deferring(); }));
    EXPECT_EQ(seen.changed, (std::vector<std::array<int, 4>>{{0, 2, 0, 2}, {1, 2, 1, 2}}));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "999");
    EXPECT_EQ(seen.resets, 0);

    // A removal is announced within the call, with no frame in between, and "beta" moves up from
    // row 1 to row 0.
    form.list.deleteItem(first);
    EXPECT_EQ(seen.removed, (std::vector<std::pair<int, int>>{{0, 0}}));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "beta");
    EXPECT_EQ(seen.resets, 0);

    // A refill inside an update bracket is announced once, as a whole.
    form.list.beginUpdate();
    for (int i = 0; i < 50; ++i) addRow(form.list, "", "row");
    form.list.endUpdate();
    // The fifty new rows and the remaining "beta" make 51. The reset comes with endUpdate itself,
    // as nothing is pumped before this check.
    EXPECT_EQ(seen.resets, 1);
    EXPECT_EQ(model.rowCount(), 51);
}

TEST_F(FormViewTest, WaitingCellChangesMoveWithTheirRowsAndWaitForTheFrame) {
    qtview::ListViewModel& model = *listBinding().model();
    qtview::FrameClock& clock = window->frameClock();
    TListItem* alpha = addRow(form.list, "", "alpha");
    TListItem* beta = addRow(form.list, "", "beta");
    TListItem* gamma = addRow(form.list, "", "gamma");
    ASSERT_TRUE(qttest::pumpUntil([&] { return !clock.deferring(); }));
    // Created after the frame has passed, so the notices for filling the three rows are not in its
    // lists.
    ModelSignals seen(model);

    // The cells are changed from the bottom row up, so notices in the order of the changes would
    // differ from the row order expected below.
    gamma->setSubItem(1, "30");
    beta->setSubItem(1, "20");
    alpha->setSubItem(1, "10");
    // Rows coming and going tell nothing of the waiting cells; the frame tells each where it is now.
    addRow(form.list, "", "delta");
    // With "delta" the rows are alpha 0, beta 1, gamma 2, delta 3. Deleting alpha makes them beta
    // 0, gamma 1, delta 2, and alpha's waiting change has no row left to be told about.
    form.list.deleteItem(alpha);
    EXPECT_TRUE(seen.changed.empty());
    ASSERT_TRUE(qttest::pumpUntil([&] { return !clock.deferring(); }));
    // Beta's and gamma's changes are told at their new rows 0 and 1, in column 2. The third notice
    // is delta's name in column 1; its empty caption changed nothing and brings no notice.
    EXPECT_EQ(seen.changed, (std::vector<std::array<int, 4>>{{0, 2, 0, 2}, {1, 2, 1, 2}, {2, 1, 2, 1}}));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "20");
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "30");
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), "delta");
    EXPECT_EQ(seen.resets, 0);
}

TEST_F(FormViewTest, MouseButtonsSelectAsTheListControlDoes) {
    for (const char* name : {"a", "b", "c"}) addRow(form.list, "", name);
    std::vector<std::string> events;
    form.list.OnMouseDown = [&](TComponent*, TMouseButton button, TShiftState, int, int) {
        // Indexed by the value of the button, so the words must stay in the order of
        // TMouseButton's values.
        const char* names[] = {"left", "right", "middle"};
        // The selection is read inside the handler, which shows that the list has already selected
        // the row, or dropped the selection, when OnMouseDown runs.
        TListItem* s = form.list.selected();
        events.push_back(std::string(names[static_cast<int>(button)]) + " down on " +
                         (s ? s->subItem(0) : std::string("nothing")));
    };
    form.list.OnClick = [&](TComponent*) { events.push_back("click"); };
    QTreeView* tree = listBinding().tree();
    // The rows need a laid out tree before visualRect can tell where they are.
    qttest::pumpFor(10);
    const QPoint rowB = tree->visualRect(listBinding().model()->index(1, 1)).center();
    // Two pixels above the lower edge of the viewport, far below the three rows: a click there
    // hits no row.
    const QPoint below(rowB.x(), tree->viewport()->height() - 2);

    qttest::click(tree->viewport(), rowB, Qt::LeftButton);
    qttest::click(tree->viewport(), below, Qt::RightButton);
    qttest::click(tree->viewport(), rowB, Qt::MiddleButton);
    qttest::click(tree->viewport(), below, Qt::LeftButton);
    // Each button moves the selection: to the row under it, or to nothing on the empty area.
    // OnClick follows the left button alone, and it does so on the empty area too.
    EXPECT_EQ(events, (std::vector<std::string>{"left down on b", "click", "right down on nothing",
                                                "middle down on b", "left down on nothing", "click"}));

    // The widget shows the component's selection, also one set by code.
    form.list.setSelected(form.list.item(2));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(tree->currentIndex().row(), 2);
    // Deleting the selected row leaves no selection at all; it does not pass to the row above,
    // neither in the widget nor in the component.
    form.list.deleteItem(form.list.item(2));
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(form.list.selected(), nullptr);
}

TEST_F(FormViewTest, HeaderClickGoesToTheComponent) {
    std::vector<int> clicked;
    form.list.OnColumnClick = [&](TComponent*, int column) { clicked.push_back(column); };
    QHeaderView* header = listBinding().tree()->header();
    qttest::pumpFor(10);
    // Five pixels into the third column, clear of the border where a press would start resizing a
    // section.
    qttest::click(header->viewport(), QPoint(header->sectionPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(clicked, std::vector<int>{2});
    // The width is the one SmallForm gave the "Name" column, so column widths reach the header
    // unchanged.
    EXPECT_EQ(header->sectionSize(1), 110);
}

TEST_F(FormViewTest, MemoAppendsAtTheEndAndMapsTheCaretOverLineEnds) {
    QPlainTextEdit& widget = memoWidget();
    form.memo.setText("ab\r\ncde");
    std::vector<std::array<int, 3>> edits;
    // Connected after setText, so the list holds just the edits that append makes.
    QObject::connect(widget.document(), &QTextDocument::contentsChange, [&](int at, int removed, int added) {
        edits.push_back({at, removed, added});
    });
    form.memo.append("fg");
    // Only the new line goes in, after what was there.
    ASSERT_FALSE(edits.empty());
    // The widget's text "ab\ncde" has 2 + 1 + 3 = 6 characters, so an edit at 6 or later that
    // removes nothing leaves the old text alone. Setting the whole text again would show up as an
    // edit at 0.
    for (const auto& e : edits) {
        EXPECT_GE(e[0], 6);
        EXPECT_EQ(e[1], 0);
    }
    EXPECT_EQ(widget.toPlainText(), "ab\ncde\nfg");

    // Offsets count CR LF as two bytes; the widget has one break character.
    const std::vector<std::pair<int, int>> caret = {{0, 0}, {2, 2}, {3, 2}, {4, 3}, {7, 6}, {9, 7}, {11, 9}};
    // In "ab\r\ncde\r\nfg" the c is at offset 4 and at position 3, the f at offset 9 and position
    // 7, since each line end before it costs one. Offset 3 lies between CR and LF and maps to 2,
    // in front of the break.
    for (auto [offset, position] : caret) {
        // Going back to 0 first makes each case a real move of the caret, independent of the case
        // before it.
        form.memo.setSelStart(0);
        form.memo.setSelStart(offset);
        EXPECT_EQ(widget.textCursor().position(), position) << "offset " << offset;
    }

    // Typing reaches the component with CR LF line ends.
    widget.setPlainText("one\ntwo");
    EXPECT_EQ(form.memo.lines(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(FormViewTest, DragsFromOurOwnControlsOnlyReachTheDropTarget) {
    std::vector<std::string> seen;
    form.memo.OnDragOver = [&](TComponent*, TComponent* source, int, int, TDragState, bool& accept) {
        seen.push_back("over from " + source->name());
        // The target decides by the identity of the source component, which is why the drag data
        // must lead back to the very object and not just to a name.
        accept = source == &form.list;
    };
    form.memo.OnDragDrop = [&](TComponent*, TComponent* source, int, int) {
        seen.push_back("drop from " + source->name());
    };
    // It has no owner and no parent, so it is not on the form shown in this window, and its drag
    // data must not resolve there.
    TListView stranger(nullptr, "stranger");

    // No QDrag takes these objects over here, so the test keeps and deletes them itself.
    std::unique_ptr<QMimeData> ours(qtview::makeDragData(form.list));
    std::unique_ptr<QMimeData> notHere(qtview::makeDragData(stranger));
    QMimeData text;
    text.setText("from another program");
    EXPECT_EQ(qtview::dragSourceOf(ours.get(), *window), &form.list);
    EXPECT_EQ(qtview::dragSourceOf(notHere.get(), *window), nullptr);
    EXPECT_EQ(qtview::dragSourceOf(&text, *window), nullptr);

    // A text edit is a scroll area, and Qt delivers its drag and drop events to the viewport.
    QWidget* target = memoWidget().viewport();
    for (QMimeData* data : {static_cast<QMimeData*>(&text), notHere.get(), ours.get()}) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // As in a real drag, a target that refused the enter event gets no drop. The two foreign
        // ones must stop here without OnDragOver being called at all, so "seen" stays free of
        // them.
        if (!enter.isAccepted()) continue;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"over from list", "drop from list"}));
}

TEST_F(FormViewTest, PopupMenuClicksTheChosenEntry) {
    TPopupMenu menu(nullptr, "menu");
    TMenuItem join(nullptr, "join", "Join"), off(nullptr, "off", "Off"), hidden(nullptr, "hidden", "Hidden"),
        cancel(nullptr, "cancel", "Cancel");
    off.setEnabled(false);
    hidden.setVisible(false);
    std::vector<std::string> clicked;
    for (TMenuItem* item : {&join, &off, &hidden, &cancel}) {
        menu.add(item);
        // The item is captured by value because the loop variable is gone when the click comes;
        // "clicked" is captured by reference to collect the names.
        item->OnClick = [&, item](TComponent*) { clicked.push_back(item->name()); };
    }
    menu.addSeparator();
    QStringList shown;
    // Set up before popupMenu is called: that call comes back with the choice already made, so the
    // keys have to be sent from within it.
    qttest::whenPopupOpens([&](QWidget* popup) {
        for (QAction* a : popup->actions())
            shown << (a->isSeparator() ? "-" : a->text() + (a->isEnabled() ? "" : "(off)"));
        // Down to the first entry, past the disabled one to the last, and choose it.
        for (int key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}) qttest::key(popup, key);
    });
    view.popupMenu(menu, 20, 20);
    // The hidden entry gets no action at all, while the disabled one is shown greyed. The
    // separator was added last and stays at the end.
    EXPECT_EQ(shown, (QStringList{"Join", "Off(off)", "Cancel", "-"}));
    EXPECT_EQ(clicked, std::vector<std::string>{"cancel"});
}

TEST_F(FormViewTest, CursorAndFocusGoThroughTheView) {
    Screen.setCursor(TCursor::HourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen.setCursor(TCursor::Default);
    // Qt stacks override cursors. A null here means that the hourglass was taken off the stack and
    // not merely covered by an arrow.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Qt gives the keyboard focus to a widget of the active window, so without this step
    // focusWidget would not be the memo.
    QApplication::setActiveWindow(window->window());
    form.memo.setFocus();
    EXPECT_EQ(QApplication::focusWidget(), &memoWidget());
    EXPECT_EQ(Screen.activeControl(), &form.memo);
    // Focus the user moves is the screen's active control too.
    listBinding().tree()->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(Screen.activeControl(), &form.list);
}

TEST_F(FormViewTest, PropertyChangesSetOnlyWhatChangedOnTheWidget) {
    QWidget& memo = memoWidget();
    struct Counter : QObject {
        int tips = 0, cursors = 0;
        // Watches without interfering: returning false lets the widget handle each event as usual.
        bool eventFilter(QObject*, QEvent* e) override {
            tips += e->type() == QEvent::ToolTipChange;
            cursors += e->type() == QEvent::CursorChange;
            return false;
        }
    } counter;
    memo.installEventFilter(&counter);

    form.memo.setHint("Status log");
    form.memo.setCursor(TCursor::HandPoint);
    EXPECT_EQ(memo.toolTip(), "Status log");
    EXPECT_EQ(memo.cursor().shape(), Qt::PointingHandCursor);
    // Taken as a base line, since setting one property may send more than one event; the loop
    // below must add none.
    const int tips = counter.tips, cursors = counter.cursors;
    EXPECT_GE(tips, 1);
    EXPECT_GE(cursors, 1);
    // A property changed hundreds of times a second leaves the others alone.
    for (int i = 0; i < 100; ++i) form.memo.setEnabled(i % 2 == 1);
    // The last round has i = 99, which is odd, so the memo ends enabled.
    EXPECT_TRUE(memo.isEnabled());
    EXPECT_EQ(counter.tips, tips);
    EXPECT_EQ(counter.cursors, cursors);

    form.memo.setHint("");
    form.memo.setCursor(TCursor::Default);
    EXPECT_TRUE(memo.toolTip().isEmpty());
    // Without this attribute the widget has no cursor of its own and uses its parent's. An arrow
    // set explicitly would leave it on.
    EXPECT_FALSE(memo.testAttribute(Qt::WA_SetCursor));
    memo.removeEventFilter(&counter);
}

namespace {

// A small modal form with one input and one button. No handler is set: the button's kind alone
// makes it answer mrOk and take the Return key pressed in the edit.
class Dialog : public TForm {
public:
    Dialog() : TForm(nullptr, "Dialog") {
        setBounds(0, 0, 300, 200);
        setBorderStyle(TFormBorderStyle::Dialog);
        setPosition(TPosition::ScreenCenter);
        name.setParent(this);
        name.setBounds(10, 10, 200, 21);
        ok.setParent(this);
        ok.setBounds(100, 150, 75, 25);
        ok.setKind(TBitBtnKind::Ok);
    }
    TEdit name{this, "name"};
    TBitBtn ok{this, "ok"};
};

}  // namespace

TEST_F(FormViewTest, ModalFormEndsWithTheResultItsInputSets) {
    struct Case {
        const char* how;
        std::function<void(QWidget* dialog, Dialog& form)> act;
        int result;
    };
    const std::vector<Case> cases = {
        {"OK button", [](QWidget* d, Dialog&) { d->findChild<QPushButton*>()->click(); }, mrOk},
        {"Return presses the default button",
         [](QWidget* d, Dialog&) { qttest::key(d->findChild<QLineEdit*>(), Qt::Key_Return); }, mrOk},
        {"close box", [](QWidget* d, Dialog&) { d->close(); }, mrCancel},
        {"code sets the result", [](QWidget*, Dialog& f) { f.setModalResult(7); }, 7},
    };
    // Each case gets a new dialog, so neither the text nor the modal result of one case can help
    // the next to pass.
    for (const Case& c : cases) {
        Dialog dialog;
        bool typed = false;
        // Must be registered before showModal, which does not return until the dialog has ended;
        // the callback acts from inside its loop.
        qttest::whenModalOpens([&](QWidget* open) {
            auto* edit = open->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            for (QChar ch : QString("Bob")) qttest::key(edit, 0, ch);
            // Noted before the dialog is ended, and checked after showModal has returned. It shows
            // that typing reaches the component while the modal loop runs.
            typed = dialog.name.text() == "Bob";
            c.act(open, dialog);
        });
        EXPECT_EQ(dialog.showModal(), c.result) << c.how;
        EXPECT_TRUE(typed) << c.how;
        // The view has dropped its window for the dialog by the time showModal returns, before the
        // dialog itself is destroyed.
        EXPECT_EQ(view.formView(dialog), nullptr) << c.how;
    }
}
