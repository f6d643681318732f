// The program's main window under the Qt view: built from TcMainForm in its own executable folder,
// with the master service on a loopback port where nothing listens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "browser/cmainfrm.h"
#include "mainwindowfixture.h"
#include "platform/application.h"
#include "qtfixture.h"
#include "qtview/bindings.h"
#include "qtview/listviewbinding.h"
#include "qtview/qteventloop.h"
#include "qtview/qtview.h"
#include "qtview/signalclose.h"
#include "support/fakegameserver.h"
#include "support/mainformfixture.h"

using qtview::FormView;

TEST_F(MainWindowTest, WindowHasTheFormsLayout) {
    TcMainForm& f = *form;
    EXPECT_EQ(window->window()->windowTitle(), "Veskarn Public Beta 1");
    EXPECT_EQ(window->window()->size(), QSize(811, 627));
    // Sizes are taken from the client widget, which leaves out the menu bar; the window's own
    // height would be too large for the bottom edges below.
    const int width = window->client()->width(), height = window->client()->height();

    // Every visible control's widget lies where the control's bounds say, in its parent.
    for (TComponent* c : f.components()) {
        auto* control = dynamic_cast<TControl*>(c);
        // The form also owns components that are not controls, for which the cast gives null.
        // Hidden controls and those without an alignment are passed over as well.
        if (!control || !control->visible() || control->align() == TAlign::None) continue;
        QWidget* w = window->widgetFor(*control);
        ASSERT_NE(w, nullptr) << control->name();
        EXPECT_EQ(w->geometry(), QRect(control->left(), control->top(), control->width(), control->height()))
            << control->name();
    }

    // Top band, splitter, bottom panel.
    EXPECT_EQ(place(f.ChatChannelTabControl), QRect(0, 0, width, 108));
    // The positions add up: the band ends at 108, the splitter takes 3 pixels, and the panel
    // starts at 111 and takes the rest.
    EXPECT_EQ(place(f.Splitter1), QRect(0, 108, width, 3));
    EXPECT_EQ(place(f.BottomPanel), QRect(0, 111, width, height - 111));
    // In the band the friends list is rightmost, the favourites beside it, the log fills the rest.
    const QRect nick = place(f.NickListBox), favourites = place(f.FavoritesListBox),
                log = place(f.DisplayMemo);
    EXPECT_EQ(nick.width(), 130);
    EXPECT_EQ(favourites.width(), 130);
    // QRect::right() is the last column inside the rectangle, so right() + 1 equal to the
    // neighbour's left means that the two touch without a gap or an overlap.
    EXPECT_EQ(favourites.right() + 1, nick.left());
    EXPECT_EQ(log.right() + 1, favourites.left());
    EXPECT_GT(log.top(), place(f.ChatChannelTabControl).top() + 10);  // under the tabs
    // Status bar at the very bottom, the send box above it with Send at its left.
    EXPECT_EQ(place(f.StatusBar1), QRect(0, height - 19, width, 19));
    EXPECT_EQ(place(f.TypeChatPanel), QRect(0, height - 41, width, 22));
    EXPECT_EQ(place(f.SendChatMsgButton).left(), 0);
    EXPECT_EQ(place(f.SendChatMsgButton).width(), 59);
    EXPECT_EQ(place(f.SendEditMemo).left(), 59);
    EXPECT_EQ(place(f.SendEditMemo).right(), width - 1);
    // Server area: details at the right, the splitter, the list filling the rest.
    const QRect info = place(f.ServerInfoPanel), list = place(f.ServerListView);
    EXPECT_EQ(info.width(), 185);
    EXPECT_EQ(place(f.Splitter2).right() + 1, info.left());
    EXPECT_EQ(list.right() + 1, place(f.Splitter2).left());
    EXPECT_EQ(place(f.cvarListView).height(), 153);
    EXPECT_EQ(place(f.Splitter3).top(), place(f.cvarListView).bottom() + 1);
    EXPECT_EQ(place(f.PlayerListView).bottom(), info.bottom());
    EXPECT_FALSE(widget(f.Filtered_ServerListView)->isVisible());
    EXPECT_FALSE(widget(f.FilterPanel)->isVisible());
    // The button row sits on the group box's top edge.
    EXPECT_EQ(place(f.ToggleUpdateButton),
              QRect(place(f.ServerListGroupBox).left() + 144, place(f.ServerListGroupBox).top(), 75, 16));
    EXPECT_EQ(listBinding(f.ServerListView).model()->columnCount(), 10);

    // Showing the filter panel puts it under the button row and the list shrinks by its height.
    f.FilterPanel.setVisible(true);
    EXPECT_TRUE(widget(f.FilterPanel)->isVisible());
    // "list" still holds the place from before the panel was shown: the panel takes over the old
    // top edge and the list starts 58 pixels further down.
    EXPECT_EQ(place(f.FilterPanel).top(), list.top());
    EXPECT_EQ(place(f.FilterPanel).height(), 58);
    EXPECT_EQ(place(f.ServerListView).top(), list.top() + 58);
    // The component's own height has changed too, not just the widget's.
    EXPECT_EQ(f.ServerListView.height(), list.height() - 58);

    // A wider window widens what is aligned.
    window->window()->resize(1011, 627);
    // The window grew from 811 to 1011. The resize has to reach the form and its alignment before
    // the sizes are compared.
    qttest::pumpFor(10);
    EXPECT_EQ(f.width(), 1011);
    // right() is the last column inside, so 4 pixels stay free between the friends list and the
    // window's edge.
    EXPECT_EQ(place(f.NickListBox).right(), window->client()->width() - 5);
    // All 200 new pixels go to the server list; the panels beside it keep their widths.
    EXPECT_EQ(place(f.ServerListView).width(), list.width() + 200);
}

