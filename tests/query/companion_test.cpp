// The companion datagrams and the dump of received bytes.
#include "query/companion.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopbacksocket.h"
#include "support/mainformfixture.h"

namespace {

// Compares dumps and datagrams byte for byte with values worked out by hand. The dump and the
// set-port layout are plain functions called directly; the other datagrams are sent by the form to
// a UDP socket that the fixture holds on 127.0.0.2. That socket is bound before the form is
// created, because its port serves as the master port, and the form's peer address is set
// afterwards. Reading pumps the loop and takes one datagram at a time, so a test reads them in the
// order they were sent.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

TEST(CompanionDump, PrintableBytesStayAndOthersShowTheirValue) {
    const std::string getInfo = bytes({0xFF, 0xFF, 'g', 'e', 't', 'I', 'n', 'f', 'o', 0});
    const auto* data = reinterpret_cast<const unsigned char*>(getInfo.data());
    EXPECT_EQ(ReformatUDPToString(data, 10), "[255][255]getInfo[0]");
    // These values sit at the edges of the printable range: 32 stays a space, while 127 is written
    // as a number like the zero.
    const std::string mixed = bytes({65, 0, 127, 32});
    EXPECT_EQ(ReformatUDPToString(reinterpret_cast<const unsigned char*>(mixed.data()), 4), "A[0][127] ");
    EXPECT_EQ(ReformatUDPToString(data, 0), "");

    struct Segment {
        int start, count;
        const char* dump;
    };
    // The segment is clipped to the 5 bytes there are: from 2 a count of 10 leaves "cde", and a
    // start of 5, just past the end, gives an empty dump.
    const std::string five = "abcde";
    for (const Segment& s :
         {Segment{2, 10, "cde"}, Segment{5, 1, ""}, Segment{0, 0, ""}, Segment{1, 2, "bc"}})
        EXPECT_EQ(ReformatUDPSegmentToString(reinterpret_cast<const unsigned char*>(five.data()), 5, s.start,
                                             s.count),
                  s.dump)
            << s.start << "+" << s.count;
}

TEST(CompanionSetPort, DigitsInRadix255MostSignificantFirst) {
    // 300 is 0 * 65025 + 1 * 255 + 45, giving 0, 1, 45, and 27733 is 108 * 255 + 193. In front
    // stand 200 and the first argument.
    EXPECT_EQ(SetPortDatagram(0, 300, 27733), bytes({200, 0, 0, 1, 45, 108, 193}));
    // At the top of the digits' range the leading digit reaches 255.
    EXPECT_EQ(SetPortDatagram(7, 255 * 255 * 255, 65025), bytes({200, 7, 255, 0, 0, 255, 0}));
}

class CompanionSendTest : public MainFormFixture {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, so it has to be read back from the bound
        // socket before the form can be given it.
        peer = fakes::bindLoopback(SOCK_DGRAM, "127.0.0.2", 0);
        masterPort = std::to_string(fakes::boundPort(peer.get()));
        createForm();
        form().UDPPeerAddress = 0x7F000002;
    }

    std::string receive() { return receive(peer); }
    // The receive is tried again on each turn of the loop with no flags, so the socket itself must
    // be non-blocking or the first try would hang. A timeout gives "<nothing>", which keeps it
    // apart from an empty datagram.
    std::string receive(const fakes::Fd& socket) {
        char buffer[2048];
        ssize_t n = -1;
        pumpUntil([&] {
            n = ::recv(socket.get(), buffer, sizeof buffer, 0);
            return n >= 0;
        });
        return n < 0 ? std::string("<nothing>") : std::string(buffer, static_cast<std::size_t>(n));
    }

    fakes::Fd peer;
};

TEST_F(CompanionSendTest, DatagramsGoToThePeerOnTheMasterPortAndCountAsSent) {
    const std::string before = form().StatusBar1.panelText(0);
    EXPECT_TRUE(form().SendUDPPacketString(""));
    EXPECT_EQ(receive(), std::string(1, '\0'));
    EXPECT_TRUE(form().SendUDPPacketString(std::string(1300, 'x')));
    EXPECT_EQ(receive(), std::string(1200, 'x') + '\0');  // cut to the text buffer
    // The closing zero counts as sent: the empty text makes 1 byte, and the 1300 letters, cut to
    // 1200, make 1201.
    EXPECT_EQ(form().StatusBar1.panelText(0), std::to_string(std::stoll(before) + 1 + 1201));

    form().CompileUDP_SendPingRequest();
    EXPECT_EQ(receive(), bytes({0xFF}));
    form().SecurityID = 300;
    form().SetPortNumber = 27733;
    form().CompileUDP_SetPortPacket();
    EXPECT_EQ(receive(), bytes({200, 0, 0, 1, 45, 108, 193}));
    form().PingServer("127.0.0.2", form().MasterServerPort);
    EXPECT_EQ(receive(), std::string("ping") + '\0');
}

