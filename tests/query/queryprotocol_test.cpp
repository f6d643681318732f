// The datagram exchange with fake game servers over loopback: the getInfo query, answers shown in
// the rows and detail views, wrong headers, unknown senders, where queries go, and the automatic
// join that stops and restarts the browser inside the socket's own event.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "queryfixture.h"

using fakes::FakeGameServer;
using fakes::InfoResponse;

namespace {

class QueryProtocolTest : public QueryFixture {};

std::vector<std::string> cells(const TListItem* row) { return row->subItems(); }

// A fake on port 27733 at the first address of the prefix where it is free (other programs may
// hold some).
std::unique_ptr<FakeGameServer> onPort27733(const std::string& prefix) {
    for (int host = 1; host < 255; ++host) {
        try {
            return std::make_unique<FakeGameServer>(prefix + std::to_string(host), 27733);
        } catch (const std::system_error&) {
        }
    }
    return nullptr;
}

TEST_F(QueryProtocolTest, FavouriteIsQueriedAndItsAnswerFillsEveryCellAndTheDetailViews) {
    FakeGameServer fake("127.0.0.2");
    writeFile("favorites.lst", fake.address() + "\r\n");
    start();
    ASSERT_EQ(ServerManager->AllServers().size(), 1u);
    TServerClass* s = ServerManager->AllServers().front().get();
    EXPECT_EQ(status(s), "\xA4") << "the start-up master request counted a missed list";

    // Silent at first, so the answer can be sent 57 ms after the query.
    fake.setMode(FakeGameServer::Mode::Silent);
    SelectedServer = s;
    form().StatusBar1.setPanelText(SentPanel, "4294967295");  // the totals are 64-bit
    form().RefreshServerList();
    tick();
    EXPECT_EQ(status(s), "\xA4*");
    EXPECT_EQ(panel(SentPanel), "4294967305");
    ASSERT_TRUE(pumpUntil([&] { return fake.queries() == 1; }));
    EXPECT_EQ(fake.received().front().bytes, fakes::kGetInfo);

    advance(57);
    const std::string answer = InfoResponse::sample().bytes();
    ASSERT_TRUE(fake.sendTo(answer, "127.0.0.1", form().UDPSocket.boundPort()));
    ASSERT_TRUE(awaitReceived("0"));
    EXPECT_EQ(panel(ReceivedPanel), std::to_string(answer.size()));

    EXPECT_EQ(status(s), "\xA4");
    EXPECT_EQ(cells(rowOf(s)),
              (std::vector<std::string>{"", "Fake Server", "2/24", "57", "valley", "Campaign", "baseETQW-1",
                                        fake.address(), "ETQW 1.5 linux-x86"}));
    EXPECT_EQ(form().ServerListGroupBox.caption(), "Active Servers (1)");
    ASSERT_EQ(form().cvarListView.count(), 8);
    ASSERT_EQ(form().PlayerListView.count(), 2);
    EXPECT_EQ(form().PlayerListView.item(0)->caption(), "Alice");
    EXPECT_EQ(form().PlayerListView.item(0)->subItem(0), "1-50-0");
}

TEST_F(QueryProtocolTest, AnswersAsRowCells) {
    start();
    InfoResponse lastRecordCounted = InfoResponse::sample();
    lastRecordCounted.setCount(lastRecordCounted.bytesThroughLastPlayer());
    InfoResponse passworded = InfoResponse::sample();
    passworded.cvars[3].second = "1";
    InfoResponse sameNames;
    sameNames.cvar("si_map", "valley").cvar("SI_MAP", "maps/quarry").cvar("si_rules", "Custom");
    sameNames.player("^1Bob", {1, 1, 1}).player("bob", {2, 2, 2}).player("^7", {3, 3, 3});
    const struct {
        const char* what;
        std::string datagram;
        std::vector<int> cellIndexes;
        std::vector<std::string> expected;  // P, Name, Players, Map, Rules
    } cases[] = {
        {"count ends on the last player", lastRecordCounted.bytes(), {0, 1, 2}, {"", "Fake Server", "1/24"}},
        {"needs a password", passworded.bytes(), {0, 2}, {"#", "2/24"}},
        {"repeats", sameNames.bytes(), {2, 4, 5}, {"1/", "quarry", "Custom"}},
        {"ends after the header",
         fakes::kInfoResponseHeader + std::string(1, '\0'),
         {0, 1, 2, 4, 5},
         {"", "", "0/", "", ""}},
    };
    std::uint8_t host = 2;
    for (const auto& c : cases) {
        FakeGameServer fake("127.0.0." + std::to_string(host++));
        fake.setMode(FakeGameServer::Mode::Silent);
        TServerClass* s = registerFake(fake);
        s->Name = s->MaxPlayers = s->Map = "stale";
        ASSERT_TRUE(fake.sendTo(c.datagram, "127.0.0.1", form().UDPSocket.boundPort()));
        ASSERT_TRUE(awaitReceived(panel(ReceivedPanel))) << c.what;
        std::vector<std::string> got;
        for (int i : c.cellIndexes) got.push_back(rowOf(s)->subItem(i));
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(QueryProtocolTest, WrongHeaderEmptiesTheListsAndClearsTheMarksButKeepsRowAndViews) {
    start();
    struct Case {
        const char* what;
        FakeGameServer::Mode mode;
        bool lowerCase;
    };
    const Case cases[] = {
        {"another reply's header", FakeGameServer::Mode::WrongHeader, false},
        {"inforesponse in lower case", FakeGameServer::Mode::Answer, true},
        {"garbage", FakeGameServer::Mode::Garbage, false},
    };
    std::uint8_t host = 2;
    for (const Case& c : cases) {
        FakeGameServer fake("127.0.0." + std::to_string(host++));
        TServerClass* s = registerFake(fake);
        SelectedServer = s;
        ASSERT_TRUE(queryAndAwaitReply(s)) << c.what;
        ASSERT_EQ(s->Cvars.count(), 8) << c.what;
        const std::vector<std::string> row = cells(rowOf(s));
        const std::int64_t ping = s->Ping;
        ASSERT_EQ(form().cvarListView.count(), 8);

        fake.setMode(c.mode);
        if (c.lowerCase) fake.response().header = fakes::kLowerCaseHeader;
        advanceToQueryAge(s, 4500);
        ASSERT_TRUE(queryAndAwaitReply(s)) << c.what;
        EXPECT_EQ(s->UnansweredQueries, 0) << c.what;
        EXPECT_EQ(status(s), "") << c.what;
        EXPECT_EQ(s->LastReplyTime, loop.now()) << c.what;
        EXPECT_EQ(s->Cvars.count(), 0) << c.what;
        EXPECT_EQ(s->Players.count(), 0) << c.what;
        EXPECT_EQ(cells(rowOf(s)), row) << c.what;
        EXPECT_EQ(s->Ping, ping) << c.what;
        EXPECT_EQ(form().cvarListView.count(), 8) << c.what;
    }
}

TEST_F(QueryProtocolTest, DatagramsFromUnregisteredSendersAreLoggedAndDropped) {
    start();
    FakeGameServer stranger("127.0.0.3");
    FakeGameServer otherPort("127.0.0.2");
    otherPort.setMode(FakeGameServer::Mode::OtherPort);
    TServerClass* s = registerFake(otherPort);

    const std::string answer = InfoResponse::sample().bytes();
    ASSERT_TRUE(stranger.sendTo(answer, "127.0.0.1", form().UDPSocket.boundPort()));
    ASSERT_TRUE(awaitReceived("0"));
    EXPECT_EQ(panel(ReceivedPanel), std::to_string(answer.size()));
    EXPECT_TRUE(systemLogHas("NOTICE: Reply from server not in ServerManager: " + stranger.address() +
                             ", info discarded."));
    EXPECT_EQ(form().ServerListView.count(), 1);

    ASSERT_TRUE(queryAndAwaitReply(s));  // answered from its second port
    EXPECT_TRUE(systemLogHas("NOTICE: Reply from server not in ServerManager: 127.0.0.2:" +
                             std::to_string(otherPort.otherPort()) + ", info discarded."));
    EXPECT_EQ(s->UnansweredQueries, 1);
    EXPECT_EQ(status(s), "*");
    EXPECT_EQ(s->Cvars.count(), 0);
}

TEST_F(QueryProtocolTest, LoopbackGoesToTheLocalAddressAndAPortThatIsNoNumberTo27733) {
    start();
    FakeGameServer local("127.0.0.2");
    form().LocalAddress = 0x7F000002;
    std::unique_ptr<FakeGameServer> defaultPort = onPort27733("127.77.0.");
    ASSERT_TRUE(defaultPort);
    const struct {
        std::string line;
        FakeGameServer* receiver;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(local.port()), &local},
        {defaultPort->ip() + ":game", defaultPort.get()},
    };
    for (const auto& c : cases) {
        TServerClass* s = registerLine(c.line);
        ASSERT_TRUE(queryAndAwaitReply(s)) << c.line;
        EXPECT_EQ(c.receiver->queries(), 1) << c.line;
        // The answer comes from the plain address and port, which the registered texts never equal.
        EXPECT_TRUE(systemLogHas("NOTICE: Reply from server not in ServerManager: " + c.receiver->address() +
                                 ", info discarded."))
            << c.line;
        EXPECT_EQ(s->UnansweredQueries, 1) << c.line;
    }
}

TEST_F(QueryProtocolTest, AnUnresolvableFavouriteIsOneLineACycleAndTheGoodOnesAreStillQueried) {
    FakeGameServer first("127.0.0.2");
    FakeGameServer second("127.0.0.3");
    // No colon: an empty address, which fails without asking any name server.
    writeFile("favorites.lst", first.address() + "\r\nx27733\r\n" + second.address() + "\r\n");
    start();
    TServerClass* bad = ServerManager->find("", "27733");
    ASSERT_NE(bad, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return first.queries() >= 1 && second.queries() >= 1 && bad->UnansweredQueries >= 1;
    }));
    EXPECT_TRUE(view.messageBoxes.empty());
    EXPECT_EQ(logCount("Warning: Failed to send, UDP most likely inactivated!"), 0);
    const auto resolverLines = [&] {
        int n = 0;
        for (const std::string& line : systemLog())
            n += line.find("Cannot resolve host ''") != std::string::npos;
        return n;
    };
    EXPECT_EQ(resolverLines(), 1);
    EXPECT_EQ(bad->UnansweredQueries, 1);

