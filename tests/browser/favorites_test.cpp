// The favourites and friends lists: adding from the server and player menus, the lists' own menus,
// Find Server and the removals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/serverclass.h"
#include "query/servermanager.h"
#include "support/mainformfixture.h"

namespace {

using Strings = std::vector<std::string>;
// Between a player's name and data in the server's player list.
const std::string PlayerSeparator = "\xFF";

// Tests act on the form as a user would: a helper selects a row, queues the menu entry to choose
// with view.answerPopup and then sends the right button press that opens the menu. The answer has
// to be queued before the press, because the results are checked as soon as mouseDown returns.
class FavoritesTest : public MainFormFixture {
protected:
    void SetUp() override {
        createForm();
        // Let the start-up master request fail on its unused port before the test starts.
        ASSERT_TRUE(pumpUntil([this] { return !form().MasterSocket; }));
    }

    // A registered server, counted as queried just now: the queries that selections would send are
    // dropped, so addresses that are no dotted loopback text are never looked up.
    TServerClass* addServer(const std::string& line) {
        // The new server is read from the back of AllServers, so the line has to register a
        // server: one that added nothing would hand back whichever server was added last.
        form().CheckAndAddServer(line);
        TServerClass* server = ServerManager->AllServers().back().get();
        server->LastQueryTime = loop.now();
        return server;
    }

    // The server's players shown in the player list, with the row of `name` selected.
    void showPlayers(TServerClass* server, const Strings& names, const std::string& name) {
        // Names are appended to the server's list, so a second call for the same server would show
        // its earlier players again. The data part is the same filler for each player, as the
        // callers look at names only.
        for (const std::string& n : names) server->Players.append(n + PlayerSeparator + "0-0-0");
        form().DumpPlayerAndScoreListToPlayerListView(server);
        selectPlayer(name);
    }

    void selectPlayer(const std::string& name) {
        TListView& players = form().PlayerListView;
        // The old selection goes first, so that the assertion at the end can only be met by a row
        // with this name and not by a row chosen earlier.
        players.userSelect(nullptr);
        for (int i = 0; i < players.count(); ++i)
            if (players.item(i)->caption() == name) players.userSelect(players.item(i));
        // A fatal assertion returns from this helper only; the test that called it goes on with
        // the failure recorded.
        ASSERT_NE(players.selected(), nullptr) << name;
    }

    // A right click on the selected player, choosing "Add to FriendsList" with `whileOpen` first.
    void addSelectedPlayer(std::function<void()> whileOpen = {}) {
        // The callback runs while the menu is open, before the entry takes effect, which lets a
        // test change the selection in between.
        view.answerPopup("Add to FriendsList", std::move(whileOpen));
        form().PlayerListView.mouseDown(TMouseButton::Right, 0, 5, 5);
    }

    // A right click on the server's row, choosing the entry with `whileOpen` first.
    void serverMenu(TServerClass* server, const std::string& entry, std::function<void()> whileOpen = {}) {
        TListView& list = form().ServerListView;
        // The row is found by its server pointer, not by its text, so two servers with similar
        // addresses cannot be mixed up.
        list.userSelect(list.findData(server));
        view.answerPopup(entry, std::move(whileOpen));
        list.mouseDown(TMouseButton::Right, 0, 5, 5);
    }

