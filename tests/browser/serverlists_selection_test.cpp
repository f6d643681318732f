// Taking up a selection in the server lists, the detail views, the mouse buttons and the popup menu.
#include <gtest/gtest.h>

#include "serverlists_fixture.h"

namespace {

class ServerSelectionTest : public ServerListsFixture {
protected:
    void SetUp() override {
        ServerListsFixture::SetUp();
        a = addAnswered(1);
        b = addAnswered(2);
        for (const char* cvar : {"si_rules=Campaign", "net_serverPunkbusterEnabled=1", "Si_maxPlayers=24",
                                 "gamename=baseETQW-1", "_marker=x"})
            a->Cvars.append(cvar);
        for (const char* player : {"Zed\xFF"
                                   "5-10-0",
                                   "amy\xFF"
                                   "0-50-1",
                                   "Bob\xFF"
                                   "2-30-0"})
            a->Players.append(player);
    }

    void select(TListView& view, TServerClass* server) { view.userSelect(view.findData(server)); }

    // The two columns of a detail view, row by row.
    static std::vector<std::string> rows(const TListView& view) {
        std::vector<std::string> all;
        for (int i = 0; i < view.count(); ++i)
            all.push_back(view.item(i)->caption() + "|" + view.item(i)->subItem(0));
        return all;
    }

    void expectDetailsOfA() {
        EXPECT_EQ(
            rows(form().cvarListView),
            (std::vector<std::string>{"_marker|x", "gamename|baseETQW-1", "net_serverPunkbusterEnabled|1",
                                      "Si_maxPlayers|24", "si_rules|Campaign"}));
        EXPECT_EQ(rows(form().PlayerListView),
                  (std::vector<std::string>{"amy|0-50-1", "Bob|2-30-0", "Zed|5-10-0"}));
    }

    void expectNothingSelected() {
        EXPECT_EQ(SelectedServer, nullptr);
        EXPECT_EQ(form().cvarListView.count(), 0);
        EXPECT_EQ(form().PlayerListView.count(), 0);
    }

    TServerClass* a = nullptr;
    TServerClass* b = nullptr;
};

TEST_F(ServerSelectionTest, ClickShowsTheServerAndQueriesIt) {
    select(form().ServerListView, a);
    form().ServerListView.userClick();
    EXPECT_EQ(SelectedServer, a);
    expectDetailsOfA();
    // The query attempt of the selection counted and marked.
    EXPECT_EQ(a->UnansweredQueries, 1);
    EXPECT_EQ(rowOf(a)->caption(), "*");
    EXPECT_TRUE(view.focus.empty());

    form().ServerListView.userSelect(nullptr);  // a click on empty space
    form().ServerListView.userClick();
    expectNothingSelected();
}

TEST_F(ServerSelectionTest, ClickInTheFilteredViewSelectsThatRowsServer) {
    TListView& filtered = form().Filtered_ServerListView;
    filtered.setVisible(true);
    form().ServerListView.setVisible(false);
    filtered.add()->setData(b);
    filtered.add()->setData(a);
    select(filtered, a);
    filtered.userClick();
    EXPECT_EQ(SelectedServer, a);
    expectDetailsOfA();
}

TEST_F(ServerSelectionTest, DetailRefillIsOneRepaintAndDropsTheSelection) {
    form().DumpcvarListTocvarListView(a);
    TListView& cvars = form().cvarListView;
    cvars.setSelected(cvars.item(1));
    std::vector<Change::Kind> changes;
    cvars.observer = [&](const Change& c) { changes.push_back(c.kind); };
    form().DumpcvarListTocvarListView(a);
    EXPECT_EQ(changes, std::vector<Change::Kind>{Change::Reset});
    EXPECT_EQ(cvars.selected(), nullptr);
    EXPECT_EQ(cvars.count(), 5);
}

TEST_F(ServerSelectionTest, RightButtonSelectsAndOpensTheMenuAtThePointer) {
    struct Case {
        const char *num, *max;
        bool autoJoin;
    };
    // In this order the entry's state changes at every opening.
    const Case cases[] = {{"24", "24", true}, {"12", "24", false}, {"", "", true}, {"7", "07", false}};
    int x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.num) + "/" + c.max);
        a->NumPlayers = c.num;
        a->MaxPlayers = c.max;
        view.mousePos = {x, 200};
        view.popups.clear();
        select(form().ServerListView, a);
        form().ServerListView.mouseDown(TMouseButton::Right, 0, 3, 4);
        EXPECT_EQ(SelectedServer, a);
        expectDetailsOfA();
        EXPECT_EQ(form().AutoJoinonOpening1.enabled(), c.autoJoin);
        ASSERT_EQ(view.popups.size(), 1u);
        EXPECT_EQ(view.popups[0].menu, "ServerListPopupMenu");
        EXPECT_EQ(view.popups[0].x, x);
        EXPECT_EQ(view.popups[0].y, 200);
        x += 10;
    }
}

TEST_F(ServerSelectionTest, RightButtonOnEmptySpaceOpensNoMenu) {
    select(form().ServerListView, a);
    form().ServerListView.userClick();
    form().ServerListView.userSelect(nullptr);
    form().ServerListView.mouseDown(TMouseButton::Right, 0, 3, 4);
    expectNothingSelected();
    EXPECT_TRUE(view.popups.empty());
}

TEST_F(ServerSelectionTest, MiddleButtonClearsEverySelectionAndFocusesTheChatInput) {
    TListView& filtered = form().Filtered_ServerListView;
    filtered.add()->setData(a);
    select(filtered, a);
    select(form().ServerListView, a);
    form().ServerListView.userClick();
    ASSERT_EQ(SelectedServer, a);

    form().ServerListView.mouseDown(TMouseButton::Middle, 0, 3, 4);
    expectNothingSelected();
    EXPECT_EQ(form().ServerListView.selected(), nullptr);
    EXPECT_EQ(filtered.selected(), nullptr);
    EXPECT_EQ(view.focus, std::vector<std::string>{"SendEditMemo"});
    EXPECT_TRUE(view.popups.empty());
}

TEST_F(ServerSelectionTest, LeftButtonLeavesTheClickToFollow) {
    select(form().ServerListView, b);
    form().ServerListView.mouseDown(TMouseButton::Left, 0, 3, 4);
    EXPECT_EQ(SelectedServer, nullptr);
    EXPECT_EQ(form().ServerListView.selected(), rowOf(b));
    EXPECT_TRUE(view.popups.empty());
    EXPECT_TRUE(view.focus.empty());
}

TEST_F(ServerSelectionTest, AnyButtonInTheCvarViewFocusesTheChatInput) {
    for (TMouseButton button : {TMouseButton::Left, TMouseButton::Right, TMouseButton::Middle}) {
        view.focus.clear();
        form().cvarListView.mouseDown(button, 0, 1, 1);
        EXPECT_EQ(view.focus, std::vector<std::string>{"SendEditMemo"});
    }
}

}  // namespace
