// The chat session against a fake chat server: connect, the login exchange with the line cipher,
// the receive path, the keep-alive and the ways a session ends.
#include <gtest/gtest.h>

#include <cerrno>

#include "chat/chatfixture.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"
#include "support/loopbacksocket.h"

namespace {

class ChatSessionTest : public ChatFixture {};

TEST_F(ChatSessionTest, ConnectAndDisconnectFollowTheSession) {
    TcMainForm& f = startForm();
    EXPECT_FALSE(f.Connect1.enabled());
    EXPECT_FALSE(f.ChannelNickListBox.visible());
    ASSERT_TRUE(connect());
    EXPECT_TRUE(chatLogHas("Connecting to 127.0.0.5:" + server.portText()));
    EXPECT_TRUE(chatLogHas("Session connected"));
    EXPECT_FALSE(f.Connect1.visible());
    EXPECT_TRUE(f.Disconnect1.visible());
    EXPECT_TRUE(f.Disconnect1.enabled());
    EXPECT_TRUE(f.PingServerTimer.enabled());
    EXPECT_TRUE(f.ChannelNickListBox.visible());
    EXPECT_EQ(view.focus.back(), "SendEditMemo");

    // A second Connect while the socket exists does nothing.
    f.ConnectButtonClick(nullptr);
    EXPECT_TRUE(view.modalForms.empty());

    f.Disconnect1.click();
    EXPECT_EQ(chatLog().back(), "Shutting down");
    ASSERT_TRUE(pumpUntil([&] { return f.ChatSocket == nullptr; }));
    EXPECT_EQ(chatLog().back(), "Session closed");
    EXPECT_EQ(chatLog().end()[-2], "Shutting down");
    EXPECT_EQ(f.ChatSocket, nullptr);
    EXPECT_TRUE(f.Connect1.visible());
    EXPECT_TRUE(f.Connect1.enabled());
    EXPECT_FALSE(f.Disconnect1.visible());
    EXPECT_FALSE(f.PingServerTimer.enabled());
    EXPECT_FALSE(f.ChannelNickListBox.visible());
    EXPECT_TRUE(pumpUntil([&] { return server.closedByPeer(); }));
    EXPECT_EQ(server.accepted(), 1);
}

TEST_F(ChatSessionTest, SendingWithoutACipherPutsTheLineAndCrLfOnTheWire) {
    TcMainForm& f = startForm();
    EXPECT_EQ(f.SendEncryptLine("/ping"), 0);  // no socket yet
    f.ConnectButtonClick(nullptr);
    EXPECT_EQ(f.SendEncryptLine("/ping"), 0);  // still connecting
    EXPECT_EQ(f.StatusBar1.panelText(2), "0");
    ASSERT_TRUE(pumpUntil([&] { return f.Disconnect1.visible(); }));

    EXPECT_EQ(f.SendEncryptLine("/ping"), 7);
    EXPECT_EQ(f.StatusBar1.panelText(2), "7");
    EXPECT_EQ(f.SendEncryptLine(""), 0);
    EXPECT_EQ(f.StatusBar1.panelText(2), "7");
    f.StatusBar1.setPanelText(2, "queue?");
    EXPECT_EQ(f.SendEncryptLine(""), 0);
    EXPECT_EQ(f.StatusBar1.panelText(2), "0");
    // One call is one line on the wire, whatever the text holds.
    EXPECT_EQ(f.SendEncryptLine("/msg:0 a\r\n/password x"), 23);
    ASSERT_TRUE(waitForLines(2));
    EXPECT_EQ(server.received(), "/ping\r\n/msg:0 a  /password x\r\n");
}

TEST_F(ChatSessionTest, LoginExchangeUnderTheLineCipher) {
    TcMainForm& f = startForm();
    f.SecondaryNick = "";
    f.AccountName = "acct";
    f.AccountPassword = "s3cret pw";
    ASSERT_TRUE(connect());

    for (const char* protocol : {"/Protocol", "/PROTOCOL ", "/protocol:x"}) server.sendLine(protocol);
    server.sendLine("/EncryptionLevelRequested");
    ASSERT_TRUE(waitForLines(4));
    EXPECT_EQ(server.lines(), (std::vector<std::string>{"/protocol KV.011", "/protocol KV.011",
                                                        "/protocol KV.011", "/encryptionLevel 0"}));

    // The switch applies from the next line on, in both directions, under the initial key.
    server.sendLine("/EncryptionLevelSet 8");
    server.setKey(initialKey().substr(0, 8));
    ASSERT_TRUE(waitForLog("** Encryption: 64 bit"));
    const std::string sessionKey = "Sess10nKey-0123456789";
    server.sendLine("/Key " + sessionKey);
    server.setKey(sessionKey.substr(0, 8));
    ASSERT_TRUE(waitForLines(7));
    EXPECT_EQ(std::vector<std::string>(server.lines().begin() + 4, server.lines().end()),
              (std::vector<std::string>{"/setnick Tester ", "/accountname acct", "/password s3cret pw"}));
    for (std::size_t i = 4; i < 7; ++i) {
        const std::size_t m = 8 * (server.lines()[i].size() / 8 + 1);
        EXPECT_EQ(server.wireLines()[i].size(), 1 + 4 * ((m + 2) / 3)) << server.lines()[i];
    }

    // The keep-alive, enciphered: "/ping" is 13 characters on the wire.
    advance(300000);
    ASSERT_TRUE(waitForLines(8));
    EXPECT_EQ(server.lines()[7], "/ping");
    EXPECT_EQ(server.wireLines()[7].size(), 13u);

    // A line under the session key is obeyed; a plain one is refused with nothing after the colon.
    server.sendLine("/Info under the session key");
    server.sendRaw("/Info plain\r\n");
    ASSERT_TRUE(waitForLog("** ERROR: Couldn't obey requested cmd from server: "));
    EXPECT_TRUE(chatLogHas("under the session key"));

    // Neither the password nor any key reaches a log or its file.
    destroyForm();
    for (const std::string& secret :
         {std::string("s3cret"), sessionKey.substr(0, 8), initialKey().substr(0, 8)})
        EXPECT_EQ(readFile("#System.log").find(secret), std::string::npos) << secret;
}

TEST_F(ChatSessionTest, ReceivedLinesAreCleanedUpBeforeTheDispatch) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    const std::string refused = "** ERROR: Couldn't obey requested cmd from server: ";
    const struct {
        std::string bytes, logged;
    } cases[] = {
        {"  /Info a b \t \r\n", "a b"},         {"/Info a\rb\r\n", "a b"},        {"\t/Info\n c\r\n", "c"},
        {"/bogus x\r\n", refused + "/bogus x"}, {"hello\r\n", refused + "hello"}, {"\r\n", refused},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        const std::size_t before = chatLog().size();
        server.sendRaw(c.bytes);
        sent += c.bytes.size();
        ASSERT_TRUE(pumpUntil([&] { return chatLog().size() > before; })) << c.bytes;
        EXPECT_EQ(chatLog().back(), c.logged) << c.bytes;
    }
    EXPECT_EQ(f.StatusBar1.panelText(3), std::to_string(sent));
}

