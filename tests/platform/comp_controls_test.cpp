#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/buttons.h"
#include "platform/edits.h"
#include "platform/forms.h"
#include "platform/panels.h"
#include "support/scripted_view.h"

namespace {

using S = TCheckBoxState;

TEST(CheckBoxTest, ThreeStateRules) {
    struct Case {
        bool allowGrayed;
        S from;
        S afterClick;
    } cases[] = {
        {false, S::Unchecked, S::Checked}, {false, S::Checked, S::Unchecked},
        {false, S::Grayed, S::Checked},  // grayed set by code on a two-state box
        {true, S::Unchecked, S::Checked},  {true, S::Checked, S::Grayed},
        {true, S::Grayed, S::Unchecked},
    };
    for (const Case& c : cases) {
        TCheckBox box{nullptr, "box"};
        box.setAllowGrayed(c.allowGrayed);
        box.setState(c.from);
        EXPECT_EQ(box.state(), c.from);
        EXPECT_EQ(box.checked(), c.from == S::Checked);
        S seen = c.from;
        box.OnClick = [&](TComponent*) { seen = box.state(); };
        box.click();
        EXPECT_EQ(box.state(), c.afterClick) << c.allowGrayed << " " << static_cast<int>(c.from);
        EXPECT_EQ(seen, c.afterClick) << "OnClick runs after the toggle";
    }

    TCheckBox disabled{nullptr, "disabled"};
    disabled.setEnabled(false);
    disabled.click();
    EXPECT_EQ(disabled.state(), S::Unchecked);
}

TEST(ButtonTest, OnlyAReachableButtonClicks) {
    TForm form{nullptr, "form"};
    TPanel panel{&form, "panel"};
    panel.setParent(&form);
    TButton button{&form, "button"};
    button.setParent(&panel);
    int clicks = 0;
    button.OnClick = [&](TComponent* sender) {
        EXPECT_EQ(sender, &button);
        ++clicks;
    };
    struct Case {
        bool buttonVisible, buttonEnabled, panelVisible, panelEnabled;
        bool clicks;
    } cases[] = {
        {true, true, true, true, true},   {false, true, true, true, false}, {true, false, true, true, false},
        {true, true, false, true, false}, {true, true, true, false, false},
    };
    for (const Case& c : cases) {
        button.setVisible(c.buttonVisible);
        button.setEnabled(c.buttonEnabled);
        panel.setVisible(c.panelVisible);
        panel.setEnabled(c.panelEnabled);
        clicks = 0;
        button.click();
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    }
}

TEST(ButtonTest, ModalResultIsSetBeforeAFailingHandler) {
    ScriptedView view;
    TForm dialog{nullptr, "cSettingsForm"};
    TBitBtn ok{&dialog, "BitBtn1"};
    ok.setParent(&dialog);
    ok.setKind(TBitBtnKind::Ok);
    EXPECT_EQ(ok.caption(), "OK");
    EXPECT_TRUE(ok.isDefault());
    int resultInHandler = -1;
    ok.OnClick = [&](TComponent*) {
        resultInHandler = dialog.modalResult();
        throw std::runtime_error("Unable to write to /x/kalvoren.ini");
    };
    view.answerModal([&](TForm& f) {
        EXPECT_EQ(&f, &dialog);
        ok.click();
    });
    EXPECT_EQ(dialog.showModal(), mrOk);
    EXPECT_EQ(resultInHandler, mrOk);
    ASSERT_EQ(view.messageBoxes.size(), 1u);
    EXPECT_EQ(view.messageBoxes[0].text, "Unable to write to /x/kalvoren.ini");

    // Closed by the close box: cancel; nothing scripted: the headless answer, also cancel.
    view.answerModal([](TForm& f) { f.close(); });
    EXPECT_EQ(dialog.showModal(), mrCancel);
    EXPECT_EQ(dialog.showModal(), mrCancel);
    EXPECT_FALSE(dialog.modal());
    EXPECT_EQ(view.modalForms.size(), 3u);
}

TEST(SplitterTest, DragStopsAtItsLimitsAndCanResizeVetoes) {
    TControl band{nullptr, "ChatChannelTabControl"};
    band.setAlign(TAlign::Top);
    band.setHeight(108);
    TSplitter splitter{nullptr, "Splitter1"};
    EXPECT_EQ(splitter.cursor(), TCursor::VSplit);
    splitter.setResizeControl(&band);
    splitter.OnCanResize = [](TComponent*, int& newSize, bool& accept) {
        if (newSize < 100) accept = false;
    };
    EXPECT_FALSE(splitter.tryResize(99));
    EXPECT_EQ(band.height(), 108);
    EXPECT_TRUE(splitter.tryResize(100));
    EXPECT_EQ(band.height(), 100);

    // The handler sees the size the drag stopped at: a drag far past the other side's room stops
    // there, one below the minimum stops at the minimum (and the handler may still refuse that).
    std::vector<int> asked;
    splitter.OnCanResize = [&](TComponent*, int& newSize, bool& accept) {
        asked.push_back(newSize);
        if (newSize < 100) accept = false;
    };
    EXPECT_TRUE(splitter.tryResize(900, 400));
    EXPECT_EQ(band.height(), 400);
    EXPECT_FALSE(splitter.tryResize(-50, 400));
    EXPECT_EQ(band.height(), 400);
    EXPECT_EQ(asked, (std::vector<int>{400, 30}));

    // Without a handler a drag stops at the minimum size, also when the other side has less room.
    splitter.OnCanResize = nullptr;
    splitter.setMinSize(30);
    EXPECT_TRUE(splitter.tryResize(29));
    EXPECT_EQ(band.height(), 30);
    EXPECT_TRUE(splitter.tryResize(250, 20));
    EXPECT_EQ(band.height(), 30);
    EXPECT_TRUE(splitter.tryResize(250, 200));
    EXPECT_EQ(band.height(), 200);
    EXPECT_TRUE(splitter.tryResize(30));
    EXPECT_EQ(band.height(), 30);
    ScriptedView view;
    splitter.OnCanResize = [](TComponent*, int&, bool&) { throw std::runtime_error("boom"); };
    EXPECT_FALSE(splitter.tryResize(200));
    EXPECT_EQ(band.height(), 30);
    EXPECT_EQ(view.messageBoxes.size(), 1u);
}

// A resized parent moves or stretches the unaligned children anchored to its right and bottom edges;
// aligned children are the layout's business and stay as they are.
TEST(ControlTest, AnchoredChildrenFollowTheirParentsEdges) {
    TControl panel{nullptr, "TypeChatPanel"};
    panel.setBounds(0, 0, 811, 22);
    struct Case {
        TAnchors anchors;
        TAlign align;
        int left, top, width, height;  // after the parent grew by 200 x 10
    };
    const Case cases[] = {
        {ak::Left | ak::Top, TAlign::None, 59, 3, 100, 16},
        {ak::Left | ak::Top | ak::Right, TAlign::None, 59, 3, 300, 16},
        {ak::Right | ak::Bottom, TAlign::None, 259, 13, 100, 16},
        {ak::Left | ak::Top | ak::Right | ak::Bottom, TAlign::None, 59, 3, 300, 26},
        {ak::Left | ak::Top | ak::Right, TAlign::Top, 59, 3, 100, 16},
    };
    std::vector<std::unique_ptr<TControl>> children;
    for (const Case& c : cases) {
        children.push_back(std::make_unique<TControl>(nullptr, "child"));
        children.back()->setParent(&panel);
        children.back()->setBounds(59, 3, 100, 16);
        children.back()->setAnchors(c.anchors);
        children.back()->setAlign(c.align);
    }
    panel.setBounds(0, 0, 1011, 32);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const TControl& c = *children[i];
        EXPECT_EQ((std::vector<int>{c.left(), c.top(), c.width(), c.height()}),
                  (std::vector<int>{cases[i].left, cases[i].top, cases[i].width, cases[i].height}))
            << i;
    }
    // Shrinking gives the same distances back.
    panel.setBounds(0, 0, 811, 22);
    EXPECT_EQ(children[1]->width(), 100);
    EXPECT_EQ(children[2]->left(), 59);
    EXPECT_EQ(children[3]->height(), 16);
}