    // A second attempt in the same cycle still counts but logs nothing; the next cycle logs again.
    advanceToQueryAge(bad, 4000);
    form().RequestPlayerListClick(bad);
    EXPECT_EQ(bad->UnansweredQueries, 2);
    EXPECT_EQ(resolverLines(), 1);
    form().RefreshServerList();
    advanceToQueryAge(bad, 4000);
    form().RequestPlayerListClick(bad);
    EXPECT_EQ(resolverLines(), 2);
    EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(QueryProtocolTest, APortTextIsReadAsDecimalOnly) {
    start();
    FakeGameServer fake("127.0.0.2");
    std::unique_ptr<FakeGameServer> defaultPort = onPort27733("127.78.0.");
    ASSERT_TRUE(defaultPort);
    const int p = fake.port();
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", p);
    const struct {
        std::string port;
        bool decimal;  // reaches the fake's port, else 27733
    } cases[] = {
        {std::to_string(p), true},
        {"  +" + std::to_string(p), true},
        {"-" + std::to_string(65536 - p), true},  // the low 16 bits
        {std::to_string(p + 65536), true},
        {"0x" + std::string(hex), false},
        {"$" + std::string(hex), false},
        {"x" + std::string(hex), false},
        {std::to_string(p) + " ", false},
        {"", false},
        {"-", false},
        {"99999999999", false},
    };
    for (const auto& c : cases) {
        FakeGameServer& receiver = c.decimal ? fake : *defaultPort;
        const int before = receiver.queries();
        TServerClass* s = registerLine((c.decimal ? fake.ip() : defaultPort->ip()) + ":" + c.port);
        ASSERT_TRUE(queryAndAwaitReply(s)) << "'" << c.port << "'";
        EXPECT_EQ(receiver.queries(), before + 1) << "'" << c.port << "'";
    }
}

TEST_F(QueryProtocolTest, MonitoredServerWithARoomStopsAndRestartsTheBrowserInsideTheDataEvent) {
    start();
    FakeGameServer fake("127.0.0.2");
    TServerClass* s = registerFake(fake);
    MonitoredServer = s;
    form().GameExePath = "/bin/true";
    ASSERT_TRUE(queryAndAwaitReply(s));
    EXPECT_EQ(MonitoredServer, nullptr);
    EXPECT_EQ(form().UDPSocket.state(), TWSocket::State::Bound) << "started again after the game";
    EXPECT_EQ(rowOf(s)->subItem(2), "2/24");

    // The reopened socket still receives.
    fake.response().cvars[1].second = "32";
    advanceToQueryAge(s, 4000);
    ASSERT_TRUE(queryAndAwaitReply(s));
    EXPECT_EQ(rowOf(s)->subItem(2), "2/32");
}

}  // namespace