TEST_F(MainWindowTest, WidgetsFollowTheirComponents) {
    TcMainForm& f = *form;
    // The caption and the panels change with every server: they follow at the next frame.
    f.ServerListGroupBox.setCaption("Active Servers (3)");
    EXPECT_TRUE(qttest::pumpUntil(
        [&] { return widget<QGroupBox>(f.ServerListGroupBox)->title() == "Active Servers (3)"; }));

    EXPECT_FALSE(widget(f.ManualUpdateButton)->isVisible());
    EXPECT_TRUE(widget(f.ToggleUpdateButton)->isVisible());
    EXPECT_EQ(widget<QPushButton>(f.ToggleUpdateButton)->text(), "* Automatic *");
    EXPECT_EQ(widget(f.ToggleUpdateButton)->toolTip(),
              "Toggle Automatic ServerList Retrival from the Master Server");
    f.ManualUpdateButton.setVisible(true);
    // Visibility is checked right after the call, with no pumping: unlike the caption above, it
    // does not wait for a frame. The button appears disabled, as the form left it.
    EXPECT_TRUE(widget(f.ManualUpdateButton)->isVisible());
    EXPECT_FALSE(widget(f.ManualUpdateButton)->isEnabled());

    const auto& panels = static_cast<qtview::StatusBarBinding*>(window->binding(&f.StatusBar1))->panels();
    ASSERT_EQ(panels.size(), 6u);
    const std::vector<std::pair<QString, int>> start = {{"0", 80}, {"0", 80},           {"0", 80},
                                                        {"0", 80}, {"Update: OFF", 80}, {"", 50}};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // The last panel is checked for its width alone; its text is not compared.
        if (i < 5) {
            EXPECT_EQ(panels[i]->text(), start[i].first) << i;
        }
        EXPECT_EQ(panels[i]->width(), start[i].second) << i;
    }
    // Two texts within one frame: the panel has to end with the later one.
    f.StatusBar1.setPanelText(2, "41");
    f.StatusBar1.setPanelText(2, "42");
    EXPECT_TRUE(qttest::pumpUntil([&] { return panels[2]->text() == "42"; }));

    auto* log = widget<QPlainTextEdit>(f.DisplayMemo);
    f.AddToIrcLogFormatted(0, "sign \xA4 shown");
    // The log line is there as soon as the call returns, with no frame awaited. The byte 0xA4
    // arrives as the character U+00A4.
    EXPECT_TRUE(log->document()->lastBlock().text().endsWith(QString::fromUtf8("sign \u00A4 shown")));
    EXPECT_EQ(log->document()->blockCount(), f.DisplayMemo.lineCount());
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_TRUE(QFontInfo(log->font()).fixedPitch());
    EXPECT_EQ(log->font().pointSize(), 8);

    QTabBar* tabs =
        static_cast<qtview::TabControlBinding*>(window->binding(&f.ChatChannelTabControl))->tabBar();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "#System");
    f.ChatChannelTabControl.addTab("#chat");
    ASSERT_EQ(tabs->count(), 2);
    // QTabBar sends the same currentChanged signal for this call as for a click, so the component
    // learns of it by the usual way.
    tabs->setCurrentIndex(1);  // as the user picks it
    EXPECT_EQ(f.ChatChannelTabControl.tabIndex(), 1);

    // The menu bar: six entries, in their start states, following the entries.
    const QList<QAction*> actions = window->menuBar()->actions();
    ASSERT_EQ(actions.size(), 6);
    const QStringList captions = {"Connect", "Disconnect",   "Settings",
                                  "About",   "Launch ET:QW", "Mod Corvane"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(actions[i]->text(), captions[i]);
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isVisible());
    // One entry is changed after the menu bar was built, to show that the action follows the
    // component and was not just filled once.
    f.Disconnect1.setVisible(true);
    EXPECT_TRUE(actions[1]->isVisible());
}

