// Chat channels and their users: adding, naming, topics, removal, and the chat user list.
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/commands.h"
#include "platform/text.h"
#include "statuslog/channel.h"
#include "support/mainformfixture.h"

namespace {

class ChannelsTest : public MainFormFixture {
protected:
    ChannelsTest() { createForm(); }

    static std::vector<std::string> logOf(std::int32_t id) {
        std::vector<std::string> lines;
        if (const TChannel* channel = ChannelMaster->findById(id))
            for (const std::string& line : channel->Log) lines.push_back(withoutTimeStamp(line));
        return lines;
    }
    static std::vector<std::string> usersOf(std::int32_t id) { return ChannelMaster->findById(id)->Users; }
    const std::vector<std::string>& tabs() { return form().ChatChannelTabControl.tabs(); }
    std::string selectedTab() {
        const TTabControl& t = form().ChatChannelTabControl;
        return t.tabIndex() < 0 ? std::string("(none)") : t.tab(t.tabIndex());
    }
    // A named chat channel with a log line, which is then on display.
    void addNamed(std::int32_t id, const std::string& name) {
        ASSERT_TRUE(form().AddChannel(id));
        form().SetChannelName(std::to_string(id) + " " + name);
        form().AddToIrcLogFormatted(id, "in " + name);
    }
};

TEST_F(ChannelsTest, AddChannelCreatesOnceAndEmptiesUsersOnRejoin) {
    TcMainForm& f = form();
    f.AddUserToChannel("0 Sys");
    EXPECT_FALSE(f.AddChannel(-1));
    EXPECT_FALSE(f.AddChannel(0));
    EXPECT_TRUE(usersOf(0).empty());

    addNamed(5, "#Lobby");
    f.AddUserToChannel("5 Alice");
    EXPECT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{"Alice"});
    EXPECT_FALSE(f.AddChannel(5));
    EXPECT_TRUE(usersOf(5).empty());
    EXPECT_TRUE(f.ChannelNickListBox.items().empty());
    EXPECT_EQ(ChannelMaster->findById(5)->Name, "#Lobby");
    EXPECT_EQ(logOf(5), (std::vector<std::string>{"in #Lobby", "** Joins: Alice"}));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"#System", "#Lobby"}));

    // A new channel goes to the end of the list, without a tab until it is named.
    EXPECT_TRUE(f.AddChannel(9));
    EXPECT_EQ(ChannelMaster->Channels.back()->ID, 9);
    EXPECT_EQ(tabs().size(), 2u);
}

TEST_F(ChannelsTest, NamingAddsATabOnceThenRenamesItInPlace) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    addNamed(6, "#Maps");
    EXPECT_EQ(tabs(), (std::vector<std::string>{"#System", "#Lobby", "#Maps"}));
    EXPECT_EQ(selectedTab(), "#Maps");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 6);
    EXPECT_EQ(f.DisplayMemo.lines().size(), 1u);

    f.SetChannelName("5 #Hall");
    EXPECT_EQ(tabs(), (std::vector<std::string>{"#System", "#Hall", "#Maps"}));
    EXPECT_EQ(selectedTab(), "#Hall");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 5);
    ASSERT_EQ(f.DisplayMemo.lines().size(), 1u);
    EXPECT_EQ(withoutTimeStamp(f.DisplayMemo.lines()[0]), "in #Lobby");

    // Arguments that name nothing change nothing.
    for (const char* argument : {"5", "5 ", "-1 #X", "7 #X", "x #X", " 5 #X", ""}) {
        f.SetChannelName(argument);
        EXPECT_EQ(tabs(), (std::vector<std::string>{"#System", "#Hall", "#Maps"})) << argument;
        EXPECT_EQ(ChannelMaster->findById(5)->Name, "#Hall") << argument;
    }
}

TEST_F(ChannelsTest, TheStatusLogCanBeRenamedAndStillGetsItsMessages) {
    TcMainForm& f = form();
    f.SetChannelName("0 #Status");
    EXPECT_EQ(tabs(), std::vector<std::string>{"#Status"});
    f.AddToIrcLogFormatted(0, "after the rename");
    EXPECT_EQ(logOf(0).back(), "after the rename");
    EXPECT_NE(readFile("#Status.log").find("after the rename"), std::string::npos);
    EXPECT_EQ(readFile("#System.log").find("after the rename"), std::string::npos);

    // Back to the old name: its file is brought up to the whole log again, not appended to.
    f.SetChannelName("0 #System");
    f.AddToIrcLogFormatted(0, "back again");
    std::string whole;
    for (const std::string& line : ChannelMaster->findById(0)->Log) whole += line + "\r\n";
    EXPECT_EQ(readFile("#System.log"), whole);
}