// A loopback address of this test process's own, so fixed ports stay free of other test runs.
std::string ownLoopbackAddress() {
    // Process 4660 gives 18 + 1 and 160 + 1, so 127.3.19.161. The remainder plus one keeps both
    // parts between 1 and 250.
    const unsigned pid = static_cast<unsigned>(::getpid());
    return "127.3." + std::to_string((pid >> 8) % 250 + 1) + "." + std::to_string(pid % 250 + 1);
}

TEST_F(CompanionSendTest, APortTextThatIsNoNumberGivesPorts5000And5009) {
    const std::string host = ownLoopbackAddress();
    // Both sockets are bound before anything is sent, since a datagram to a port nobody holds
    // would be lost. The two fallbacks differ: 5000 for the packet text, 5009 for the ping.
    const fakes::Fd at5000 = fakes::bindLoopback(SOCK_DGRAM, host, 5000);
    const fakes::Fd at5009 = fakes::bindLoopback(SOCK_DGRAM, host, 5009);
    form().UDPPeerAddress = ntohl(fakes::loopbackAddress(host, 0).sin_addr.s_addr);
    form().MasterServerPort = "http";
    EXPECT_TRUE(form().SendUDPPacketString("a"));
    EXPECT_EQ(receive(at5000), std::string("a") + '\0');
    form().PingServer(host, "none");
    EXPECT_EQ(receive(at5009), std::string("ping") + '\0');
}

TEST_F(CompanionSendTest, ADatagramFor127001GoesToTheLocalAddress) {
    // The peer listens on 127.0.0.2 only: what is sent to 127.0.0.1 itself never reaches it.
    form().LocalAddress = 0x7F000002;
    form().UDPPeerAddress = 0x7F000001;
    EXPECT_TRUE(form().SendUDPPacketString("x"));
    EXPECT_EQ(receive(), std::string("x") + '\0');
    // The ping takes its address as text instead of from UDPPeerAddress, so the replacement has to
    // work on this path too.
    form().PingServer("127.0.0.1", masterPort);
    EXPECT_EQ(receive(), std::string("ping") + '\0');
}

TEST_F(CompanionSendTest, ThePointerEventNeedsAChatConnectionObject) {
    form().GroupBox1MouseUp(nullptr, TMouseButton::Middle, 0, 300, 20);
    // The object only has to exist; it is not connected to anything here.
    form().ChatSocket = std::make_unique<TWSocket>();
    form().GroupBox1MouseUp(nullptr, TMouseButton::Middle, 0, 300, 20);
    // Only the second call sent anything.
    EXPECT_EQ(receive(), bytes({1, 44, 20, 0}));
    char buffer[16];
    // The queue is empty after one datagram, which shows that the first call sent nothing. 300
    // arrived as 1, 44, that is 1 * 256 + 44.
    EXPECT_LT(::recv(peer.get(), buffer, sizeof buffer, 0), 0);
}

TEST_F(CompanionSendTest, AFailedSendGoesToTheDisplayWithoutAStamp) {
    form().RunUDP(false);  // the socket is closed
    // The count before the two failures is also the index of the first new line. The assertion on
    // the new count keeps the two lookups within the list.
    const int lines = form().DisplayMemo.lineCount();
    form().CompileUDP_SendPingRequest();
    form().CompileUDP_SetPortPacket();
    ASSERT_EQ(form().DisplayMemo.lineCount(), lines + 2);
    EXPECT_EQ(form().DisplayMemo.lines()[lines], "Failed to Send Ping-cmd");
    EXPECT_EQ(form().DisplayMemo.lines()[lines + 1], "Failed to Send SetPort-cmd");
    EXPECT_FALSE(systemLogHas("Failed to Send Ping-cmd"));
}

}  // namespace
