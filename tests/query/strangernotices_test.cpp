// The rate of NOTICE lines for datagrams from senders that are not registered.
#include "query/strangernotices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pollloop.h"
#include "queryfixture.h"

namespace {

using query::StrangerNotices;

class StrangerNoticesTest : public testing::Test {
protected:
    void reply(std::uint32_t ip, std::uint16_t port) {
        notices.reply(ip, port, std::to_string(ip), std::to_string(port));
    }
    int noticeLines() const {
        int n = 0;
        for (const std::string& line : lines) n += line.rfind("NOTICE: Reply from server", 0) == 0;
        return n;
    }

    PollLoop loop{PollLoop::Clock::Manual};
    struct Current {
        explicit Current(EventLoop& l) { EventLoop::setCurrent(&l); }
        ~Current() { EventLoop::setCurrent(nullptr); }
    } current{loop};
    std::vector<std::string> lines;
    StrangerNotices notices{[this](const std::string& line) { lines.push_back(line); }};
};

TEST_F(StrangerNoticesTest, OneLineASenderASecondAndTwentyInAllThenTheCount) {
    for (int i = 0; i < 3; ++i) reply(1, 100);  // one sender, three datagrams
    EXPECT_EQ(lines, std::vector<std::string>{
                         "NOTICE: Reply from server not in ServerManager: 1:100, info discarded."});
    reply(1, 101);  // the same address from another port is another sender
    for (std::uint32_t ip = 2; ip < 40; ++ip) reply(ip, 100);
    EXPECT_EQ(noticeLines(), 20);
    EXPECT_EQ(notices.discarded(), 2u + 20u);  // the repeats, then 38 - 18 senders over the limit

    loop.advance(999);
    EXPECT_EQ(lines.size(), 20u);
    loop.advance(1);
    EXPECT_EQ(lines.back(), "NOTICE: 22 further replies from servers not in ServerManager discarded.");
    EXPECT_EQ(notices.discarded(), 0u);

    // A second later the first sender is let through again; nothing left out, no count line.
    reply(1, 100);
    EXPECT_EQ(noticeLines(), 21);
    loop.advance(2000);
    EXPECT_EQ(lines.size(), 22u);
}

TEST_F(StrangerNoticesTest, AFloodGrowsTheLogByAtMostTheRateWhateverItsSize) {
    // 20,000 datagrams over 10 seconds from a thousand senders.
    for (int i = 0; i < 20000; ++i) {
        reply(static_cast<std::uint32_t>(i % 1000), 27733);
        if (i % 2000 == 1999) loop.advance(1000);
    }
    loop.advance(1000);
    EXPECT_EQ(noticeLines(), 10 * 20);
    std::uint64_t counted = 0;
    for (const std::string& line : lines) {
        if (line.rfind("NOTICE: Reply", 0) == 0) continue;
        counted += std::stoull(line.substr(8));
    }
    EXPECT_EQ(counted, 20000u - 200u);
    EXPECT_LE(lines.size(), 10u * 21u + 1u);
}

class StrangerFloodTest : public QueryFixture {};

TEST_F(StrangerFloodTest, TwentyThousandDatagramsFromAStrangerMakeTwoLines) {
    start();
    fakes::FakeGameServer stranger("127.0.0.3");
    const std::string datagram = "x";
    const std::size_t before = systemLog().size();
    // In batches the socket's receive buffer holds, so none is lost on the way.
    for (int sent = 0; sent < 20000; sent += 50) {
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(stranger.sendTo(datagram, "127.0.0.1", form().UDPSocket.boundPort()));
        ASSERT_TRUE(pumpUntil([&] { return panel(ReceivedPanel) == std::to_string(sent + 50); }));
    }
    advance(1000);
    const std::vector<std::string> log = systemLog();
    EXPECT_EQ(
        std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(before), log.end()),
        (std::vector<std::string>{
            "NOTICE: Reply from server not in ServerManager: " + stranger.address() + ", info discarded.",
            "NOTICE: 19999 further replies from servers not in ServerManager discarded."}));
}

}  // namespace
