// Master services that do not play fair: connections left open, answers without end, over-long
// lines, lines cut by chunk boundaries or by a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "master_fixture.h"
#include "platform/application.h"
#include "platform/wsocket.h"
#include "query/masteranswer.h"

using fakes::FakeMaster;
using query::MasterAnswerReader;

namespace {

class MasterHostileTest : public MasterListFixture {
protected:
    MasterHostileTest() { useFakeMaster(); }

    int connectingLines() { return logCount("Connecting to 127.0.0.1:" + std::to_string(master.port())); }
    std::string chunk(const std::string& data) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", data.size());
        return size + std::string("\r\n") + data + "\r\n";
    }
};

TEST_F(MasterHostileTest, AConnectionLeftOpenByTheFirstRequestIsCutByTheRequestTimer) {
    master.setMode(FakeMaster::Mode::Hang);
    master.setServerLines({"127.0.0.2:27733"});
    TcMainForm& f = createForm();
    ASSERT_TRUE(pumpUntil([&] { return rowAddresses().size() == 1; }));
    // Armed when the connect started, although no connection has closed yet.
    EXPECT_TRUE(f.RequestServerListTimer.enabled());
    EXPECT_EQ(f.RequestServerListTimer.interval(), RequestIntervalMs);

    advance(RequestIntervalMs);
    EXPECT_EQ(logCount("Session closed"), 1);
    EXPECT_EQ(connectingLines(), 1);
    advance(RequestIntervalMs);
    EXPECT_EQ(connectingLines(), 2);
    EXPECT_TRUE(pumpUntil([&] { return master.accepted() == 2; }));
}

TEST_F(MasterHostileTest, ManualModeLeavesTheTimerToTheUpdateButton) {
    master.setMode(FakeMaster::Mode::ErrorStatus);
    TcMainForm& f = createForm();
    ASSERT_TRUE(waitForCloses(1));
    f.ToggleUpdateButtonClick(nullptr);
    advance(5000);  // the cool-down's end stops the timer
    ASSERT_FALSE(f.RequestServerListTimer.enabled());

    f.RequestServerList();
    EXPECT_EQ(connectingLines(), 2);
    EXPECT_FALSE(f.RequestServerListTimer.enabled());
}

struct EndlessCase {
    const char* name;
    bool serverLines;  // else long lines without a server in them
    const char* reason;
    std::size_t rows;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

class MasterEndless : public MasterHostileTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(MasterEndless, AnAnswerThatNeverEndsIsCutAtItsBoundAndWhatCameStays) {
    master.setMode(FakeMaster::Mode::Endless);
    const bool servers = GetParam().serverLines;
    master.setEndlessChunk([servers](std::size_t n) {
        std::string data;
        for (std::size_t i = 0; i < 1000; ++i) {
            const std::size_t k = n * 1000 + i;
            data += servers ? "10." + std::to_string(k >> 16) + "." + std::to_string((k >> 8) & 255) + "." +
                                  std::to_string(k & 255) + ":27733\n"
                            : std::string(1000, 'x') + "\n";
        }
        return data;
    });
    // The clock stands still, so no timer tick cuts the connection: only the bound does.
    TcMainForm& f = createForm();
    ASSERT_TRUE(pumpUntil([&] { return master.closedByPeer() == 1; }, 60000)) << master.bytesSent();
    EXPECT_EQ(logCount("Session closed"), 1);
    EXPECT_EQ(logCount(GetParam().reason), 1);
    EXPECT_EQ(ServerManager->AllServers().size(), GetParam().rows);
    EXPECT_EQ(f.ServerListView.count(), static_cast<int>(GetParam().rows));
    EXPECT_LE(master.bytesSent(), MasterAnswerReader::MaxAnswerBytes + 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, MasterEndless,
    ::testing::Values(EndlessCase{"Servers", true, "Master list cut: more than 100000 server lines", 100000},
                      EndlessCase{"Bytes", false, "Master list cut: more than 8388608 bytes received", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterHostileTest, AHundredKilobyteHeaderLineIsDroppedAndNeverEndsTheHeader) {
    master.setMode(FakeMaster::Mode::Raw);
    // Blanks only: cut into pieces, it would read as the empty line that ends the header.
    master.setRawAnswer("HTTP/1.1 200 OK\r\nX-Pad: " + std::string(100 * 1024, ' ') + "\r\n" +
                        std::string(100 * 1024, ' ') + "\r\nVia: 10.9.9.9:80\r\n\r\n" +
                        chunk("127.0.0.2:27733\n") + "0\r\n\r\n");
    createForm();
    ASSERT_TRUE(pumpUntil([&] { return rowAddresses().size() == 1; }));
    master.closeConnections();
    ASSERT_TRUE(waitForCloses(1));
    EXPECT_EQ(rowAddresses(), std::vector<std::string>{"127.0.0.2:27733"});
    EXPECT_EQ(logCount("Master list line longer than 65536 bytes dropped"), 2);
}

TEST_F(MasterHostileTest, AServerLineCutByAChunkBoundaryIsJoinedAgain) {
    master.setMode(FakeMaster::Mode::Raw);
    master.setRawAnswer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                        chunk("127.0.0.3:27733\n127.0.") + chunk("0.2:27") + chunk("733\n127.0.0.4:27733") +
                        chunk("\n") + "0\r\n\r\n");
    createForm();
    ASSERT_TRUE(pumpUntil([&] { return rowAddresses().size() == 3; }));
    master.closeConnections();
    ASSERT_TRUE(waitForCloses(1));
    EXPECT_EQ(rowAddresses(),
              (std::vector<std::string>{"127.0.0.3:27733", "127.0.0.2:27733", "127.0.0.4:27733"}));
}

class MasterLastLine : public MasterHostileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MasterLastLine, ALastLineWithoutItsEndCountsOnlyAfterACleanClose) {
    const bool reset = GetParam();
    master.setMode(FakeMaster::Mode::Raw);
    master.setRawAnswer("HTTP/1.1 200 OK\r\n\r\n127.0.0.2:27733\n127.0.0.3:27733");
    TcMainForm& f = createForm();
    ASSERT_TRUE(
        pumpUntil([&] { return f.StatusBar1.panelText(3) == std::to_string(master.answer().size()); }));
    reset ? master.resetConnections() : master.closeConnections();
    ASSERT_TRUE(waitForCloses(1));
    EXPECT_NE(server("127.0.0.2", "27733"), nullptr);
    EXPECT_EQ(server("127.0.0.3", "27733") != nullptr, !reset);
    // A reset is a failed request: the rows on screen are queued again at once.
    EXPECT_EQ(f.RefreshServerListTimer.enabled(), reset);
    const std::vector<std::string> queued =
        reset ? std::vector<std::string>{"127.0.0.2:27733", "127.0.0.2:27733"}
              : std::vector<std::string>{"127.0.0.2:27733", "127.0.0.3:27733"};
    EXPECT_EQ(queuedAddresses(), queued);
}

INSTANTIATE_TEST_SUITE_P(CloseOrReset, MasterLastLine, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reset" : "CleanClose"; });

}  // namespace