TEST_F(MainWindowTest, FilterControlsGoBothWays) {
    TcMainForm& f = *form;
    f.FilterPanel.setVisible(true);

    auto* ping = widget<QComboBox>(f.Filter_PingComboBox);
    ASSERT_EQ(ping->count(), f.Filter_PingComboBox.count());
    EXPECT_EQ(ping->currentIndex(), f.Filter_PingComboBox.itemIndex());
    // setCurrentIndex does not send "activated", which Qt keeps for a choice made by the user, so
    // the test sends it by hand.
    ping->setCurrentIndex(2);
    emit ping->activated(2);  // as the user's pick
    EXPECT_EQ(f.Filter_PingComboBox.itemIndex(), 2);
    f.Filter_PingComboBox.setItemIndex(1);
    EXPECT_EQ(ping->currentIndex(), 1);

    auto* name = widget<QLineEdit>(f.Filter_NameEdit);
    name->setFocus();
    // Qt's key codes for letters are those of the capitals, hence toUpper for the code, while the
    // text carries the small letter that is typed.
    for (QChar ch : QString("ab")) qttest::key(name, ch.toUpper().unicode(), ch);
    EXPECT_EQ(f.Filter_NameEdit.text(), "ab");
    f.Filter_NameEdit.setText("x\xE9");
    EXPECT_EQ(name->text(), QString::fromUtf8("x\u00E9"));
    // As with the combo box, setText is not a user's edit and sends no textEdited; the signal is
    // added by hand. The way back turns U+00E9 into the single byte 0xE9.
    name->setText(QString::fromUtf8("caf\u00E9"));
    emit name->textEdited(name->text());
    EXPECT_EQ(f.Filter_NameEdit.text(), "caf\xE9");
}

TEST_F(MainWindowTest, ThreeStateBoxesCycleAsTheComponentSays) {
    TcMainForm& f = *form;
    f.FilterPanel.setVisible(true);
    auto* box = widget<QCheckBox>(f.Filter_PasswordedCheckBox);
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    // The order differs from Qt's own, where a click on a partially checked box makes it checked.
    // Here grayed is followed by unchecked, then checked, then grayed again.
    for (Qt::CheckState next : {Qt::Unchecked, Qt::Checked, Qt::PartiallyChecked}) {
        box->click();
        EXPECT_EQ(box->checkState(), next);
    }
    EXPECT_EQ(f.Filter_PasswordedCheckBox.state(), TCheckBoxState::Grayed);
    // A two-state box leaves a grayed state set by code and never comes back to it by clicks.
    auto* two = widget<QCheckBox>(f.FilterCheckBox);
    std::vector<TCheckBoxState> states;
    for (int i = 0; i < 3; ++i) {
        two->click();
        states.push_back(f.FilterCheckBox.state());
        EXPECT_EQ(two->checkState() == Qt::Checked, f.FilterCheckBox.checked());
    }
    // Three clicks must give states that alternate, such as on, off, on. The test does not depend
    // on the state the box starts with.
    EXPECT_EQ(states[0], states[2]);
    EXPECT_NE(states[0], states[1]);
    for (TCheckBoxState st : states) EXPECT_NE(st, TCheckBoxState::Grayed);
}

