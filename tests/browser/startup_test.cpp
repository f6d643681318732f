// Start-up and shutdown of the main window, seen through their effects: the list files, the status
// log and its file, the tabs and the status panels.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/text.h"
#include "query/serverclass.h"
#include "query/servermanager.h"
#include "settings/encryptedvalue.h"
#include "statuslog/channel.h"
#include "support/loopbacksocket.h"
#include "support/mainformfixture.h"
#include "support/scripted_view.h"

namespace {

class StartupTest : public MainFormFixture {};

TEST_F(StartupTest, NoListFilesStartsEmptyAndWritesBothAtShutdown) {
    TcMainForm& f = createForm();
    EXPECT_EQ(f.FavoritesListBox.count(), 0);
    EXPECT_EQ(f.NickListBox.count(), 0);
    EXPECT_EQ(f.caption(), "Veskarn Public Beta 1");
    ASSERT_EQ(f.ChatChannelTabControl.tabCount(), 1);
    EXPECT_EQ(f.ChatChannelTabControl.tab(0), "#System");
    EXPECT_EQ(f.ChatChannelTabControl.tag(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.StatusBar1.panelText(i), "0") << i;
    EXPECT_EQ(f.StatusBar1.panelText(4), "Update: OFF");
    // The first master request went out at start-up and was logged.
    EXPECT_TRUE(systemLogHas("Connecting to 127.0.0.1:" + masterPort));
    EXPECT_TRUE(fileExists("#System.log"));

    destroyForm();
    EXPECT_EQ(readFile("friends.lst"), "");
    EXPECT_EQ(readFile("favorites.lst"), "");
}

TEST_F(StartupTest, FavoritesAreTrimmedRegisteredInReverseAndWrittenBackWithCrLf) {
    writeFile("favorites.lst", "  127.0.0.2:27733  \n   \nA:1\r\nB:2\rC:3\n127.0.0.2:27733");
    TcMainForm& f = createForm();
    const std::vector<std::string> expected = {"127.0.0.2:27733", "A:1", "B:2", "C:3", "127.0.0.2:27733"};
    EXPECT_EQ(f.FavoritesListBox.items(), expected);
    // One server per address, rows in reverse file order.
    ASSERT_EQ(f.ServerListView.count(), 4);
    EXPECT_EQ(f.ServerListView.item(0)->subItem(7), "127.0.0.2:27733");
    EXPECT_EQ(f.ServerListView.item(1)->subItem(7), "C:3");
    EXPECT_EQ(f.ServerListView.item(2)->subItem(7), "B:2");
    EXPECT_EQ(f.ServerListView.item(3)->subItem(7), "A:1");
    EXPECT_EQ(ServerManager->AllServers().size(), 4u);

    destroyForm();
    EXPECT_EQ(readFile("favorites.lst"), "127.0.0.2:27733\r\nA:1\r\nB:2\r\nC:3\r\n127.0.0.2:27733\r\n");
}

TEST_F(StartupTest, FriendsKeepTheirBlanksAreSortedAndBlankLinesGo) {
    writeFile("friends.lst", "zed\n  Bob  \n\t \nalice\n[ab]*\n");
    TcMainForm& f = createForm();
    // Sorted without regard to case; blanks and punctuation come before the letters.
    const std::vector<std::string> expected = {"  Bob  ", "[ab]*", "alice", "zed"};
    EXPECT_EQ(f.NickListBox.items(), expected);
    destroyForm();
    EXPECT_EQ(readFile("friends.lst"), "  Bob  \r\n[ab]*\r\nalice\r\nzed\r\n");
}

TEST_F(StartupTest, ALargeFriendsFileIsSortedInOnePassKeepingEqualMasksInFileOrder) {
    // 113,000 masks far from sorted order; the last 13,000 repeat earlier ones in capitals, which the
    // list's order holds equal; blank lines among them go.
    std::vector<std::string> masks;
    std::string file;
    for (int i = 0; i < 113000; ++i) {
        masks.push_back((i < 100000 ? "friend*" : "FRIEND*") + std::to_string(i * 7919 % 100000));
        file += masks.back() + (i % 1000 == 0 ? "\n \r\n" : "\n");
    }
    writeFile("friends.lst", file);
    TcMainForm& f = createForm();
    const std::vector<std::string>& items = f.NickListBox.items();
    ASSERT_EQ(items.size(), masks.size());
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return plat::localeCompareText(a, b) < 0;
    }));
    for (std::size_t i = 100000; i < masks.size(); i += 997) {
        const auto first = std::find(items.begin(), items.end(), "friend*" + masks[i].substr(7));
        ASSERT_NE(first, items.end()) << masks[i];
        EXPECT_EQ(*(first + 1), masks[i]);
    }
    std::vector<std::string> sortedMasks = masks;
    std::vector<std::string> sortedItems = items;
    std::sort(sortedMasks.begin(), sortedMasks.end());
    std::sort(sortedItems.begin(), sortedItems.end());
    EXPECT_EQ(sortedItems, sortedMasks);
}