TEST_F(ChatSessionTest, AnOverLongLineIsDroppedWholeAndItsTailNeverRunsAsACommand) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    // Padded past the line cap so that, split at the cap, its tail would be a line of its own.
    server.sendRaw("/Msg 0 " + std::string(TWSocket::MaxLineLength, 'a') + "/Info tail\r\n/Info next\r\n");
    ASSERT_TRUE(pumpUntil([&] { return !chatLog().empty() && chatLog().back() == "next"; }));
    EXPECT_TRUE(
        chatLogHas("Chat line longer than " + std::to_string(TWSocket::MaxLineLength) + " bytes dropped"));
    EXPECT_FALSE(chatLogHas("tail"));
    EXPECT_TRUE(f.ChatSocket != nullptr);
}

TEST_F(ChatSessionTest, ARefusedConnectionEndsThroughTheClosedEvent) {
    TcMainForm& f = startForm();
    f.ChatServerPort = std::to_string(fakes::unusedTcpPort(server.ip()));
    f.ConnectButtonClick(nullptr);
    EXPECT_FALSE(f.Connect1.enabled());
    ASSERT_TRUE(waitForLog("Session closed"));
    const std::vector<std::string> log = chatLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log.end()[-2], "Can't connect. Error #" + std::to_string(ECONNREFUSED) + " (" +
                                 plat::socketErrorText(ECONNREFUSED) + ")");
    EXPECT_TRUE(f.Connect1.enabled());
    EXPECT_TRUE(f.Connect1.visible());
    EXPECT_FALSE(f.Disconnect1.visible());
    EXPECT_EQ(f.ChatSocket, nullptr);
}

