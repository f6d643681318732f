// The send box: what the Send button sends, checks and logs, and list rows dropped into the box.
#include <gtest/gtest.h>

#include "chat/chatfixture.h"

namespace {

class SendBoxTest : public ChatFixture {
protected:
    void type(const std::string& text) {
        form().SendEditMemo.userSetText(text);
        form().SendChatMsgButton.click();
    }
    // One selected row in each list view.
    void fillRows() {
        TcMainForm& f = form();
        for (TListView* view : {&f.ServerListView, &f.Filtered_ServerListView}) {
            TListItem* row = view->add();
            row->setCaption("Up");
            for (const char* cell : {"P", "Alpha", "12/24", "48", "valley", "Objective", "baseETQW-1",
                                     "127.0.0.2:27733", "ETQW 1.4"})
                row->addSubItem(cell);
            view->setSelected(row);
        }
        TListItem* cvar = f.cvarListView.add();
        cvar->setCaption("si_map");
        cvar->addSubItem("maps/valley");
        f.cvarListView.setSelected(cvar);
        TListItem* player = f.PlayerListView.add();
        player->setCaption("Bob");
        player->addSubItem("10-48-0");
        f.PlayerListView.setSelected(player);
    }
};

TEST_F(SendBoxTest, DroppedRowsBecomeTextAtTheEndOfTheBox) {
    TcMainForm& f = startForm();
    fillRows();
    TListView unselected{&f, "ServerListView"};
    const std::string server =
        "Server: [Alpha, ping:48, pl:12/24, map:valley, rules:Objective, ip:127.0.0.2:27733] ";
    const struct {
        TComponent* source;
        bool accepted;
        std::string appended;
    } cases[] = {
        {&f.ServerListView, true, server},
        {&f.Filtered_ServerListView, true, server},
        {&f.cvarListView, true, "cvar: si_map: maps/valley"},
        {&f.PlayerListView, true, ""},
        {&unselected, true, ""},
        {&f.NickListBox, false, ""},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        f.SendEditMemo.userSetText("hi ");
        f.SendEditMemo.setSelStart(0);
        EXPECT_EQ(f.SendEditMemo.dragOver(c.source, 1, 1, TDragState::Move), c.accepted) << c.appended;
        f.SendEditMemo.dragDrop(c.source, 1, 1);
        EXPECT_EQ(f.SendEditMemo.text(), "hi " + c.appended);
        EXPECT_EQ(f.SendEditMemo.selStart(), static_cast<int>(f.SendEditMemo.text().size())) << c.appended;
    }
}

TEST_F(SendBoxTest, WithoutAConnectionTheBoxEmptiesAndOnlyABadNickIsLogged) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(f.AddChannel(7));
    f.SetChannelName("7 #Lobby");
    const struct {
        std::string typed;
        std::string logged;  // to the current channel
    } cases[] = {
        {"", ""},
        {"hello", ""},
        {"/NICK Good_1^", ""},
        {"/nick", ""},
        {" /nick bad nick ", "Illegal nick: bad nick, cannot change to it."},
        {"/Nick x.y", "Illegal nick: x.y, cannot change to it."},
    };
    for (const auto& c : cases) {
        const std::size_t before = ChannelMaster->findById(7)->Log.size();
        type(c.typed);
        EXPECT_EQ(f.SendEditMemo.text(), "") << c.typed;
        EXPECT_EQ(view.focus.back(), "SendEditMemo");
        const auto& log = ChannelMaster->findById(7)->Log;
        ASSERT_EQ(log.size(), before + (c.logged.empty() ? 0 : 1)) << c.typed;
        if (!c.logged.empty()) {
            EXPECT_EQ(withoutTimeStamp(log.back()), c.logged);
        }
    }
    EXPECT_TRUE(chatLog().empty());
}

TEST_F(SendBoxTest, TypedTextGoesOutAsACommandOrAMessageToTheCurrentChannel) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    fillRows();
    const struct {
        std::string typed;
        std::string sent;  // empty: nothing goes out
    } cases[] = {
        {"", "/msg:0 "},
        {"  hello there \t", "/msg:0 hello there"},
        {"/NICK Good_1", "/NICK Good_1"},
        {"/nick", "/nick"},
        {"/nick bad-nick", ""},
        {"/msg:5 to five", "/msg:5 to five"},
        {"/anything goes", "/anything goes"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        type(c.typed);
        if (!c.sent.empty()) expected.push_back(c.sent);
    }
    ASSERT_TRUE(waitForLines(expected.size()));
    EXPECT_EQ(server.lines(), expected);

    // A named channel becomes the current one; two drops make more than the 250 characters a user may
    // type, and all of it goes out.
    server.sendLine("/JoinDone 7");
    server.sendLine("/ChanName 7 #Lobby");
    ASSERT_TRUE(pumpUntil([&] { return f.ChatChannelTabControl.tag() == 7; }));
    for (int i = 0; i < 3; ++i) f.SendEditMemo.dragDrop(&f.ServerListView, 0, 0);
    const std::string dropped = f.SendEditMemo.text();
    ASSERT_GT(dropped.size(), 250u);
    f.SendChatMsgButton.click();
    type("hi");
    ASSERT_TRUE(waitForLines(expected.size() + 2));
    EXPECT_EQ(server.lines().end()[-2], "/msg:7 " + dropped.substr(0, dropped.size() - 1));
    EXPECT_EQ(server.lines().back(), "/msg:7 hi");
}

TEST_F(SendBoxTest, AKeyTypedIntoABoxThatADropFilledIsRefusedAndNothingIsCut) {
    TcMainForm& f = startForm();
    fillRows();
    TMemo& box = f.SendEditMemo;
    box.userSetText(std::string(249, 't'));
    box.userSetText(std::string(250, 't'));  // typing reaches the limit
    EXPECT_EQ(box.text(), std::string(250, 't'));
    box.userSetText(std::string(251, 't'));
    EXPECT_EQ(box.text(), std::string(250, 't'));

    box.userSetText(std::string(200, 't'));
    box.dragDrop(&f.ServerListView, 0, 0);
    const std::string dropped = box.text();
    ASSERT_GT(dropped.size(), 250u);
    // A key at the end, one in the middle, one over a selected character: refused, the text whole.
    for (const std::string& typed :
         {dropped + "x", dropped.substr(0, 10) + "x" + dropped.substr(10), "x" + dropped.substr(1)}) {
        box.userSetText(typed);
        EXPECT_EQ(box.text(), dropped);
    }
    // Deleting is no typing.
    box.userSetText(dropped.substr(1));
    EXPECT_EQ(box.text(), dropped.substr(1));
}

}  // namespace