TEST_F(StartupTest, AnUnsafeSettingsKeyFileIsRefusedAndStartUpGoesOn) {
    const std::string key = path("kalvoren.key");
    const struct {
        const char* what;
        std::function<void()> make;
        std::string says;
    } cases[] = {
        // Opened for reading without O_NONBLOCK, a FIFO would hold start-up until someone writes to it.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0); },
         " is not a regular file; put the key file itself in its place"},
        {"a symbolic link",
         [&] {
             writeFile("elsewhere.key", std::string(56, 'k'));
             ::chmod(path("elsewhere.key").c_str(), 0600);
             std::filesystem::create_symlink(path("elsewhere.key"), key);
         },
         " is a symbolic link; put the key file itself in its place"},
        {"readable by others",
         [&] {
             writeFile("kalvoren.key", std::string(56, 'k'));
             ::chmod(key.c_str(), 0644);
         },
         " is open to other users; make it readable and writable by its owner only (chmod 600 " + key + ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(key);
        c.make();
        struct stat before {};
        ASSERT_EQ(::lstat(key.c_str(), &before), 0);
        view.messageBoxes.clear();
        TcMainForm& f = createForm();
        ASSERT_EQ(view.messageBoxes.size(), 1u);
        EXPECT_EQ(view.messageBoxes[0].text,
                  "The settings key file " + key + c.says +
                      ". It is left as it is; until then the stored password cannot be read");
        EXPECT_EQ(f.SettingsKey, CipherKeyArray{});
        // The rest of start-up ran: the status log and the first master request.
        EXPECT_TRUE(systemLogHas("Connecting to 127.0.0.1:" + masterPort));
        destroyForm();
        struct stat after {};
        ASSERT_EQ(::lstat(key.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_ino, before.st_ino);
    }
}

TEST_F(StartupTest, AnUnreadableListFileIsReportedAndNotOverwritten) {
    // A folder where the file should be: it exists but cannot be read as a file.
    std::filesystem::create_directory(path("friends.lst"));
    writeFile("favorites.lst", "127.0.0.2:27733\n");
    TcMainForm& f = createForm();
    EXPECT_EQ(f.NickListBox.count(), 0);
    EXPECT_TRUE(systemLogHas("Unable to read " + path("friends.lst")));
    // Start-up went on: favourites, registry and the browser.
    EXPECT_EQ(f.ServerListView.count(), 1);
    destroyForm();
    EXPECT_TRUE(std::filesystem::is_directory(path("friends.lst")));
    EXPECT_EQ(readFile("favorites.lst"), "127.0.0.2:27733\r\n");
}

// A view that runs a check at each message box, while the code that raised it is still running.
class MessageMomentView : public ScriptedView {
public:
    std::function<void()> atMessage;
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        if (atMessage) atMessage();
        return ScriptedView::messageBox(text, caption, flags);
    }
};