TEST_F(ChatSessionTest, AConnectionThatCannotStartLetsGoOfItsSocket) {
    TcMainForm& f = startForm();
    f.ChatServerPort = "99999";
    f.ConnectButtonClick(nullptr);
    EXPECT_EQ(chatLog().back(), "Socket Error: ESocketException: Invalid port '99999'");
    EXPECT_FALSE(chatLogHas("Connecting to 127.0.0.5:99999"));
    EXPECT_TRUE(f.Connect1.enabled());
    EXPECT_EQ(f.ChatSocket, nullptr);

    // A host that does not resolve (a zero byte names nothing, so no resolver is asked): the error
    // goes to the caller, and the chat can still connect afterwards.
    f.ChatServerAddress = std::string("127.0.0.5\0x", 11);
    EXPECT_THROW(f.ConnectButtonClick(nullptr), ESocketException);
    EXPECT_EQ(f.ChatSocket, nullptr);
    EXPECT_TRUE(f.Connect1.enabled());
    f.ChatServerAddress = server.ip();
    f.ChatServerPort = server.portText();
    EXPECT_TRUE(connect());
}

TEST_F(ChatSessionTest, WithoutNickOrServerTheSettingsDialogOpensAndNothingMore) {
    TcMainForm& f = startForm();
    const struct {
        std::string nick, address;
        int answer;
    } cases[] = {{"", server.ip(), mrOk}, {"", server.ip(), mrCancel}, {"Tester", "", mrCancel}};
    for (const auto& c : cases) {
        f.Nick = c.nick;
        f.ChatServerAddress = c.address;
        view.answerModal([](TForm&) {}, c.answer);
        const std::size_t before = chatLog().size();
        f.ConnectButtonClick(nullptr);
        EXPECT_TRUE(view.allAnswered());
        EXPECT_EQ(f.ChatSocket, nullptr);
        EXPECT_EQ(chatLog().size(), before);
    }
    EXPECT_EQ(view.modalForms.size(), 3u);
    EXPECT_EQ(server.accepted(), 0);
}

TEST_F(ChatSessionTest, AnInvalidNickClosesTheSessionAtTheKeyCommand) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(f.AddChannel(4));
    f.Nick = "bad-nick";
    server.sendLine("/Key abc");
    ASSERT_TRUE(waitForLog("Session closed"));
    EXPECT_EQ(chatLog().end()[-2], "Closing connection client-side - illegal Nick-name.");
    ASSERT_NE(ChannelMaster->findById(4), nullptr);
    EXPECT_EQ(withoutTimeStamp(ChannelMaster->findById(4)->Log.front()),
              "Closing connection client-side - illegal Nick-name.");
    EXPECT_TRUE(pumpUntil([&] { return server.closedByPeer(); }));
    EXPECT_TRUE(server.received().empty());
    EXPECT_EQ(f.ChatSocket, nullptr);
}

TEST_F(ChatSessionTest, TheServerClosingEndsTheSessionAndTheNextConnectStartsAfresh) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    server.sendLine("/JoinDone 3");
    server.sendLine("/ChanName 3 #Lobby");
    server.sendLine("/Join 3 Alice");
    server.sendLine("/SecurityID 77");
    server.sendLine("/EncryptionLevelSet 4");
    ASSERT_TRUE(waitForLog("** Encryption: 32 bit"));
    EXPECT_EQ(f.ChannelNickListBox.items(), std::vector<std::string>{"Alice"});

    server.closeConnection();
    ASSERT_TRUE(waitForLog("Session closed"));
    EXPECT_TRUE(f.ChannelNickListBox.items().empty());
    EXPECT_EQ(f.ChatSocket, nullptr);
    // The channels and the line state stay until the next connect.
    EXPECT_NE(ChannelMaster->findById(3), nullptr);
    EXPECT_TRUE(f.Encrypted);

    ASSERT_TRUE(connect());
    EXPECT_EQ(ChannelMaster->findById(3), nullptr);
    EXPECT_EQ(f.ChatChannelTabControl.tabs(), std::vector<std::string>{"#System"});
    EXPECT_FALSE(f.Encrypted);
    EXPECT_EQ(f.EncryptionLevel, 0);
    EXPECT_EQ(f.SecurityID, 0);
    EXPECT_EQ(server.accepted(), 2);
}

