// The main window in the states a player meets, each written as a screenshot: the controls of every
// state lie inside their parents, their captions fit and no caption runs into a neighbour.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTreeView>
#include <iostream>

#include "mainwindowfixture.h"
#include "qtview/bindings.h"
#include "qtview/listviewmodel.h"
#include "query/serverclass.h"

namespace {

using qttest::saveShot;

// Where a widget paints its caption, in its parent's coordinates (empty for a widget without one), and
// whether the caption has room in the widget.
QRect captionRect(QWidget* w, bool& fits) {
    // A widget that is no check box, push button or unwrapped label leaves with this true and with
    // an empty rectangle, so the caller asks nothing more of its caption.
    fits = true;
    const QFontMetrics metrics(w->font());
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        // The style works out the caption's place from the option, not from the box itself, so the
        // option has to carry the box's state and text before subElementRect() is asked.
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const int advance = metrics.horizontalAdvance(box->text());
        fits = advance <= contents.width() && metrics.height() <= box->height();
        // The contents rectangle is relative to the box, and adding pos() moves it into the
        // parent's coordinates. The result takes the box's whole height, so a neighbour that
        // touches the caption's row counts as a collision even where the letters are lower.
        return QRect(box->pos() + QPoint(contents.left(), 0), QSize(advance, box->height()));
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        const QSize text(metrics.horizontalAdvance(button->text()), metrics.height());
        // Four pixels are kept for the button's edges: a caption 40 pixels wide needs a button of
        // at least 44.
        fits = text.width() + 4 <= button->width() && text.height() <= button->height();
        return QRect(button->geometry().center() - QPoint(text.width() / 2, text.height() / 2), text);
    }
    // A wrapped label is left out because the width of its text on one line says nothing about the
    // room it needs.
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap()) {
        const QRect contents = label->contentsRect();
        const int advance = metrics.horizontalAdvance(label->text());
        fits = advance <= contents.width() && metrics.height() <= label->height();
        QRect r(label->pos() + contents.topLeft(), QSize(advance, metrics.height()));
        // The rectangle starts at the left edge of the contents and is moved for the other
        // alignments without changing its size. For a label at x 10, 60 wide, with a centred
        // caption of 20, the left edge goes to 10 + (60 - 20) / 2 = 30.
        if (label->alignment() & Qt::AlignRight) r.moveRight(label->x() + contents.right());
        if (label->alignment() & Qt::AlignHCenter) r.moveLeft(label->x() + (label->width() - advance) / 2);
        return r;
    }
    return {};
}

// Every visible child of `parent` lies inside it, shows its whole caption, and no caption runs into
// a visible sibling. (The forms let neighbours share an edge pixel; only captions count.)
void expectTidy(QWidget* parent, const char* what) {
    // Direct children are enough for one call, so a caller that wants nested controls checked
    // calls this for the inner parent too. Windows are skipped because their geometry is in screen
    // coordinates and can't be compared with the parent's rectangle.
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible() && !w->isWindow()) shown.push_back(w);
    for (QWidget* w : shown) {
        // Class and position go into the message because the widgets are found by walking the
        // children, and the failing line alone would not tell which one it was.
        const std::string name = std::string(what) + ": " + w->metaObject()->className() + " at " +
                                 std::to_string(w->x()) + "," + std::to_string(w->y());
        EXPECT_TRUE(parent->rect().contains(w->geometry())) << name << " lies outside its parent";
        bool fits = true;
        const QRect caption = captionRect(w, fits);
        EXPECT_TRUE(fits) << name << ": its caption is cut off";
        // QRect::contains() answers false for a null rectangle, so a widget without a caption
        // would fail the next check if it got that far.
        if (caption.isEmpty()) continue;
        EXPECT_TRUE(parent->rect().contains(caption)) << name << ": its caption runs outside the parent";
        for (QWidget* other : shown) {
            // A caption lies within its own widget, so comparing the widget with itself would
            // report a collision.
            if (other == w) continue;
            EXPECT_FALSE(caption.intersects(other->geometry()))
                << name << ": its caption runs into the " << other->metaObject()->className() << " at "
                << other->x() << "," << other->y();
        }
    }
}

