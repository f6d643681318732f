// Master requests that fail: a host that does not resolve, a connection that cannot be started, and
// an attempt the other side refuses.
#include <gtest/gtest.h>

#include <cerrno>

#include "master_fixture.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"

namespace {

class MasterFailureTest : public MasterListFixture {
protected:
    MasterFailureTest() { writeFile("favorites.lst", "127.0.0.2:27733\n"); }

    int connectingLines() const {
        int n = 0;
        for (const std::string& line : systemLog()) n += line.rfind("Connecting to ", 0) == 0;
        return n;
    }
};

std::string resolverMessage(const std::string& host) {
    try {
        plat::resolveIPv4(host);
    } catch (const ESocketException& e) {
        return e.what();
    }
    return "resolved";
}

TEST_F(MasterFailureTest, AHostThatDoesNotResolveLogsOnlyTheResolverAndQueuesTheRowsAgain) {
    // The empty host fails without asking any name server.
    masterAddress = "";
    TcMainForm& f = createForm();

    EXPECT_EQ(systemLog().back(), resolverMessage(""));
    EXPECT_EQ(connectingLines(), 0);
    EXPECT_EQ(f.MasterSocket, nullptr);
    EXPECT_EQ(Screen.cursor(), TCursor::Default);
    // Queued once when registered and once more by the refresh cycle; nothing counted.
    EXPECT_EQ(queuedAddresses(), (std::vector<std::string>{"127.0.0.2:27733", "127.0.0.2:27733"}));
    EXPECT_EQ(server("127.0.0.2", "27733")->MissedLists, 0);
    EXPECT_TRUE(f.QueryServerTimer.enabled());
    EXPECT_TRUE(f.RefreshServerListTimer.enabled());
    EXPECT_FALSE(f.RequestServerListTimer.enabled());
    EXPECT_TRUE(view.messageBoxes.empty());
}

TEST_F(MasterFailureTest, AConnectionThatCannotStartIsASocketErrorAndLeavesQueryingStopped) {
    masterPort = "99999";
    TcMainForm& f = createForm();

    std::string expected;
    try {
        TWSocket probe;
        probe.setAddr("127.0.0.1");
        probe.setPort("99999");
        probe.connect();
    } catch (const ESocketException& e) {
        expected = std::string("Socket Error: ESocketException: ") + e.what();
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(systemLog().back(), expected);
    EXPECT_EQ(connectingLines(), 0);
    EXPECT_EQ(f.MasterSocket, nullptr);
    EXPECT_EQ(server("127.0.0.2", "27733")->MissedLists, 0);
    EXPECT_FALSE(f.QueryServerTimer.enabled());
    EXPECT_FALSE(f.RefreshServerListTimer.enabled());
    EXPECT_FALSE(f.RequestServerListTimer.enabled());

    // The next request starts afresh with a new connection object.
    f.MasterServerPort = masterPort = std::to_string(master.port());
    f.RequestServerList();
    EXPECT_EQ(connectingLines(), 1);
    EXPECT_TRUE(waitForCloses(1));
}

TEST_F(MasterFailureTest, ARefusedAttemptIsLoggedClosedAndCountedAndTheFavouritesStillQueried) {
    TcMainForm& f = createForm();  // the fixture's port where nothing listens
    ASSERT_TRUE(waitForCloses(1));

    const std::vector<std::string> log = systemLog();
    ASSERT_GE(log.size(), 3u);
    const std::vector<std::string> tail(log.end() - 3, log.end());
    const std::vector<std::string> expected = {"Connecting to 127.0.0.1:" + masterPort,
                                               "Can't connect. Error #" + std::to_string(ECONNREFUSED) +
                                                   " (" + plat::socketErrorText(ECONNREFUSED) + ")",
                                               "Session closed"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(server("127.0.0.2", "27733")->MissedLists, 1);
    // While the master is down the rows on screen are queried: a refresh cycle, then its timer.
    EXPECT_EQ(queuedAddresses(), (std::vector<std::string>{"127.0.0.2:27733"}));
    EXPECT_TRUE(f.QueryServerTimer.enabled());
    EXPECT_TRUE(f.RefreshServerListTimer.enabled());
    EXPECT_EQ(f.MasterSocket, nullptr);
    EXPECT_EQ(Screen.cursor(), TCursor::Default);
    EXPECT_TRUE(f.RequestServerListTimer.enabled());
    EXPECT_EQ(f.RequestServerListTimer.interval(), RequestIntervalMs);
    EXPECT_NE(f.StatusBar1.panelText(4), "Browser: ON");

    // Counting is unchanged: the third failed request in a row removes the favourite.
    for (int closes = 2; closes <= 3; ++closes) {
        f.RequestServerList();
        ASSERT_TRUE(waitForCloses(closes));
    }
    EXPECT_EQ(server("127.0.0.2", "27733"), nullptr);
}

}  // namespace