TEST_F(ChatSessionTest, WithoutTheKeyFileNothingIsEncipheredUnderAMadeUpKey) {
    TcMainForm& f = startForm(false);
    ASSERT_TRUE(connect());
    EXPECT_TRUE(chatLogHas("No chat key: there is no chat key file " + path(ChatKeyFileName) +
                           ". Encrypted chat lines are neither sent nor read."));
    EXPECT_EQ(f.SessionKey, CipherKeyArray{});
    server.sendLine("/EncryptionLevelSet 8");
    ASSERT_TRUE(waitForLog("** Encryption: 64 bit"));
    EXPECT_EQ(f.SendEncryptLine("/ping"), 0);
    // A line under the zero key is refused like any other the client cannot read.
    server.sendLine(fakes::FakeChatServer::encipher("/Info zero key", std::string(8, '\0')));
    ASSERT_TRUE(waitForLog("** ERROR: Couldn't obey requested cmd from server: "));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(ChatSessionTest, ClosingTheWindowClosesTheSessionWithoutItsClosedEvent) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    // The line sent last before the close still reaches the server.
    f.SendEncryptLine("/msg:0 bye");
    destroyForm();
    const std::string log = readFile("#System.log");
    const std::size_t connected = log.find("Session connected");
    ASSERT_NE(connected, std::string::npos);
    EXPECT_EQ(log.find("Session closed", connected), std::string::npos);
    EXPECT_TRUE(pumpUntil([&] { return server.closedByPeer(); }));
    EXPECT_EQ(server.lines(), std::vector<std::string>{"/msg:0 bye"});
}

TEST_F(ChatSessionTest, AnEncipheredLineKeepsItsCrAndLfForTheCommandWhileTheLogWritesBlanks) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    server.sendLine("/EncryptionLevelSet 8");
    server.setKey(initialKey().substr(0, 8));
    ASSERT_TRUE(waitForLog("** Encryption: 64 bit"));
    // Inside the cipher, CR and LF reach the commands: a key may hold them.
    const std::string key = "ab\rc\nd\r\nef";
    server.sendLine("/Key " + key);
    ASSERT_TRUE(waitForLines(3));
    EXPECT_EQ(std::string(f.SessionKey.begin(), f.SessionKey.begin() + key.size()), key);
    server.setKey(key.substr(0, 8));

    const std::string refused = "** ERROR: Couldn't obey requested cmd from server: ";
    server.sendLine("/Info two\r\nlines\rand\nmore");
    server.sendLine("/Nope x\r\ny");
    ASSERT_TRUE(waitForLog(refused + "/Nope x  y"));
    EXPECT_TRUE(chatLogHas("two  lines and more"));
    // One text line each on the display and in the file.
    const std::vector<std::string>& display = f.DisplayMemo.lines();
    ASSERT_GE(display.size(), 2u);
    EXPECT_EQ(withoutTimeStamp(display.end()[-2]), "two  lines and more");
    EXPECT_EQ(withoutTimeStamp(display.back()), refused + "/Nope x  y");
    const std::string file = readFile("#System.log");
    EXPECT_NE(file.find("] two  lines and more\r\n["), std::string::npos);
    EXPECT_NE(file.find("] " + refused + "/Nope x  y\r\n"), std::string::npos);
}

TEST_F(ChatSessionTest, AnEncryptionLevelThatOverflowsAbortsTheSocketAndTheStatusLogSaysWhy) {
    TcMainForm& f = startForm();
    ASSERT_TRUE(connect());
    server.sendLine("/EncryptionLevelSet 268435456");
    ASSERT_TRUE(waitForLog("Session closed"));
    const std::vector<std::string> log = chatLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.end()[-2], "Socket Error: EIntOverflow: Integer overflow");
    EXPECT_EQ(f.ChatSocket, nullptr);
    EXPECT_TRUE(f.Connect1.visible());
    EXPECT_TRUE(pumpUntil([&] { return server.closedByPeer(); }));
}

}  // namespace