// Each test brings the window into one state through its buttons, menus or lists, lets the loop
// run where the state needs it, checks the layout and then saves the picture.
class WindowStates : public MainWindowTest {
protected:
    QPushButton* button(TButton& b) const { return widget<QPushButton>(b); }
    // The caption is painted whole and ends before the button row starts.
    void expectCaptionClearOfButtons() const {
        // Two things can go wrong with a long caption: it is shortened, which shows as a
        // difference between the shown caption and the title, or it is painted on under the
        // buttons, which the look for ink from the first button's left edge finds.
        auto* box = widget<QGroupBox>(form->ServerListGroupBox);
        // The cast is unchecked, so it holds only while the server group is bound by a
        // GroupBoxBinding.
        const auto* binding =
            static_cast<qtview::GroupBoxBinding*>(window->binding(&form->ServerListGroupBox));
        EXPECT_EQ(binding->shownCaption(), box->title());
        EXPECT_FALSE(captionInkFrom(box, widget(form->ToggleUpdateButton)->x()))
            << box->title().toStdString();
    }
    // A failed assertion ends only this helper, not the test that called it. After a timeout the
    // test goes on, and its later checks may fail as a consequence.
    void answer(AnsweringServers& servers) {
        ASSERT_TRUE(qttest::pumpUntil([&] { return servers.allAnswered(form->ServerListView); }, 5000));
    }
};

TEST_F(WindowStates, FilterPanelShowsEveryControlInsideIt) {
    TcMainForm& f = *form;
    button(f.ToggleFiltersButton)->click();
    qttest::pumpFor(20);
    QWidget* panel = widget(f.FilterPanel);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(button(f.ToggleFiltersButton)->text(), "Hide Filters");
    int shown = 0;
    // Counting the visible child widgets and comparing with the form's own list of controls finds
    // a control that has no widget on screen, which expectTidy() can't notice since it looks at
    // visible widgets.
    for (QObject* o : panel->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) ++shown;
    EXPECT_EQ(shown, static_cast<int>(f.FilterPanel.controls().size()));
    expectTidy(panel, "filter panel");
    // The panel is itself a child of the group, so this second call checks the panel's own place
    // among its neighbours.
    expectTidy(widget(f.ServerListGroupBox), "server group");
    // The panel's last row of controls is not clipped at its bottom edge.
    EXPECT_LE(place(f.Filter_NameEdit).bottom(), place(f.FilterPanel).bottom());
    saveShot(window->window(), "state-filters");
}

TEST_F(WindowStates, FilteredViewShowsBothCountsInTheCaption) {
    TcMainForm& f = *form;
    AnsweringServers servers(f);
    answer(servers);
    button(f.ToggleFiltersButton)->click();
    // Only the passworded server passes.
    f.Filter_PasswordedCheckBox.setState(TCheckBoxState::Checked);
    button(f.FilterNowButton)->click();
    qttest::pumpFor(20);
    // The filtered list takes the place of the full one: one is shown, the other hidden, and both
    // keep the same rectangle, so the layout around them does not move.
    EXPECT_TRUE(widget(f.Filtered_ServerListView)->isVisible());
    EXPECT_FALSE(widget(f.ServerListView)->isVisible());
    EXPECT_EQ(place(f.Filtered_ServerListView), place(f.ServerListView));
    waitForFrame();
    // The first number is the one row that passed the filter, confirmed by the model on the next
    // line; the second still counts the unfiltered servers.
    EXPECT_EQ(widget<QGroupBox>(f.ServerListGroupBox)->title(), "Active Servers (1) (4)");
    EXPECT_EQ(listBinding(f.Filtered_ServerListView).model()->rowCount(), 1);
    expectCaptionClearOfButtons();
    expectTidy(widget(f.ServerListGroupBox), "server group, filtered");
    saveShot(window->window(), "state-filtered");
}

TEST_F(WindowStates, ServerPopupOpensOverTheList) {
    TcMainForm& f = *form;
    AnsweringServers servers(f);
    answer(servers);
    QTreeView* tree = listBinding(f.ServerListView).tree();
    // visualRect() gives viewport coordinates, which the click below needs as they are, while the
    // cursor has to be placed in global ones. Index (1, 2) is the second row, third column.
    const QPoint row = tree->visualRect(listBinding(f.ServerListView).model()->index(1, 2)).center();
    QCursor::setPos(tree->viewport()->mapToGlobal(row));
    QSize size;
    bool inside = false;
    // The handler has to be in place before the click that opens the menu. It copies out what the
    // checks need and then closes the popup. If no popup opens, inside stays false and size stays
    // at -1 by -1, so the checks after the click fail.
    qttest::whenPopupOpens([&](QWidget* popup) {
        size = popup->size();
        inside = popup->screen()->availableGeometry().contains(popup->geometry());
        saveShot(popup, "state-popup");
        saveShot(window->window(), "state-popup-window");
        popup->close();
    });
    qttest::click(tree->viewport(), row, Qt::RightButton);
    EXPECT_TRUE(inside);
    // Four entries and two separators in a menu wide enough for its longest entry.
    EXPECT_GT(size.height(), 4 * QFontMetrics(tree->font()).height());
    EXPECT_GT(size.width(), QFontMetrics(tree->font()).horizontalAdvance("AutoJoin on Opening"));
}