TEST_F(MainWindowTest, SplitterRefusesABandBelowAHundredPixels) {
    TcMainForm& f = *form;
    QWidget* bar = widget(f.Splitter1);
    // Mouse positions are relative to the bar, whose top is at 108. Pressed at y = 1, a move to 1
    // + 99 - 108 = -8 asks for a band of 99 pixels.
    qttest::press(bar, QPoint(10, 1), Qt::LeftButton);
    // The bar's top edge goes where the band would end.
    qttest::dragTo(bar, QPoint(10, 1 + 99 - 108));
    // 99 is below the limit, so the band keeps its 108 pixels and does not shrink to 100.
    EXPECT_EQ(f.ChatChannelTabControl.height(), 108);
    // The drag goes on from the same press: 1 + 150 - 108 = 43 asks for 150 pixels, so a refused
    // position does not end it.
    qttest::dragTo(bar, QPoint(10, 1 + 150 - 108));
    qttest::release(bar, QPoint(10, 1 + 150 - 108), Qt::LeftButton);
    EXPECT_EQ(f.ChatChannelTabControl.height(), 150);
    EXPECT_EQ(place(f.Splitter1).top(), 150);
    // The band of 150 pixels and the splitter's 3 give 153.
    EXPECT_EQ(place(f.BottomPanel).top(), 153);
}

TEST_F(MainWindowTest, ReturnInTheSendBoxClicksSend) {
    TcMainForm& f = *form;
    int sends = 0;
    // The form's own handler is put aside, so that nothing is really sent and the text stays in
    // the box, and put back before the checks.
    TNotifyEvent previous = f.SendChatMsgButton.OnClick;
    f.SendChatMsgButton.OnClick = [&](TComponent*) { ++sends; };
    auto* input = widget<QPlainTextEdit>(f.SendEditMemo);
    input->setFocus();
    for (QChar ch : QString("hi")) qttest::key(input, ch.toUpper().unicode(), ch);
    qttest::key(input, Qt::Key_Return);
    f.SendChatMsgButton.OnClick = previous;
    // Return clicks the button and is not typed: neither the component nor the widget has a line
    // break after "hi".
    EXPECT_EQ(f.SendEditMemo.text(), "hi");
    EXPECT_EQ(input->toPlainText(), "hi");
    EXPECT_EQ(sends, 1);
}

TEST_F(MainWindowTest, AKeyTypedIntoAnOverfullSendBoxIsRefusedAndNothingIsCut) {
    TcMainForm& f = *form;
    auto* input = widget<QPlainTextEdit>(f.SendEditMemo);
    input->setFocus();
    // Drops may fill the box beyond the 250 characters that can be typed.
    const std::string dropped = std::string(260, 'd') + "] ";
    // 260 letters and two more characters make 262, twelve beyond what can be typed. The caret
    // goes to the end, where the next key would insert.
    f.SendEditMemo.setText(dropped);
    f.SendEditMemo.caretToEnd();
    ASSERT_TRUE(qttest::pumpUntil([&] { return input->toPlainText().size() == 262; }));
    qttest::key(input, Qt::Key_X, "x");
    // Both sides must keep all 262 characters, the blank at the end included. Cutting the text to
    // the limit on a key press would lose what was dropped.
    EXPECT_EQ(f.SendEditMemo.text(), dropped);
    EXPECT_EQ(input->toPlainText().toStdString(), dropped);
    EXPECT_EQ(input->textCursor().position(), 262);
    // Deleting is no typing past the limit.
    qttest::key(input, Qt::Key_Backspace);
    // Only the blank at the end is gone. The text is still over the limit with 261 characters, and
    // the deletion is accepted all the same.
    EXPECT_EQ(f.SendEditMemo.text(), dropped.substr(0, 261));
}