TEST(UpDownTest, StepsStopAtTheEndsAndShowInTheAssociate) {
    TStaticText text{nullptr, "RefreshMilliSecondDelayStaticText"};
    TUpDown updown{nullptr, "RefreshMilliSecondDelayUpDown"};
    updown.setRange(1, 10000);
    updown.setIncrement(5);
    updown.setAssociate(&text);
    updown.setPosition(10);
    EXPECT_EQ(text.caption(), "10");
    struct Case {
        int from;
        bool up;
        int to;
    } cases[] = {{10, true, 15}, {10, false, 5},      {5, false, 1},
                 {1, false, 1},  {9998, true, 10000}, {10000, true, 10000}};
    for (const Case& c : cases) {
        updown.setPosition(c.from);
        c.up ? updown.stepUp() : updown.stepDown();
        EXPECT_EQ(updown.position(), c.to) << c.from << (c.up ? " up" : " down");
        EXPECT_EQ(text.caption(), std::to_string(c.to));
    }
    // A stored value outside the range shows as the nearest end.
    updown.setPosition(0);
    EXPECT_EQ(updown.position(), 1);
    updown.setPosition(70000);
    EXPECT_EQ(updown.position(), 10000);
}

TEST(TabControlTest, SelectionFollowsItsTabAndCodeRaisesNoChange) {
    TTabControl tabs{nullptr, "ChatChannelTabControl"};
    int changes = 0;
    tabs.OnChange = [&](TComponent*) { ++changes; };
    EXPECT_EQ(tabs.tabIndex(), -1);
    for (const char* s : {"#System", "#a", "#b"}) tabs.addTab(s);
    tabs.setTabIndex(2);
    tabs.deleteTab(0);
    EXPECT_EQ(tabs.tabIndex(), 1);
    EXPECT_EQ(tabs.tab(tabs.tabIndex()), "#b");
    tabs.deleteTab(1);
    EXPECT_EQ(tabs.tabIndex(), -1);
    EXPECT_EQ(changes, 0);
    tabs.userSelectTab(0);
    tabs.userSelectTab(0);
    EXPECT_EQ(changes, 1);
    tabs.setTag(7);
    EXPECT_EQ(tabs.tag(), 7);
}