TEST_F(WindowStates, MonitoringShowsItsCaptionAndCancelButton) {
    TcMainForm& f = *form;
    AnsweringServers servers(f);
    answer(servers);
    QTreeView* tree = listBinding(f.ServerListView).tree();
    // The click on the first row is what sets SelectedServer, which the next lines dereference and
    // the menu entry works on.
    qttest::click(tree->viewport(),
                  tree->visualRect(listBinding(f.ServerListView).model()->index(0, 2)).center());
    ASSERT_NE(SelectedServer, nullptr);
    SelectedServer->NumPlayers = SelectedServer->MaxPlayers;  // full: the menu entry watches it
    f.AutoJoinonOpening1.click();
    qttest::pumpFor(20);
    // The title is checked at its start and its end, which leaves the text between the prefix and
    // the address open.
    EXPECT_TRUE(window->window()->windowTitle().startsWith("Veskarn Public Beta 1 - Monitoring: "));
    EXPECT_TRUE(window->window()->windowTitle().endsWith(QString::fromStdString(SelectedServer->address())));
    ASSERT_TRUE(widget(f.CancelServerMonitoringButton)->isVisible());
    EXPECT_EQ(place(f.CancelServerMonitoringButton).top(), place(f.ServerListGroupBox).top());
    expectTidy(widget(f.ServerListGroupBox), "server group, monitoring");
    saveShot(window->window(), "state-monitoring");

    // Cancelling has to undo both signs of monitoring, the button and the addition to the window
    // title.
    button(f.CancelServerMonitoringButton)->click();
    EXPECT_FALSE(widget(f.CancelServerMonitoringButton)->isVisible());
    EXPECT_EQ(window->window()->windowTitle(), "Veskarn Public Beta 1");
}

TEST_F(WindowStates, ManualModesShowTheirWorkButtons) {
    TcMainForm& f = *form;
    // One click takes each toggle to manual, and the matching work button then appears in the
    // group, where it must not collide with its neighbours.
    button(f.ToggleUpdateButton)->click();
    button(f.ToggleRefreshButton)->click();
    qttest::pumpFor(20);
    for (TButton* b : {&f.ManualUpdateButton, &f.ManualRefreshButton}) EXPECT_TRUE(widget(*b)->isVisible());
    EXPECT_EQ(button(f.ToggleUpdateButton)->text(), "* Manual *");
    EXPECT_EQ(button(f.ToggleRefreshButton)->text(), "* Manual *");
    expectTidy(widget(f.ServerListGroupBox), "server group, manual");
    saveShot(window->window(), "state-manual");
}