TEST_F(StartupTest, ShutdownWritesTheListsThenClosesTheChatThenStopsTheBrowser) {
    writeFile("friends.lst", "Bob\n");
    writeFile("favorites.lst", "127.0.0.2:27733\n");
    TcMainForm& f = createForm();

    // A chat connection to a loopback listener of the test's.
    fakes::Fd listener = fakes::bindLoopback(SOCK_STREAM, "127.0.0.2", 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    f.ChatSocket = std::make_unique<TWSocket>();
    f.ChatSocket->setProto("tcp");
    f.ChatSocket->setAddr("127.0.0.2");
    f.ChatSocket->setPort(std::to_string(fakes::boundPort(listener.get())));
    f.ChatSocket->connect();
    fakes::Fd chatPeer;
    ASSERT_TRUE(pumpUntil([&] {
        if (!chatPeer.valid())
            chatPeer = fakes::Fd(::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK));
        return chatPeer.valid() && f.ChatSocket->state() == TWSocket::State::Connected;
    }));
    // The peer has read end of file once the client closed.
    auto chatClosed = [&] {
        char byte;
        return ::recv(chatPeer.get(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    };
    auto browserOn = [&] { return f.StatusBar1.panelText(4) != "Browser: OFF"; };

    // The favourites file, written last of the lists, cannot replace the folder now in its place: its
    // failure is shown while the shutdown is at that step.
    std::filesystem::remove(path("favorites.lst"));
    std::filesystem::create_directory(path("favorites.lst"));
    writeFile("favorites.lst/keep", "");
    MessageMomentView moments;
    int messages = 0;
    moments.atMessage = [&] {
        ++messages;
        EXPECT_EQ(readFile("friends.lst"), "Bob\r\n");
        EXPECT_FALSE(chatClosed());
        EXPECT_TRUE(browserOn());
    };
    int browserStops = 0;
    f.StatusBar1.observer = [&](const Change&) {
        if (browserOn() || browserStops++ > 0) return;
        EXPECT_EQ(messages, 1);
        EXPECT_TRUE(chatClosed());
        EXPECT_EQ(f.ChatSocket, nullptr);
    };
    destroyForm();
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(browserStops, 1);
}

TEST_F(StartupTest, TheSystemLogFileHoldsThisRunsLinesOnly) {
    writeFile("#System.log", "[00:00:00] an old run\r\n");
    TcMainForm& f = createForm();
    f.AddToIrcLogFormatted(0, "one");
    f.AddToIrcLogFormatted(-1, "two");
    const std::string file = readFile("#System.log");
    EXPECT_EQ(file.find("an old run"), std::string::npos);
    std::string expected;
    for (const std::string& line : ChannelMaster->findById(0)->Log) expected += line + "\r\n";
    EXPECT_EQ(file, expected);
    EXPECT_EQ(withoutTimeStamp(ChannelMaster->findById(0)->Log.back()), "two");
}

TEST_F(StartupTest, TheTopBandRefusesToShrinkBelowOneHundredPixels) {
    TcMainForm& f = createForm();
    EXPECT_FALSE(f.Splitter1.tryResize(99));
    EXPECT_TRUE(f.Splitter1.tryResize(100));
    EXPECT_EQ(f.ChatChannelTabControl.height(), 100);
}

// The send button keeps its 59 x 16 pixels at the panel's left edge, the send box takes the rest
// beside it however wide the panel grows; long log lines wrap.
TEST_F(StartupTest, SendPanelPlacesAndTheWrappingLog) {
    TcMainForm& f = createForm();
    const TControl& send = f.SendChatMsgButton;
    EXPECT_EQ(send.align(), TAlign::None);
    EXPECT_EQ((std::vector<int>{send.left(), send.top(), send.width(), send.height()}),
              (std::vector<int>{0, 3, 59, 16}));
    f.TypeChatPanel.setWidth(f.TypeChatPanel.width() + 200);
    const TControl& input = f.SendEditMemo;
    EXPECT_EQ((std::vector<int>{input.left(), input.top(), input.width(), input.height()}),
              (std::vector<int>{59, 0, f.TypeChatPanel.width() - 59, 22}));
    EXPECT_EQ(send.width(), 59);
    EXPECT_TRUE(f.DisplayMemo.wordWrap());
}

TEST_F(StartupTest, AboutShowsTheProgramAndItsNotice) {
    TcMainForm& f = createForm();
    f.About1.click();
    ASSERT_EQ(view.messageBoxes.size(), 1u);
    EXPECT_EQ(view.messageBoxes[0].text.rfind("Veskarn Public Beta 1\r\n", 0), 0u);
}

}  // namespace