TEST_F(MainWindowTest, ServerListTakesClicksAndOpensItsMenuAtThePointer) {
    TcMainForm& f = *form;
    AnsweringServers servers(f);
    ASSERT_TRUE(qttest::pumpUntil([&] { return servers.allAnswered(f.ServerListView); }, 5000));
    QTreeView* tree = listBinding(f.ServerListView).tree();
    qtview::ListViewModel* model = listBinding(f.ServerListView).model();
    EXPECT_EQ(model->rowCount(), 4);
    // Model column 2 shows sub-item 1, as column 0 is the item's caption.
    EXPECT_EQ(model->data(model->index(0, 2)).toString(),
              QString::fromStdString(f.ServerListView.item(0)->subItem(1)));
    // Worked out anew for each click, so it holds for the rows as they are laid out at that
    // moment.
    auto rowCenter = [&](int row) { return tree->visualRect(model->index(row, 2)).center(); };

    qttest::click(tree->viewport(), rowCenter(1));
    // One click on a row goes through the whole chain: the list selects the item, the form sets
    // SelectedServer and fills the details, and their model follows.
    ASSERT_NE(SelectedServer, nullptr);
    EXPECT_EQ(f.ServerListView.selected(), f.ServerListView.item(1));
    EXPECT_GT(f.cvarListView.count(), 0);
    EXPECT_EQ(listBinding(f.cvarListView).model()->rowCount(), f.cvarListView.count());
    EXPECT_EQ(tree->selectionModel()->selectedRows().value(0).row(), 1);

    // The simulated click carries its own position and does not move the pointer. Putting the
    // pointer elsewhere shows that the menu opens where the pointer is.
    QCursor::setPos(window->window()->mapToGlobal(QPoint(300, 300)));
    QStringList entries;
    QPoint openedAt;
    // Registered before the click, because the menu opens during it. Closing the popup is what
    // lets the click return.
    qttest::whenPopupOpens([&](QWidget* popup) {
        for (QAction* a : popup->actions())
            if (!a->isSeparator()) entries << a->text();
        openedAt = popup->pos();
        popup->close();
    });
    qttest::click(tree->viewport(), rowCenter(2), Qt::RightButton);
    EXPECT_EQ(entries,
              (QStringList{"Join Server", "Add To Favorites", "AutoJoin on Opening", "Cancel Menu"}));
    EXPECT_EQ(openedAt, QCursor::pos());
    // The right button has selected the row it was pressed on, so the menu's entries are about
    // that server.
    EXPECT_EQ(f.ServerListView.selected(), f.ServerListView.item(2));

    qttest::click(tree->viewport(), rowCenter(0), Qt::MiddleButton);
    // In this window the middle button clears the choice, even on a row: the selection,
    // SelectedServer and the details go, and the focus moves to the send box.
    EXPECT_EQ(SelectedServer, nullptr);
    EXPECT_EQ(f.ServerListView.selected(), nullptr);
    EXPECT_TRUE(tree->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(listBinding(f.cvarListView).model()->rowCount(), 0);
    EXPECT_EQ(Screen.activeControl(), &f.SendEditMemo);

    // A header click sorts through the component: by name, ascending.
    QHeaderView* header = tree->header();
    qttest::click(header->viewport(), QPoint(header->sectionPosition(2) + 5, header->height() / 2));
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) names << model->data(model->index(row, 2)).toString();
    QStringList sorted = names;
    // The expected order is made from the rows themselves, ignoring case, so the test does not
    // rely on the names the servers give.
    sorted.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, sorted);
}

// The panels count every query and answer: a new text repaints its own panel, not the bar around it.
TEST_F(MainWindowTest, PanelTextRepaintsThatPanelOnly) {
    TcMainForm& f = *form;
    const auto& panels = static_cast<qtview::StatusBarBinding*>(window->binding(&f.StatusBar1))->panels();
    ASSERT_EQ(panels.size(), 6u);
    // Counts paint events for each object it is installed on and lets them through.
    struct Paints : QObject {
        std::map<QObject*, int> count;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count[o];
            return false;
        }
    } paints;
    QWidget* bar = widget(f.StatusBar1);
    bar->installEventFilter(&paints);
    for (QWidget* panel : panels) panel->installEventFilter(&paints);
    // Let the first drawing of the window finish before counting starts, or its paints would be
    // taken for those of the new text.
    waitForFrame();
    qttest::pumpFor(100);
    paints.count.clear();

    // The texts run from 1000 to 1099, all of four digits, and only the last has to be drawn.
    for (int i = 0; i < 100; ++i) f.StatusBar1.setPanelText(2, std::to_string(1000 + i));
    waitForFrame();
    qttest::pumpFor(100);
    EXPECT_EQ(panels[2]->text(), "1099");
    EXPECT_EQ(panels[2]->accessibleName(), "1099");
    EXPECT_GE(paints.count[panels[2]], 1);
    // An object that was not painted has no entry in the map; the subscript then adds one with 0,
    // which is the count wanted.
    EXPECT_EQ(paints.count[bar], 0);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        if (i != 2) {
            EXPECT_EQ(paints.count[panels[i]], 0) << i;
        }
    }
    bar->removeEventFilter(&paints);
    for (QWidget* panel : panels) panel->removeEventFilter(&paints);
}