// A thousand rows, a sort by a header click and a thousand cell changes, all through the real view.
TEST_F(WindowStates, AThousandRowsStayCheap) {
    TcMainForm& f = *form;
    for (int i = 0; i < 1000; ++i)
        f.CheckAndAddServer("127.0." + std::to_string(i / 250 + 1) + "." + std::to_string(i % 250 + 1) +
                            ":27733");
    // Nobody answers here: the queries stay unsent, the rows are filled below.
    f.QueryServerTimer.setEnabled(false);
    for (int i = 0; i < f.ServerListView.count(); ++i) {
        auto* server = static_cast<TServerClass*>(f.ServerListView.item(i)->data());
        // 7919 shares no factor with 1000, so the names are a shuffle of 0 to 999 without repeats:
        // 0, 919, 838 and so on. The sort below therefore has real work to do.
        server->Name = "Server " + std::to_string((i * 7919) % 1000);
        server->NumPlayers = std::to_string(i % 25);
        server->MaxPlayers = "24";
        server->Map = "maps/valley";
        server->Rules = "sdGameRulesCampaign";
        server->GameName = "baseETQW-1";
        server->Version = "ETQW 1.5 linux-x86";
        server->Ping = i % 300;
        // The values go 0, 1, 2 in turn, so row 2 has two missed lists and shows the two marks
        // checked below. That check must come before the sort, which moves the rows.
        server->MissedLists = i % 3;
        f.PushServerInfoIntoListView(server);
        f.SetVisualFeedbackInBrowser(server);
    }
    qttest::pumpFor(30);
    qtview::ListViewModel* model = listBinding(f.ServerListView).model();
    ASSERT_EQ(model->rowCount(), 1000);
    waitForFrame();
    EXPECT_EQ(widget<QGroupBox>(f.ServerListGroupBox)->title(), "Active Servers (1000)");
    expectCaptionClearOfButtons();
    // The Status column shows the missed-list marks as currency signs, in a face that has them.
    QTreeView* tree = listBinding(f.ServerListView).tree();
    EXPECT_EQ(model->data(model->index(2, 0)).toString(), QString::fromUtf8("\u00A4\u00A4"));
    EXPECT_TRUE(QFontMetrics(tree->font()).inFont(QChar(0x00A4)));

    QHeaderView* header = tree->header();
    QElapsedTimer clock;
    clock.start();
    // The click lands 5 pixels into the header section of column 2, at half height.
    // sectionPosition() leaves horizontal scrolling out of account, so this fits an unscrolled
    // header.
    qttest::click(header->viewport(), QPoint(header->sectionPosition(2) + 5, header->height() / 2));
    // repaint() paints at once, where update() would only queue it, so the measured time includes
    // the drawing.
    tree->viewport()->repaint();
    const qint64 sortMs = clock.elapsed();
    // Neighbouring rows are compared as text without regard to case, so "Server 10" comes before
    // "Server 2", and equal names are allowed.
    for (int row = 1; row < model->rowCount(); ++row)
        ASSERT_LE(model->data(model->index(row - 1, 2))
                      .toString()
                      .compare(model->data(model->index(row, 2)).toString(), Qt::CaseInsensitive),
                  0)
            << row;

    clock.restart();
    // Subitem 3 is shown in column 4, since column 0 holds the item's own text. Item 0 gets 999 -
    // 0, the value looked up below.
    for (int i = 0; i < 1000; ++i) f.ServerListView.item(i)->setSubItem(3, std::to_string(999 - i % 100));
    tree->viewport()->repaint();
    const qint64 changeMs = clock.elapsed();
    EXPECT_EQ(model->data(model->index(0, 4)).toString(), "999");
    std::cout << "sort of 1000 rows: " << sortMs << " ms, 1000 cell changes: " << changeMs << " ms\n";
    // Both limits are in real time, so a heavily loaded machine can exceed them; the line printed
    // above gives the measured values in a passing run too.
    EXPECT_LT(sortMs, 300);
    EXPECT_LT(changeMs, 300);
    saveShot(window->window(), "state-1000-rows");
}

TEST_F(WindowStates, SettingsDialogShowsEveryCaptionWhole) {
    // The checks sit in a handler that runs only if a dialog opens. Without this flag the test
    // would pass when none did.
    bool looked = false;
    qttest::whenModalOpens([&](QWidget* dialog) {
        looked = true;
        saveShot(dialog, "state-settings");
        // The dialog names a face this system lacks: its captions take the window's narrow face,
        // not a wide stand-in.
        const QString family = QFontInfo(widget(form->ServerListGroupBox)->font()).family();
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->isVisible()) continue;
            EXPECT_EQ(QFontInfo(label->font()).family(), family) << label->text().toStdString();
        }
        // expectTidy() looks one level deep, so it is called for the visible widgets that have
        // children of their own, which reaches controls nested in groups.
        for (QWidget* w : dialog->findChildren<QWidget*>())
            if (w->isVisible() && !w->children().isEmpty()) expectTidy(w, "settings");
        // The click on OK comes last, because the checks above need the dialog still open and its
        // widgets visible.
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    // The entry is found by its position in the menu bar, the third one, so a change in the order
    // of the menu has to be followed here and in the about box test.
    window->menuBar()->actions().at(2)->trigger();
    EXPECT_TRUE(looked);
}

TEST_F(WindowStates, AboutBoxNamesTheProgram) {
    QString text;
    qttest::whenModalOpens([&](QWidget* modal) {
        // The text is copied while the box exists. A modal window of another kind leaves it empty,
        // and the check of its start then fails.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        saveShot(modal, "state-about");
        modal->close();
    });
    window->menuBar()->actions().at(3)->trigger();
    EXPECT_TRUE(text.startsWith("Veskarn Public Beta 1\n")) << text.toStdString();
}

}  // namespace