TEST_F(ChannelsTest, RemovingTheChannelOnDisplayShowsTheOneBefore) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    f.AddUserToChannel("5 Alice");
    addNamed(6, "#Maps");
    f.AddUserToChannel("6 Bob");
    ASSERT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{"Bob"});

    EXPECT_TRUE(f.RemoveChannel(6));
    EXPECT_EQ(tabs(), (std::vector<std::string>{"#System", "#Lobby"}));
    EXPECT_EQ(selectedTab(), "#Lobby");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 5);
    EXPECT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{"Alice"});
    EXPECT_EQ(withoutTimeStamp(f.DisplayMemo.lines().back()), "** Joins: Alice");
    EXPECT_TRUE(fileExists("#Maps.log"));

    EXPECT_FALSE(f.RemoveChannel(6));
    EXPECT_FALSE(f.RemoveChannel(0));
    EXPECT_FALSE(f.RemoveChannel(-2));
    EXPECT_NE(ChannelMaster->findById(0), nullptr);
}

TEST_F(ChannelsTest, RemoveAllChannelsKeepsOnlyTheStatusLog) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    ASSERT_TRUE(f.AddChannel(7));  // never named: no tab to delete
    addNamed(6, "#Maps");
    f.ChatChannelTabControl.setTabIndex(1);
    f.ChatChannelTabControlChange(nullptr);

    f.RemoveAllChannels();
    ASSERT_EQ(ChannelMaster->Channels.size(), 1u);
    EXPECT_EQ(ChannelMaster->Channels[0]->Name, "#System");
    EXPECT_EQ(tabs(), std::vector<std::string>{"#System"});
    EXPECT_EQ(selectedTab(), "#System");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 0);
}

TEST_F(ChannelsTest, TopicIsSetAndLoggedToItsChannel) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    f.SetChannelTopic("5 maps  and more");
    f.SetChannelTopic("5 ");
    f.SetChannelTopic("8 elsewhere");
    f.SetChannelTopic("-1 nowhere");
    EXPECT_EQ(ChannelMaster->findById(5)->Topic, "");
    EXPECT_EQ(logOf(5), (std::vector<std::string>{"in #Lobby", "** Topic: maps  and more", "** Topic: "}));
    f.SetChannelArenaStatus(5, 3);
    f.SetChannelArenaStatus(8, 4);
    EXPECT_EQ(ChannelMaster->findById(5)->ArenaStatus, 3);
}

TEST_F(ChannelsTest, UsersJoinAndPartByNickWithoutLetterCase) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    f.AddUserToChannel("5 zed");
    f.AddUserToChannel("5 Alice");
    f.AddUserToChannel("5 Alice");
    f.AddUserToChannel("5 a=b");
    f.AddUserToChannel("5 ");
    f.AddUserToChannel("9 Nobody");
    EXPECT_EQ(usersOf(5), (std::vector<std::string>{"zed=", "Alice=", "Alice=", "a=b="}));
    // Sorted for display; an entry's name ends at its first "=".
    EXPECT_EQ(f.ChannelNickListBox.items(), (std::vector<std::string>{"a b=", "Alice", "Alice", "zed"}));

    f.RemoveUserFromChannel("5 ALICE");
    f.RemoveUserFromChannel("5 Carol");
    f.RemoveUserFromChannel("5 a");
    EXPECT_EQ(usersOf(5), (std::vector<std::string>{"zed=", "Alice="}));
    EXPECT_EQ(f.ChannelNickListBox.items(), (std::vector<std::string>{"Alice", "zed"}));
    const std::vector<std::string> expected = {"in #Lobby",       "** Joins: zed", "** Joins: Alice",
                                               "** Joins: Alice", "** Joins: a=b", "** Parts: ALICE",
                                               "** Parts: a"};
    EXPECT_EQ(logOf(5), expected);
}

TEST_F(ChannelsTest, NicksAreCutTo100Characters) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    const std::string nick(120, 'n');
    f.AddUserToChannel("5 " + nick);
    EXPECT_EQ(usersOf(5), std::vector<std::string>{std::string(100, 'n') + "="});
    f.RemoveUserFromChannel("5 " + nick);
    EXPECT_TRUE(usersOf(5).empty());
}

TEST_F(ChannelsTest, UsersOfAChannelNotOnDisplayAreNotShown) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    addNamed(6, "#Maps");
    f.AddUserToChannel("5 Alice");
    EXPECT_TRUE(f.ChannelNickListBox.items().empty());
    f.ChatChannelTabControl.userSelectTab(1);
    EXPECT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{"Alice"});
}