TEST(MemoTest, LinesTextAndNotifications) {
    TMemo memo{nullptr, "DisplayMemo"};
    std::vector<Change> changes;
    memo.observer = [&](const Change& c) { changes.push_back(c); };
    memo.setText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(memo.lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(memo.text(), "a\r\nb\r\nc\r\nd");
    changes.clear();
    memo.append("[12:00:00] e");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, Change::Inserted);
    EXPECT_EQ(changes[0].index, 4);
    memo.scrollBy(5);
    EXPECT_EQ(changes.back().kind, Change::Scroll);
    EXPECT_EQ(changes.back().count, 5);
    memo.caretToEnd();
    EXPECT_EQ(memo.selStart(), static_cast<int>(memo.text().size()));
    memo.clear();
    EXPECT_EQ(memo.lineCount(), 0);
    EXPECT_EQ(memo.selStart(), 0);
}

TEST(MemoTest, DragOverAcceptsOnlyWhatTheHandlerAccepts) {
    TMemo memo{nullptr, "SendEditMemo"};
    TComponent source{nullptr, "ServerListView"};
    EXPECT_FALSE(memo.dragOver(&source, 1, 1, TDragState::Move)) << "no handler: no drop";
    memo.OnDragOver = [](TComponent*, TComponent* src, int, int, TDragState, bool& accept) {
        accept = src->name() == "ServerListView";
    };
    EXPECT_TRUE(memo.dragOver(&source, 1, 1, TDragState::Move));
    TComponent other{nullptr, "other"};
    EXPECT_FALSE(memo.dragOver(&other, 1, 1, TDragState::Move));
    TComponent* dropped = nullptr;
    memo.OnDragDrop = [&](TComponent*, TComponent* src, int, int) { dropped = src; };
    memo.dragDrop(&source, 3, 4);
    EXPECT_EQ(dropped, &source);
}

}  // namespace