    // Chooses Find Server on the favourites entry.
    void findServer(const std::string& entry) {
        TListBox& favorites = form().FavoritesListBox;
        favorites.userSelect(favorites.indexOf(entry));
        // Without a selected entry the list opens no menu, so the helper stops here before it
        // queues an answer that nothing would take.
        ASSERT_GE(favorites.itemIndex(), 0);
        view.answerPopup("Find Server");
        favorites.mouseDown(TMouseButton::Right, 0, 5, 5);
        EXPECT_TRUE(view.allAnswered());
    }
};

TEST_F(FavoritesTest, FriendMaskReplacesSetAndRunCharacters) {
    struct Case {
        std::string name, mask;
    };
    // The last name is built with an explicit length of 3, since a plain literal would end at its
    // zero byte; the mask has to keep that byte and the "b" after it.
    const Case cases[] = {
        {"[TAG]Joe*", "?TAG?Joe?"},
        {"Who?", "Who?"},
        {"", ""},
        {"**[]", "????"},
        {"\xC9t\xE9[!x-z]", "\xC9t\xE9?!x-z?"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(TcMainForm::MakeFriendMask(c.name), c.mask) << c.name;
}

TEST_F(FavoritesTest, AddingPlayersKeepsOneEntryPerMaskInSortedOrder) {
    TServerClass* server = addServer("127.0.0.2:27001");
    TListBox& friends = form().NickListBox;
    // This mask already covers a name with "joe" in it, yet the player's own mask is still added
    // below: only an equal mask counts as a duplicate, not one that matches the same name.
    friends.add("*joe*");
    friends.add("?BOB?");
    showPlayers(server, {"[TAG]Joe*", "[bob]", "Zed"}, "[TAG]Joe*");

    addSelectedPlayer();
    addSelectedPlayer();  // the same player again
    // The list's order is not byte order: '*' (0x2A) comes before '?' (0x3F) in ASCII, but "*joe*"
    // stands after both entries that begin with '?'.
    EXPECT_EQ(friends.items(), (Strings{"?BOB?", "?TAG?Joe?", "*joe*"}));
    // The new mask matches the player and names that differ only where brackets or stars were.
    EXPECT_TRUE(form().IsFriendName("[TAG]Joe*"));
    EXPECT_TRUE(form().IsFriendName("xTAGyJoez"));

    // "[bob]" gives "?bob?", equal to "?BOB?" but for the letter case: nothing is added.
    selectPlayer("[bob]");
    addSelectedPlayer();
    selectPlayer("Zed");
    addSelectedPlayer();
    // "Zed" holds none of the replaced characters, so its mask is the name itself.
    EXPECT_EQ(friends.items(), (Strings{"?BOB?", "?TAG?Joe?", "*joe*", "Zed"}));
    EXPECT_TRUE(view.allAnswered());
}

TEST_F(FavoritesTest, PlayerMenuOpensOnlyOnASelectedRowAndFocusesTheChatInput) {
    TServerClass* server = addServer("127.0.0.2:27001");
    showPlayers(server, {"Amy"}, "Amy");
    // The menu has to open at this mouse position, not at the 5, 5 that mouseDown is given.
    view.mousePos = {40, 70};
    for (TMouseButton button : {TMouseButton::Left, TMouseButton::Middle, TMouseButton::Right}) {
        // Emptied for each button, so that the comparison below also proves that one press sets
        // the focus exactly once.
        view.focus.clear();
        form().PlayerListView.mouseDown(button, 0, 5, 5);
        EXPECT_EQ(view.focus, Strings{"SendEditMemo"});
    }
    // Three presses, one menu: left and middle move the focus but open nothing.
    ASSERT_EQ(view.popups.size(), 1u);
    EXPECT_EQ(view.popups[0].menu, "PlayerListPopupMenu");
    EXPECT_EQ(view.popups[0].x, 40);
    EXPECT_EQ(view.popups[0].y, 70);

    form().PlayerListView.userSelect(nullptr);
    form().PlayerListView.mouseDown(TMouseButton::Right, 0, 5, 5);
    // The record of popups keeps growing through the test, so a count still at 1 means that the
    // press without a selection opened no second menu.
    EXPECT_EQ(view.popups.size(), 1u);
}

TEST_F(FavoritesTest, AddToFriendsReadsThePlayerListWhenChosen) {
    TServerClass* server = addServer("127.0.0.2:27001");
    showPlayers(server, {"Amy"}, "Amy");
    // An answer refills the player list while the menu is open: the selection is gone.
    addSelectedPlayer([&] { form().DumpPlayerAndScoreListToPlayerListView(server); });
    // The answer was taken, so the menu did open; the friends list stays empty because no player
    // was selected any more when the entry ran.
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(form().NickListBox.count(), 0);
}

// Unlike the friends list, this one is not sorted: "zz:1" stays first and new addresses follow in
// the order they were chosen. Four choices add two entries, as the repeated address and the one in
// other letter case are both left out.
TEST_F(FavoritesTest, AddToFavoritesAppendsTheAddressOnce) {
    form().FavoritesListBox.add("zz:1");
    TServerClass* lower = addServer("host.example:27001");
    TServerClass* upper = addServer("HOST.example:27001");
    TServerClass* other = addServer("127.0.0.2:27002");
    serverMenu(lower, "Add To Favorites");
    serverMenu(lower, "Add To Favorites");
    serverMenu(upper, "Add To Favorites");  // equal to the first but for the letter case
    serverMenu(other, "Add To Favorites");
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(form().FavoritesListBox.items(), (Strings{"zz:1", "host.example:27001", "127.0.0.2:27002"}));
}

TEST_F(FavoritesTest, AddToFavoritesReadsTheSelectionWhenChosen) {
    TServerClass* server = addServer("127.0.0.2:27001");
    // The server and its row go while the menu is open, so the entry finds no selection to add;
    // from here on the test looks at the lists only and no longer uses the pointer.
    serverMenu(server, "Add To Favorites", [&] { form().DeleteServerFromBrowser(server); });
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(form().FavoritesListBox.count(), 0);
}

struct ListMenuCase {
    const char* name;
    // A pointer to member, because the cases are built before there is a form; each test applies
    // it to its own form.
    TListBox TcMainForm::*list;
    const char* menu;
    const char* removeEntry;
};

// Runs the same tests once for each list, with the helpers of FavoritesTest at hand and the list,
// menu name and removal entry taken from GetParam().
class ListMenuTest : public FavoritesTest, public ::testing::WithParamInterface<ListMenuCase> {};

TEST_P(ListMenuTest, RightButtonOpensTheMenuOnlyWithASelectedEntry) {
    TListBox& list = form().*GetParam().list;
    list.add("a:1");
    list.add("b:2");
    view.mousePos = {300, 20};
    // Nothing is selected yet, as adding entries selects none of them, so even the right button
    // opens no menu.
    list.mouseDown(TMouseButton::Right, 0, 5, 5);
    EXPECT_TRUE(view.popups.empty());

    list.userSelect(1);
    list.mouseDown(TMouseButton::Left, 0, 5, 5);
    list.mouseDown(TMouseButton::Middle, 0, 5, 5);
    list.mouseDown(TMouseButton::Right, 0, 5, 5);
    ASSERT_EQ(view.popups.size(), 1u);
    EXPECT_EQ(view.popups[0].menu, GetParam().menu);
    EXPECT_EQ(view.popups[0].x, 300);
    EXPECT_EQ(view.popups[0].y, 20);
    // A press in the player list moves the focus to the chat input; these lists leave the focus
    // where it is.
    EXPECT_TRUE(view.focus.empty());
}

TEST_P(ListMenuTest, RemoveDeletesTheSelectedEntryOnly) {
    TListBox& list = form().*GetParam().list;
    // Registered under the same address as the entry to be removed, so that a removal reaching
    // past the list to the server would show below.
    TServerClass* server = addServer("b:2");
    for (const char* entry : {"a:1", "b:2", "c:3"}) list.add(entry);
    list.userSelect(1);
    view.answerPopup(GetParam().removeEntry);
    list.mouseDown(TMouseButton::Right, 0, 5, 5);
    EXPECT_TRUE(view.allAnswered());
    EXPECT_EQ(list.items(), (Strings{"a:1", "c:3"}));
    // The entry that moves up to index 1, "c:3", does not inherit the selection, so a second
    // removal would need a new choice.
    EXPECT_EQ(list.itemIndex(), -1);
    // The server itself stays registered and listed.
    EXPECT_TRUE(ServerManager->contains(server));
    EXPECT_NE(form().ServerListView.findData(server), nullptr);
}

// The last argument turns each case's name into the test's suffix; such names have to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, ListMenuTest,
                         ::testing::Values(ListMenuCase{"Favorites", &TcMainForm::FavoritesListBox,
                                                        "FavoritesPopupMenu", "Remove Server"},
                                           ListMenuCase{"Friends", &TcMainForm::NickListBox,
                                                        "FriendsPopupMenu", "Remove Friend"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FavoritesTest, FindFriendIsDisabledAndDoesNothing) {
    form().NickListBox.add("Amy");
    form().NickListBox.userSelect(0);
    EXPECT_FALSE(form().FindFriend1.enabled());
    // Whether the disabled entry takes this answer is left unchecked; what counts is that the list
    // and its selection come out unchanged.
    view.answerPopup("Find Friend");
    form().NickListBox.mouseDown(TMouseButton::Right, 0, 5, 5);
    EXPECT_EQ(form().NickListBox.items(), Strings{"Amy"});
    EXPECT_EQ(form().NickListBox.itemIndex(), 0);
}

TEST_F(FavoritesTest, FindServerSwitchesFilteringOffAndSelectsTheFavourite) {
    struct Case {
        const char* name;
        // The age given to the last query: at 10000 ms a new query goes out, at 1000 ms it is
        // dropped as too soon.
        std::int64_t queriedAgoMs;
        // The count starts at 3 and the lookup sets it to 0. A query that goes out raises it to 1;
        // a dropped one leaves it at 0.
        int unansweredAfter;
        // The row's caption: "*" while one query is unanswered, empty when none is.
        const char* statusAfter;
    };
    // The lookup clears the unanswered count; the query that follows counts again unless it is dropped.
    const Case cases[] = {{"QueriedLongAgo", 10000, 1, "*"}, {"QueriedJustNow", 1000, 0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServerClass* other = addServer("127.0.0.2:27001");
        TServerClass* server = addServer("127.0.0.2:27002");
        server->Players.append("Amy" + PlayerSeparator + "1-2-3");
        server->Cvars.append("si_map=valley");
        server->UnansweredQueries = 3;
        server->LastQueryTime = loop.now() - c.queriedAgoMs;
        form().SetVisualFeedbackInBrowser(server);
        form().FavoritesListBox.add("127.0.0.2:27002");
        // Filtering on, with another server selected in the main list.
        FilterActive = true;
        // The filtered state is set up by hand, with a row for the other server only. The
        // favourite is missing from the view on display, so it can be shown as selected only after
        // the switch back to the main list.
        form().ServerListView.setVisible(false);
        form().Filtered_ServerListView.setVisible(true);
        form().Filtered_ServerListView.add()->setData(other);
        form().Filtered_ServerListView.userSelect(form().Filtered_ServerListView.item(0));
        form().ServerListView.userSelect(form().ServerListView.findData(other));
        form().FilterCheckBox.setChecked(true);

        findServer("127.0.0.2:27002");
        EXPECT_FALSE(FilterActive);
        EXPECT_TRUE(form().ServerListView.visible());
        EXPECT_FALSE(form().Filtered_ServerListView.visible());
        EXPECT_EQ(form().Filtered_ServerListView.selected(), nullptr);
        EXPECT_FALSE(form().FilterCheckBox.checked());
        // A single number, the total: the count of filtered rows appears in the caption only while
        // filtering is on.
        EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (2)");
        EXPECT_EQ(SelectedServer, server);
        EXPECT_EQ(form().ServerListView.selected(), form().ServerListView.findData(server));
        ASSERT_EQ(form().PlayerListView.count(), 1);
        EXPECT_EQ(form().PlayerListView.item(0)->caption(), "Amy");
        ASSERT_EQ(form().cvarListView.count(), 1);
        EXPECT_EQ(form().cvarListView.item(0)->caption(), "si_map");
        EXPECT_EQ(server->UnansweredQueries, c.unansweredAfter);
        EXPECT_EQ(form().ServerListView.findData(server)->caption(), c.statusAfter);

        // Both cases run on one form with the same two addresses, so servers and favourites have
        // to go before the next round; otherwise its caption would not show 2.
        form().DeleteServerFromBrowser(server);
        form().DeleteServerFromBrowser(other);
        form().FavoritesListBox.clear();
    }
}

TEST_F(FavoritesTest, FindServerSplitsTheEntryAsRegistrationDoes) {
    struct Case {
        const char* registered;
        const char* favourite;
        bool found;
    };
    // Entry and registration are cut the same way, so odd text still finds its server: "a:b:27003"
    // is address "a" and port "b:27003" both times. Nothing is trimmed, so the port "27004 " with
    // its blank is not "27004".
    const Case cases[] = {
        {"127.0.0.2:27001", "127.0.0.2:27001", true},
        {"x27002", "x27002", true},        // no colon: empty address, the rest less its first byte
        {"a:b:27003", "a:b:27003", true},  // split at the first colon
        {"127.0.0.2:27004", "127.0.0.2:27004 ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.favourite);
        TServerClass* server = addServer(c.registered);
        form().FavoritesListBox.add(c.favourite);
        findServer(c.favourite);
        EXPECT_EQ(SelectedServer, c.found ? server : nullptr);
        EXPECT_EQ(form().ServerListView.selected() != nullptr, c.found);
        form().DeleteServerFromBrowser(server);
        form().FavoritesListBox.clear();
    }
}

TEST_F(FavoritesTest, FindServerOnAnUnregisteredFavouriteLeavesNothingSelected) {
    TServerClass* shown = addServer("127.0.0.2:27001");
    shown->Players.append("Amy" + PlayerSeparator + "1-2-3");
    // Called for the selection it makes on the way to the menu; the two assertions that follow
    // make sure the server is current and its player shown, so that the lookup has something to
    // clear.
    serverMenu(shown, "Cancel Menu");
    ASSERT_EQ(SelectedServer, shown);
    ASSERT_EQ(form().PlayerListView.count(), 1);
    const std::int64_t lastQuery = shown->LastQueryTime;
    FilterActive = true;

    form().FavoritesListBox.add("127.0.0.9:27009");
    findServer("127.0.0.9:27009");
    // Filtering goes off even though the lookup finds nothing.
    EXPECT_FALSE(FilterActive);
    EXPECT_EQ(SelectedServer, nullptr);
    EXPECT_EQ(form().ServerListView.selected(), nullptr);
    EXPECT_EQ(form().PlayerListView.count(), 0);
    EXPECT_EQ(form().cvarListView.count(), 0);
    // Looking up an unknown address does not register it.
    EXPECT_EQ(ServerManager->AllServers().size(), 1u);
    // The server that was on display is not queried again when the selection is cleared.
    EXPECT_EQ(shown->LastQueryTime, lastQuery);
}

}  // namespace