TEST_F(ChannelsTest, RenameAndPlayingMarkFollowTheNickInEveryChannel) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    addNamed(6, "#Maps");
    addNamed(7, "#Quiet");
    f.AddUserToChannel("5 Bob");
    f.AddUserToChannel("6 x");
    f.AddUserToChannel("6 bob");

    f.SetGameStatusUserInChannels("BOB", true);
    EXPECT_EQ(usersOf(5), std::vector<std::string>{"BOB=(playing)"});
    EXPECT_EQ(usersOf(6), (std::vector<std::string>{"x=", "BOB=(playing)"}));

    f.RenameUserInChannels("bob", "Robert");
    EXPECT_EQ(usersOf(5), std::vector<std::string>{"Robert=(playing)"});
    EXPECT_EQ(usersOf(6), (std::vector<std::string>{"x=", "Robert=(playing)"}));
    EXPECT_EQ(logOf(5).back(), "** bob is now known as Robert");
    EXPECT_EQ(logOf(6).back(), "** bob is now known as Robert");
    EXPECT_EQ(logOf(7), std::vector<std::string>{"in #Quiet"});
    EXPECT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{});  // #Quiet is on display

    f.SetGameStatusUserInChannels("robert", false);
    EXPECT_EQ(usersOf(5), std::vector<std::string>{"robert="});
    const std::size_t lines = logOf(5).size();
    f.SetGameStatusUserInChannels("Nobody", true);
    f.RenameUserInChannels("Nobody", "Somebody");
    EXPECT_EQ(logOf(5).size(), lines);
    EXPECT_EQ(usersOf(5), std::vector<std::string>{"robert="});
}

TEST_F(ChannelsTest, FourThousandJoinsShowSortedWithEqualNicksInJoinOrder) {
    TcMainForm& f = form();
    addNamed(5, "#Lobby");
    // 3,600 nicks far from sorted order, then 400 of them again in capitals, which the list's order
    // holds equal to the first ones.
    std::vector<std::string> joined;
    for (int i = 0; i < 4000; ++i) {
        const std::string number = std::to_string(i * 7919 % 3600);
        joined.push_back((i < 3600 ? "nick" : "NICK") + number);
        f.AddUserToChannel("5 " + joined.back());
    }
    const std::vector<std::string>& shown = f.ChannelNickListBox.items();
    ASSERT_EQ(shown.size(), joined.size());
    std::vector<std::string> sortedShown = shown, sortedJoined = joined;
    std::sort(sortedShown.begin(), sortedShown.end());
    std::sort(sortedJoined.begin(), sortedJoined.end());
    EXPECT_EQ(sortedShown, sortedJoined);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return plat::localeCompareText(a, b) < 0;
    }));
    for (int i = 3600; i < 4000; ++i) {
        const std::string& again = joined[static_cast<std::size_t>(i)];
        const auto first = std::find(shown.begin(), shown.end(), "nick" + again.substr(4));
        ASSERT_NE(first, shown.end()) << again;
        EXPECT_EQ(*(first + 1), again);
    }
    EXPECT_EQ(logOf(5).size(), 4001u);
}

TEST_F(ChannelsTest, AServerNamingAChannelLikeTheStatusLogNeverTakesItsTab) {
    TcMainForm& f = form();
    using Tabs = std::vector<std::string>;
    const auto server = [](const char* line) {
        EXPECT_TRUE(ExecuteServerCommand(CommandObject, line)) << line;
    };
    server("/JoinDone 5");
    server("/ChanName 5 #SYSTEM");
    EXPECT_EQ(tabs(), (Tabs{"#System", "#SYSTEM"}));
    EXPECT_EQ(selectedTab(), "#SYSTEM");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 5);
    server("/ChanName 5 #evil");
    EXPECT_EQ(tabs(), (Tabs{"#System", "#evil"}));
    server("/ChanName 5 #system");
    server("/PartDone 5");
    EXPECT_EQ(tabs(), Tabs{"#System"});
    // Removed while on display: the tab before it, the status log's, is shown again.
    server("/JoinDone 6");
    server("/ChanName 6 #sYsTeM");
    EXPECT_EQ(tabs(), (Tabs{"#System", "#sYsTeM"}));
    EXPECT_EQ(selectedTab(), "#sYsTeM");
    server("/PartDone 6");
    EXPECT_EQ(tabs(), Tabs{"#System"});
    EXPECT_EQ(ChannelMaster->findById(0)->Name, "#System");
    EXPECT_EQ(selectedTab(), "#System");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 0);

    // The status log itself may still be renamed.
    server("/ChanName 0 #Main");
    EXPECT_EQ(tabs(), Tabs{"#Main"});
    EXPECT_EQ(ChannelMaster->findById(0)->Name, "#Main");
}

}  // namespace