// The screenshot of the main window with answered servers and one of them selected.
TEST_F(MainWindowTest, Screenshot) {
    TcMainForm& f = *form;
    AnsweringServers servers(f);
    ASSERT_TRUE(qttest::pumpUntil([&] { return servers.allAnswered(f.ServerListView); }, 5000));
    QTreeView* tree = listBinding(f.ServerListView).tree();
    // Selecting a server fills the player list and the details, so the picture shows them with
    // content.
    qttest::click(tree->viewport(),
                  tree->visualRect(listBinding(f.ServerListView).model()->index(1, 2)).center());
    ASSERT_GT(f.PlayerListView.count(), 0);
    f.FavoritesListBox.add(servers.servers[1]->address());
    f.NickListBox.add("Alice*");
    qttest::pumpFor(50);
    waitForFrame();

    // Relative to the folder of the executable and not to the working directory, so the picture
    // lands in the same place wherever the test is started.
    const QString folder = QCoreApplication::applicationDirPath() + "/../artifacts";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/mainwindow.png";
    const QImage shot = window->window()->grab().toImage();
    ASSERT_TRUE(shot.save(file));
    // The picture is read back from disk, which shows that a complete file of the expected size
    // was written.
    EXPECT_EQ(QImage(file).size(), QSize(811, 627));
}

// The settings dialog runs modally from the menu; its screenshot is written too.
TEST_F(MainWindowTest, SettingsDialogRunsModallyFromTheMenu) {
    QStringList before, after;
    bool passwordHidden = false;
    // Registered before the menu entry is triggered: trigger() does not return until the dialog
    // has closed, so all work on the dialog happens in here.
    qttest::whenModalOpens([&](QWidget* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) before << label->text();
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->echoMode() == QLineEdit::Password) passwordHidden = true;
        const QString folder = QCoreApplication::applicationDirPath() + "/../artifacts";
        QDir().mkpath(folder);
        dialog->grab().save(folder + "/settings.png");
        // The first up arrow steps the update interval from 5 to 6 minutes.
        for (QToolButton* arrow : dialog->findChildren<QToolButton*>()) {
            // Other tool buttons are skipped, and the loop stops after the first up arrow so that
            // just one setting changes.
            if (arrow->arrowType() != Qt::UpArrow) continue;
            arrow->click();
            break;
        }
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) after << label->text();
        // Comes last, as OK ends the dialog; the labels must have been read by then.
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    // Entry 2 of the menu bar is "Settings", counted from 0.
    window->menuBar()->actions().at(2)->trigger();
    EXPECT_TRUE(passwordHidden);
    EXPECT_TRUE(before.contains("5"));
    EXPECT_TRUE(after.contains("6"));
    EXPECT_FALSE(after.contains("5"));
    // OK wrote the file and the window read it again.
    EXPECT_EQ(form->RequestInterval, 6 * 60000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The close box and both signals end the run the same way: the window closes, once.
class MainWindowClose : public MainWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(MainWindowClose, EndsTheRunOnce) {
    // Has to exist before the signal is raised; without it SIGINT and SIGTERM would end the test
    // process by their default action.
    qtview::SignalClose closeOnSignal([this] { window->close(); });
    // 0 stands for the close box, which is free for this use because no signal has that number;
    // other values are raised as signals.
    const int how = GetParam();
    if (how == 0)
        window->window()->close();
    else
        ::raise(how);
    ASSERT_TRUE(qttest::pumpUntil([&] { return closes > 0; }));
    // Keep the loop running a little longer, so that a second close would be counted before the
    // check for exactly one.
    qttest::pumpFor(20);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->window()->isVisible());
}

// Three runs of the same test, each with a new fixture and so a new main window.
INSTANTIATE_TEST_SUITE_P(CloseBoxAndSignals, MainWindowClose, ::testing::Values(0, SIGINT, SIGTERM));
