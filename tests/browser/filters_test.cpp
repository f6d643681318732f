// The filter tests of one row, the filtered view's upkeep and the filter panel's buttons.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/view.h"
#include "query/serverclass.h"
#include "query/servermanager.h"
#include "support/answeredserver.h"
#include "support/mainformfixture.h"

namespace {

// The usual server here: the combo boxes' entries pick its rules and version.
struct ServerFields : ServerAnswer {
    // Only these three fields differ from the defaults of ServerAnswer. Tests change single fields
    // of a copy, so a case that leaves these alone matches the combo box entries it picks.
    ServerFields() {
        name = "Alpha";
        rules = "Campaign";
        version = "ETQW 1.4.12";
    }
};

// A test gives a server an answer, which fills its row in the main list, then sets the filter
// controls and asks passes() or runs a whole pass with the Filter Now button.
class FiltersTest : public MainFormFixture {
protected:
    // Does not wait for the master request that start-up begins, so a test that looks at the
    // cursor has to allow for it.
    void SetUp() override { createForm(); }

    // A registered server whose row shows the given answer.
    TServerClass* addServer(const std::string& address, const ServerFields& s = {}) {
        TServerClass* server = registerServer(form(), address);
        showAnswer(form(), server, s);
        return server;
    }

    bool passes(TServerClass* server) {
        // Asks about the row in the main list, which exists whether filtering is on or off; the
        // answer does not depend on what the filtered view holds.
        return form().ServerPassesFilters(form().ServerListView.findData(server));
    }
};

// At rest a control applies no test at all, so a server without an answer passes too, although it
// would fail the count tests once one of their boxes is set.
TEST_F(FiltersTest, WithEveryControlAtRestEveryRowPasses) {
    TServerClass* answered = addServer("127.0.9.1:1");
    form().CheckAndAddServer("127.0.9.2:2");  // not answered yet
    EXPECT_TRUE(passes(answered));
    EXPECT_TRUE(passes(ServerManager->find("127.0.9.2", "2")));
}

struct OneTest {
    const char* what;
    // Run on the form after the reset and after the server's row is filled, so it is the only
    // thing that moves the controls away from rest.
    std::function<void(TcMainForm&)> set;
    ServerFields server;
    bool passes;
};

TEST_F(FiltersTest, EachTestOnItsOwn) {
    // The returned function runs long after this call has ended, so it captures by value; the text
    // pointer stays valid because the cases pass string literals.
    auto name = [](const char* text, bool invert) {
        return [=](TcMainForm& f) {
            f.Filter_NameEdit.setText(text);
            f.NameNOTCheckBox.setChecked(invert);
        };
    };
    auto combo = [](TComboBox TcMainForm::*box, int index) {
        return [=](TcMainForm& f) { (f.*box).setItemIndex(index); };
    };
    // The boxes have three states: Checked asks for the property, Unchecked asks for its opposite,
    // and the state that a reset restores tests nothing. Unchecked is therefore a filter of its
    // own, not the absence of one.
    auto box = [](TCheckBox TcMainForm::*b, TCheckBoxState state) {
        return [=](TcMainForm& f) { (f.*b).setState(state); };
    };
    using S = TCheckBoxState;
    // Gives the usual server with one change applied, so that each case names only the fields it
    // is about.
    auto with = [](auto change) {
        ServerFields s;
        change(s);
        return s;
    };
    // Limits are tried on both sides. Entry 1 of the ping box stands for 50, which still passes
    // while 51 fails. A server is full from num equal to max upwards, so 32 and 33 of 32 are full
    // and 31 is not. Rules must match whole but in either letter case, while the version need only
    // contain the entry's text, in the same case. In the accented case 0xE9 in the filter has to
    // find 0xC9 in the name.
    const OneTest cases[] = {
        {"blank name text tests nothing", name("  \t", true), {}, true},
        {"name found, any case", name("abc", false), with([](ServerFields& s) { s.name = "xABCx"; }), true},
        {"name missing", name("abc", false), {}, false},
        {"NOT with the name found", name("abc", true), with([](ServerFields& s) { s.name = "xABCx"; }),
         false},
        {"NOT with an empty name", name("abc", true), with([](ServerFields& s) { s.name = ""; }), true},
        {"accented letters upper-cased", name("\xE9t\xE9", false),
         with([](ServerFields& s) { s.name = "L'\xC9T\xC9"; }), true},
        {"ping equal to the limit", combo(&TcMainForm::Filter_PingComboBox, 1),
         with([](ServerFields& s) { s.ping = 50; }), true},
        {"ping above the limit", combo(&TcMainForm::Filter_PingComboBox, 1),
         with([](ServerFields& s) { s.ping = 51; }), false},
        {"rules without regard to case", combo(&TcMainForm::Filter_RulesModeComboBox, 1),
         with([](ServerFields& s) { s.rules = "campaign"; }), true},
        {"rules must match whole", combo(&TcMainForm::Filter_RulesModeComboBox, 1),
         with([](ServerFields& s) { s.rules = "Campaign2"; }), false},
        {"mode contained", combo(&TcMainForm::Filter_BaseModeComboBox, 1), {}, true},
        {"version contained", combo(&TcMainForm::Filter_VersionComboBox, 4), {}, true},
        {"version case-sensitive", combo(&TcMainForm::Filter_VersionComboBox, 4),
         with([](ServerFields& s) { s.version = "etqw 1.4"; }), false},
        {"passworded checked, no password",
         box(&TcMainForm::Filter_PasswordedCheckBox, S::Checked),
         {},
         false},
        {"passworded checked", box(&TcMainForm::Filter_PasswordedCheckBox, S::Checked),
         with([](ServerFields& s) { s.passworded = "#"; }), true},
        {"full checked, 32 of 32", box(&TcMainForm::Filter_FullServerCheckBox, S::Checked),
         with([](ServerFields& s) { s.num = "32", s.max = "32"; }), true},
        {"full checked, 33 of 32", box(&TcMainForm::Filter_FullServerCheckBox, S::Checked),
         with([](ServerFields& s) { s.num = "33", s.max = "32"; }), true},
        {"full checked, 31 of 32", box(&TcMainForm::Filter_FullServerCheckBox, S::Checked),
         with([](ServerFields& s) { s.num = "31", s.max = "32"; }), false},
        {"full unchecked, 32 of 32", box(&TcMainForm::Filter_FullServerCheckBox, S::Unchecked),
         with([](ServerFields& s) { s.num = "32", s.max = "32"; }), false},
        {"full unchecked, 31 of 32", box(&TcMainForm::Filter_FullServerCheckBox, S::Unchecked),
         with([](ServerFields& s) { s.num = "31", s.max = "32"; }), true},
        {"empty checked, no players", box(&TcMainForm::Filter_EmptyServerCheckBox, S::Checked),
         with([](ServerFields& s) { s.num = "0"; }), true},
        {"empty unchecked, no players", box(&TcMainForm::Filter_EmptyServerCheckBox, S::Unchecked),
         with([](ServerFields& s) { s.num = "0"; }), false},
        {"bots checked, bots off", box(&TcMainForm::Filter_BotServerCheckBox, S::Checked), {}, false},
        {"bots unchecked, bots off", box(&TcMainForm::Filter_BotServerCheckBox, S::Unchecked), {}, true},
    };
    // Counts up so that each case registers a server of its own and no row carries fields from an
    // earlier answer.
    int port = 100;
    for (const OneTest& c : cases) {
        // Has to come before the case sets its controls: without it the settings of earlier cases
        // would add up and the later results would no longer show one test on its own.
        form().ResetFiltersButtonClick(nullptr);
        TServerClass* server = addServer("127.0.9.100:" + std::to_string(port++), c.server);
        c.set(form());
        EXPECT_EQ(passes(server), c.passes) << c.what;
    }
}

// Without an answer there are no counts to compare, so the server is neither full nor not full.
// Both states of each box turn it away, instead of Unchecked letting it through as the mere
// opposite of Checked.
TEST_F(FiltersTest, AServerThatHasNotAnsweredFailsTheCountTestsBothWays) {
    form().CheckAndAddServer("127.0.9.9:9");
    TServerClass* silent = ServerManager->find("127.0.9.9", "9");
    for (TCheckBox* box : {&form().Filter_FullServerCheckBox, &form().Filter_EmptyServerCheckBox,
                           &form().Filter_BotServerCheckBox}) {
        for (TCheckBoxState state : {TCheckBoxState::Checked, TCheckBoxState::Unchecked}) {
            // Brings the boxes tried before back to rest, so that a failure can come only from the
            // one set next.
            form().ResetFiltersButtonClick(nullptr);
            box->setState(state);
            EXPECT_FALSE(passes(silent)) << box->name();
        }
    }
    form().ResetFiltersButtonClick(nullptr);
    // The ping test treats a server without an answer likewise: having no measured ping does not
    // count as a low one.
    form().Filter_PingComboBox.setItemIndex(5);
    EXPECT_FALSE(passes(silent));
}

TEST_F(FiltersTest, FriendsAreMasksAndABadMaskMatchesNobody) {
    ServerFields s;
    s.players = {"Bob", "Carl"};
    TServerClass* server = addServer("127.0.9.1:1", s);
    form().Filter_ScanForFriendsCheckBox.setState(TCheckBoxState::Checked);
    // With no masks in the list nobody is a friend, so asking for friends turns the server away.
    EXPECT_FALSE(passes(server));
    form().NickListBox.add("bo?");
    EXPECT_TRUE(passes(server));
    // Unchecked asks for servers without friends, and "bo?" has just made Bob one.
    form().Filter_ScanForFriendsCheckBox.setState(TCheckBoxState::Unchecked);
    EXPECT_FALSE(passes(server));

    form().NickListBox.clear();
    form().NickListBox.add("[bob");  // not a valid mask
    form().Filter_ScanForFriendsCheckBox.setState(TCheckBoxState::Checked);
    EXPECT_FALSE(passes(server));
    // The invalid mask is passed over and does not end the search: "c*" still finds Carl while
    // "[bob" stays in the list.
    form().NickListBox.add("c*");
    EXPECT_TRUE(passes(server));
}

// "bo?" needs three characters, in either letter case: Bob and BOX fit, Bobby has two too many and
// Bo is one short.
TEST_F(FiltersTest, AQuestionMarkStandsForExactlyOneCharacter) {
    form().NickListBox.add("bo?");
    EXPECT_TRUE(form().IsFriendName("Bob"));
    EXPECT_TRUE(form().IsFriendName("BOX"));
    EXPECT_FALSE(form().IsFriendName("Bobby"));
    EXPECT_FALSE(form().IsFriendName("Bo"));

    ServerFields s;
    s.players = {"Bobby", "Carl"};
    TServerClass* server = addServer("127.0.9.1:1", s);
    form().Filter_ScanForFriendsCheckBox.setState(TCheckBoxState::Checked);
    // Neither player fits the mask, so the server counts as one without friends: it fails with
    // Checked and passes with Unchecked, the reverse of a server where Bob plays.
    EXPECT_FALSE(passes(server));
    form().Filter_ScanForFriendsCheckBox.setState(TCheckBoxState::Unchecked);
    EXPECT_TRUE(passes(server));
}

TEST_F(FiltersTest, PassesWithAnInvalidMaskEndWithTheDefaultCursor) {
    ServerFields s;
    s.players = {"Bob"};
    TServerClass* server = addServer("127.0.9.1:1", s);
    form().NickListBox.add("[bob");  // an unclosed set
    form().NickListBox.add("[]x");   // an empty set
    for (TCheckBoxState state : {TCheckBoxState::Checked, TCheckBoxState::Unchecked}) {
        // Emptied for each pass, so that the last cursor recorded below belongs to this pass and
        // not to the one before.
        view.cursors.clear();
        form().Filter_ScanForFriendsCheckBox.setState(state);
        form().FilterNowButtonClick(&form().FilterNowButton);
        // The pass ran to its end: the cursor is back, the view redraws, nothing was shown. (The
        // hourglass may already be up for the master request that start-up began.)
        ASSERT_FALSE(view.cursors.empty());
        EXPECT_EQ(view.cursors.back(), TCursor::Default);
        EXPECT_EQ(Screen.cursor(), TCursor::Default);
        EXPECT_FALSE(form().Filtered_ServerListView.updating());
        EXPECT_TRUE(view.messageBoxes.empty());
        // Neither mask is valid, so Bob is no friend: asking for friends leaves 0 rows, asking for
        // none leaves the 1 server.
        EXPECT_EQ(form().Filtered_ServerListView.count(), state == TCheckBoxState::Checked ? 0 : 1);
        // A rewrite of the row from an answer re-filters it the same way.
        form().PushServerInfoIntoListView(server);
        EXPECT_EQ(form().Filtered_ServerListView.count(), state == TCheckBoxState::Checked ? 0 : 1);
    }
}

// This comparison is stricter than the one that keeps duplicates out of the favourites: a
// different letter case or a trailing blank is enough to miss, and only the third entry equals the
// address byte for byte.
TEST_F(FiltersTest, FavouritesMatchTheAddressExactly) {
    TServerClass* server = addServer("host.Example:27733");
    form().Filter_FavoritServerCheckBox.setState(TCheckBoxState::Checked);
    form().FavoritesListBox.add("host.example:27733");
    form().FavoritesListBox.add("host.Example:27733 ");
    EXPECT_FALSE(passes(server));
    form().FavoritesListBox.add("host.Example:27733");
    EXPECT_TRUE(passes(server));
}

TEST_F(FiltersTest, FilterNowShowsCopiesAndNoFilterGoesBack) {
    ServerFields big;
    big.name = "Big";
    ServerFields small;
    small.name = "Small";
    TServerClass* a = addServer("127.0.9.1:1", big);
    addServer("127.0.9.2:2", small);
    // Selected in the main list before the pass, so that the copy can be checked for taking the
    // selection over.
    form().ServerListView.setSelected(form().ServerListView.findData(a));
    form().Filter_NameEdit.setText("big");
    form().FilterNowButtonClick(&form().FilterNowButton);

    EXPECT_TRUE(FilterActive);
    EXPECT_TRUE(form().FilterCheckBox.checked());
    EXPECT_TRUE(form().Filtered_ServerListView.visible());
    EXPECT_FALSE(form().ServerListView.visible());
    ASSERT_EQ(form().Filtered_ServerListView.count(), 1);
    // Valid only until the row is filtered out further down; the checks on it have to stay before
    // that.
    TListItem* copy = form().Filtered_ServerListView.item(0);
    // The copy points to the same server as the main row, which is how findData can find it in
    // either list.
    EXPECT_EQ(copy->data(), a);
    EXPECT_EQ(copy->subItems(), form().ServerListView.findData(a)->subItems());
    EXPECT_TRUE(copy->selected());
    // While filtering is on the caption gives the rows that pass and then the total: 1 of 2 here.
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (1) (2)");

    // An answer that no longer passes takes the copy away.
    a->Name = "Renamed";
    // Rewrites the main row from the server's fields and tests it again at once. "Renamed" does
    // not contain "big", so the copy goes without another press of Filter Now.
    form().PushServerInfoIntoListView(a);
    EXPECT_EQ(form().Filtered_ServerListView.count(), 0);
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (0) (2)");

    form().NoFilterButtonClick(nullptr);
    EXPECT_FALSE(FilterActive);
    EXPECT_FALSE(form().FilterCheckBox.checked());
    EXPECT_TRUE(form().ServerListView.visible());
    EXPECT_FALSE(form().Filtered_ServerListView.visible());
    // Going back to the main list also drops the selection made there before filtering.
    EXPECT_EQ(form().ServerListView.selected(), nullptr);
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (2)");
    EXPECT_EQ(view.focus.back(), "SendEditMemo");
}

// With no rows to test, filtering still goes on and the views still change places; the handler
// also accepts a null sender.
TEST_F(FiltersTest, FilterNowOnAnEmptyListShowsTheEmptyFilteredView) {
    form().FilterNowButtonClick(nullptr);
    EXPECT_TRUE(FilterActive);
    EXPECT_TRUE(form().Filtered_ServerListView.visible());
    EXPECT_FALSE(form().ServerListView.visible());
    EXPECT_EQ(form().Filtered_ServerListView.count(), 0);
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (0) (0)");
}

TEST_F(FiltersTest, NoFilterThenFilterNowUpdatesTheCopiesThatAreLeft) {
    ServerFields s;
    TServerClass* a = addServer("127.0.9.1:1", s);
    TServerClass* b = addServer("127.0.9.2:2", s);
    form().FilterNowButtonClick(nullptr);
    ASSERT_EQ(form().Filtered_ServerListView.count(), 2);
    // Kept to show later that the second pass reuses this very row; a rebuilt view would hold the
    // right text too, but in a new item.
    TListItem* copyOfA = form().Filtered_ServerListView.findData(a);

    form().NoFilterButtonClick(nullptr);
    // While filtering is off the copies stay, hidden and no longer updated.
    s.name = "Alpha renamed";
    showAnswer(form(), a, s);
    EXPECT_EQ(form().Filtered_ServerListView.count(), 2);
    // Column 1 holds the name; the old text shows that the new answer reached the main row only.
    EXPECT_EQ(copyOfA->subItem(1), "Alpha");
    // Deleting a server does reach the hidden copies, unlike an update; a copy left behind would
    // still point to the deleted server.
    form().DeleteServerFromBrowser(b);
    EXPECT_EQ(form().Filtered_ServerListView.count(), 1);

    form().FilterNowButtonClick(nullptr);
    ASSERT_EQ(form().Filtered_ServerListView.count(), 1);
    // The same row, brought up to date: the view was not rebuilt.
    EXPECT_EQ(form().Filtered_ServerListView.item(0), copyOfA);
    EXPECT_EQ(copyOfA->subItem(1), "Alpha renamed");
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (1) (1)");
}

TEST_F(FiltersTest, ResetWhileFilteringChangesNothingUntilRowsAreTestedAgain) {
    ServerFields big;
    big.name = "Big";
    TServerClass* a = addServer("127.0.9.1:1", big);
    TServerClass* small = addServer("127.0.9.2:2");
    form().Filter_NameEdit.setText("big");
    form().FilterNowButtonClick(nullptr);
    ASSERT_EQ(form().Filtered_ServerListView.count(), 1);

    // Sets the controls back but starts no pass, so the view goes on showing the result for "big".
    form().ResetFiltersButtonClick(nullptr);
    EXPECT_TRUE(FilterActive);
    EXPECT_TRUE(form().FilterCheckBox.checked());
    EXPECT_TRUE(form().Filtered_ServerListView.visible());
    EXPECT_EQ(form().Filtered_ServerListView.count(), 1);
    EXPECT_EQ(form().Filtered_ServerListView.item(0)->data(), a);
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (1) (2)");

    // The next test of a row uses the reset values.
    form().PushServerInfoIntoListView(small);
    // The small server was turned away by the name text; that is blank now, so testing its row
    // again adds its copy, and the first number in the caption grows with it.
    EXPECT_EQ(form().Filtered_ServerListView.count(), 2);
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (2) (2)");
}

TEST_F(FiltersTest, ShowHideFiltersTogglesThePanelAndFocusesOnlyWithASender) {
    // The panel starts hidden, so the first call shows it; the caption names what the next press
    // will do, not the present state.
    form().ToggleFiltersButtonClick(nullptr);
    EXPECT_TRUE(form().FilterPanel.visible());
    EXPECT_EQ(form().ToggleFiltersButton.caption(), "Hide Filters");
    // Taken after the call without a sender, so the one extra focus call counted below belongs to
    // the click, which passes the button as sender.
    const std::size_t focusCalls = view.focus.size();
    form().ToggleFiltersButton.click();
    EXPECT_FALSE(form().FilterPanel.visible());
    EXPECT_EQ(form().ToggleFiltersButton.caption(), "Show Filters");
    EXPECT_EQ(view.focus.size(), focusCalls + 1);
}

}  // namespace
