// The loopback fakes the browser's tests talk to: their wire formats and their modes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pollloop.h"
#include "support/fakegameserver.h"
#include "support/fakemaster.h"
#include "support/inforesponse.h"
#include "support/loopbacksocket.h"

using namespace fakes;
using namespace std::string_literals;

namespace {

// Tests the fake game server and the fake master over real loopback sockets, together with the
// builder of the info datagrams they rely on. The datagram tests need no loop and compare bytes
// with hand-made ones. The socket tests share a fixture whose loop becomes the current one before
// the fakes are built; client and fake run in the same thread, so reading pumps that loop to let
// the fake do its part. For each mode a test sets the fake, sends a request, and compares both the
// answer and what the fake recorded.
std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(InfoResponseTest, CountDigitsAreRadix255LeastSignificantFirst) {
    const struct {
        std::uint64_t value;
        std::array<std::uint8_t, 4> digits;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {254, {254, 0, 0, 0}},
        {255, {0, 1, 0, 0}},
        {265, {10, 1, 0, 0}},
        {3'316'275'000, {0, 0, 0, 200}},
        {255ull * 255 * 255 * 255 - 1, {254, 254, 254, 254}},
    };
    // 265 is 10 + 1 * 255, and 3316275000 is 200 * 255 * 255 * 255, so just its last digit is set.
    // Four digits end at 254 in each place; one more no longer fits and throws.
    for (const auto& c : cases) EXPECT_EQ(radix255(c.value), c.digits) << c.value;
    EXPECT_THROW(radix255(255ull * 255 * 255 * 255), std::out_of_range);
}

TEST(InfoResponseTest, KnownDatagramByteForByte) {
    InfoResponse r;
    // The expected bytes are put together from separate literals because a hex escape swallows the
    // hex digits after it: "\x03" joined to "Bob" would take the B into the number. The s suffix
    // keeps the zeros inside the literals.
    r.cvar("si_map", "x").player("Bob", {1, 50, 0}, 3, 1, "[T]");
    // The tag's place is one byte: 1, the tag after the name.
    const std::string afterCount = "si_map\0x\0"s + "\0\0"s + "\x01\x02"s + "\x03"s + "Bob\0"s + "\x01"s +
                                   "[T]\0"s + bytesOf({1, 50, 0}) + "\x20"s + "\0\0\0\0"s;
    // The header with its zero takes 15 bytes, then come 8 and 4, so the count stands at offset 27
    // and the part it counts begins at 31. The tests below cut the datagram at these offsets.
    const std::string expected = "\xFF\xFFinfoResponse\0"s + bytesOf({1, 2, 3, 4, 5, 6, 7, 8}) +
                                 bytesOf({0x0A, 0, 1, 0}) + bytesOf({31, 0, 0, 0}) + afterCount;
    ASSERT_EQ(afterCount.size(), 31u);
    EXPECT_EQ(r.bytes(), expected);
    EXPECT_EQ(r.bytesAfterCount(), 31u);
    // Of the 31 bytes, the end mark and the trailer take 1 + 4, which leaves 26.
    EXPECT_EQ(r.bytesThroughLastPlayer(), 26u);  // without the end mark and the 4 trailer bytes
    // Without cvars, the empty pair and the 2 bytes after it come first, so the player begins 4
    // bytes past offset 31.
    EXPECT_EQ(InfoResponse().player("Ann", {0, 0, 0}).bytes().substr(31 + 4, 7), "\0Ann\0\0\0"s);  // place 0

    // A count that was set replaces the computed one, here 265 for a part that is really 31 bytes
    // long, which lets a test send a count that does not match.
    r.setCount(265);
    EXPECT_EQ(r.bytes().substr(27, 4), bytesOf({10, 1, 0, 0}));
}

TEST(InfoResponseTest, ComputedCountCarriesIntoTheSecondDigit) {
    InfoResponse r;
    r.cvar("k", std::string(300, 'v'));
    // k 00, 300 bytes 00, the empty pair, 2 bytes, the end mark, 4 trailer bytes.
    const std::size_t after = 2 + 301 + 2 + 2 + 1 + 4;
    const std::string bytes = r.bytes();
    ASSERT_EQ(bytes.size(), 31 + after);
    // The part after the count is 312 bytes, and 312 - 255 = 57, so the digits are 57, 1, 0, 0.
    EXPECT_EQ(bytes.substr(27, 4), bytesOf({static_cast<int>(after % 255), 1, 0, 0}));
}

TEST(InfoResponseTest, FaultyDatagrams) {
    EXPECT_EQ(cutAt("abcdef", 3), "abc");
    EXPECT_EQ(cutAt("abc", 10), "abc");
    EXPECT_EQ(cutAt("abc", 0), "");
    // The noise is repeatable: the same arguments give the same bytes, so a failing test fails
    // again, and another second argument gives others. Its first byte differs from the 0xFF that
    // opens a proper datagram.
    const std::string noise = garbage(64);
    EXPECT_EQ(noise.size(), 64u);
    EXPECT_NE(noise.substr(0, 1), "\xFF");
    EXPECT_EQ(noise, garbage(64));
    EXPECT_NE(noise, garbage(64, 2));
    EXPECT_EQ(kGetInfo, bytesOf({0xFF, 0xFF, 0x67, 0x65, 0x74, 0x49, 0x6E, 0x66, 0x6F, 0x00}));
}

// A loop on the manual clock, as the browser's tests run, with a client socket of the test's own.
class LoopbackTest : public ::testing::Test {
protected:
    // The base constructor runs before the members of the derived fixtures are built, so the fakes
    // find the loop already current.
    LoopbackTest() { EventLoop::setCurrent(&loop_); }
    // The derived members are gone by now, and loop_ is destroyed after this body, so the pointer
    // is cleared while the loop still exists.
    ~LoopbackTest() override { EventLoop::setCurrent(nullptr); }

    // Pumps the loop until a datagram arrives on fd or a short real-time wait has passed.
    bool receive(int fd, std::string& bytes, sockaddr_in& from, int timeoutMs = 2000) {
        return loop_.pumpUntil(
            [&] {
                // The buffer is larger than a UDP datagram can be, so nothing is cut off.
                char buffer[65536];
                // recvfrom() overwrites the length, so it is set afresh for each try.
                socklen_t length = sizeof from;
                const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr*>(&from), &length);
                // An error counts as nothing yet and the wait goes on. An empty datagram gives 0
                // and is a proper arrival.
                if (n < 0) return false;
                bytes.assign(buffer, static_cast<std::size_t>(n));
                return true;
            },
            timeoutMs);
    }

    // Pumps the loop, reading a TCP stream until the other end closes it (true) or the time is up.
    bool readUntilClosed(int fd, std::string& received, int timeoutMs = 2000) {
        return loop_.pumpUntil(
            [&] {
                char buffer[65536];
                // The inner loop drains what has arrived before the event loop runs again. A
                // would-block error means wait for more; another error, such as a reset, ends the
                // reading as a close does. Bytes read before a timeout stay in received, which the
                // test of the hanging answer relies on.
                for (;;) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                    if (n == 0) return true;
                    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
                    received.append(buffer, static_cast<std::size_t>(n));
                }
            },
            timeoutMs);
    }

    PollLoop loop_{PollLoop::Clock::Manual};
};

class FakeGameServerTest : public LoopbackTest {
protected:
    void query(const std::string& bytes) {
        const sockaddr_in to = loopbackAddress(server_.ip(), server_.port());
        ASSERT_EQ(::sendto(client_.get(), bytes.data(), bytes.size(), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Server and client have different loopback addresses, so the sender of an answer can be told
    // from its address as well as its port.
    FakeGameServer server_{"127.0.0.2"};
    Fd client_ = bindLoopback(SOCK_DGRAM, "127.0.0.1", 0);
};

TEST_F(FakeGameServerTest, AnswersTheQueryAsItsModeSays) {
    const std::string full = server_.response().bytes();
    // The cut stays set through the whole table but affects the Cut mode alone; the Answer and
    // OtherPort cases still expect the full datagram.
    server_.setCutAt(20);
    const struct {
        FakeGameServer::Mode mode;
        bool answers;
        bool fromOtherPort;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {FakeGameServer::Mode::Answer, true, false, [&](const std::string& b) { EXPECT_EQ(b, full); }},
        {FakeGameServer::Mode::OtherPort, true, true, [&](const std::string& b) { EXPECT_EQ(b, full); }},
        {FakeGameServer::Mode::Cut, true, false,
         [&](const std::string& b) { EXPECT_EQ(b, full.substr(0, 20)); }},
        {FakeGameServer::Mode::WrongHeader, true, false,
         [&](const std::string& b) {
             EXPECT_EQ(b.substr(0, kWrongHeader.size() + 1), kWrongHeader + '\0');
             // Only the header is exchanged, so the size differs from the full answer by the
             // difference of the two header lengths.
             EXPECT_EQ(b.size(), full.size() + kWrongHeader.size() - kInfoResponseHeader.size());
         }},
        {FakeGameServer::Mode::Garbage, true, false,
         [&](const std::string& b) {
             EXPECT_EQ(b.size(), full.size());
             EXPECT_NE(b.substr(0, 2), "\xFF\xFF");
         }},
        {FakeGameServer::Mode::Silent, false, false, nullptr},
    };
    const std::uint16_t clientPort = boundPort(client_.get());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        server_.setMode(c.mode);
        query(kGetInfo);
        std::string bytes;
        sockaddr_in from{};
        // The silent mode has to let its wait run out, so it gets 100 milliseconds instead of
        // 2000.
        const bool got = receive(client_.get(), bytes, from, c.answers ? 2000 : 100);
        // A query counts in the silent mode too, since the server records it without answering.
        // The six modes make six queries and five answers, hence n - 1 at the end.
        ++n;
        ASSERT_EQ(server_.queries(), n);
        EXPECT_EQ(server_.received().back().bytes, kGetInfo);
        EXPECT_EQ(server_.received().back().senderIp, "127.0.0.1");
        EXPECT_EQ(server_.received().back().senderPort, clientPort);
        ASSERT_EQ(got, c.answers);
        // The silent case has no check function, so it must leave the loop before c.check is
        // called.
        if (!got) continue;
        EXPECT_EQ(ipText(from), "127.0.0.2");
        EXPECT_EQ(portOf(from), c.fromOtherPort ? server_.otherPort() : server_.port());
        c.check(bytes);
    }
    EXPECT_NE(server_.otherPort(), server_.port());
    EXPECT_EQ(server_.answers(), n - 1);
}

TEST_F(FakeGameServerTest, RecordsButDoesNotAnswerAnythingButTheExactQuery) {
    // The near misses are an empty datagram, the query without its closing zero, with one byte too
    // many and with a small i. The empty one still arrives as a datagram and is recorded.
    const std::string others[] = {"", "\xFF\xFFgetInfo"s, kGetInfo + "x", "\xFF\xFFgetinfo\0"s, "ping"};
    for (const std::string& bytes : others) query(bytes);
    ASSERT_TRUE(loop_.pumpUntil([&] { return server_.received().size() == std::size(others); }));
    for (std::size_t i = 0; i < std::size(others); ++i) EXPECT_EQ(server_.received()[i].bytes, others[i]);
    std::string reply;
    sockaddr_in from{};
    EXPECT_FALSE(receive(client_.get(), reply, from, 100));
    // queries() counts exact queries, while received() holds whatever came in, five entries here.
    EXPECT_EQ(server_.queries(), 0);
    EXPECT_EQ(server_.answers(), 0);
}

TEST(LoopbackOnlyTest, RefusesAddressesOffLoopback) {
    EXPECT_THROW(loopbackAddress("10.0.0.1", 1), std::invalid_argument);
    EXPECT_THROW(loopbackAddress("localhost", 1), std::invalid_argument);
    EXPECT_THROW(loopbackAddress("128.0.0.1", 1), std::invalid_argument);
    EXPECT_EQ(ipText(loopbackAddress("127.1.2.3", 80)), "127.1.2.3");
}

class FakeMasterTest : public LoopbackTest {
protected:
    // A blocking connect: on loopback the listener's backlog completes it without the loop.
    // A small receive buffer makes a large answer wait for the reader.
    Fd connectTo(std::uint16_t port, int receiveBuffer = 0) {
        Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // The buffer size has to be set before connecting, because the TCP window scale is settled
        // in the handshake.
        if (receiveBuffer > 0)
            ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in to = loopbackAddress("127.0.0.3", port);
        // A failed connect gives back an empty Fd, which the tests check with valid() before they
        // send.
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return Fd();
        return fd;
    }

    static void sendAll(int fd, const std::string& bytes) {
        // One send has to take the whole text, which holds for the short requests used here.
        // MSG_NOSIGNAL turns a closed connection into a failed check instead of a signal that ends
        // the test program.
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    const std::string request_ =
        "GET /ipgetter/ HTTP/1.1\r\nUser-Agent: Veskarn Public Beta 1\r\nHost: 127.0.0.3\r\n"
        "Connection: Keep-Alive\r\n\r\n";
    FakeMaster master_{"127.0.0.3"};
};

TEST_F(FakeMasterTest, AnswersOnceTheRequestHasEndedThenCloses) {
    const std::string lines = "127.0.0.2:27733\n127.0.0.3:27734\n127.0.0.4:1\n";  // 16 + 16 + 12 bytes
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
    // The three lines make 44 bytes, 2c in the hexadecimal chunk size. In two chunks they are 16
    // bytes, written 10, and 16 + 12 = 28, written 1c. The plain answer gives the same 44 in
    // decimal.
    const struct {
        FakeMaster::Mode mode;
        std::string answer;
    } cases[] = {
        {FakeMaster::Mode::Chunked,
         ok + "Transfer-Encoding: chunked\r\n\r\n2c\r\n" + lines + "\r\n0\r\n\r\n"},
        {FakeMaster::Mode::MultiChunk, ok + "Transfer-Encoding: chunked\r\n\r\n10\r\n127.0.0.2:27733\n\r\n"
                                            "1c\r\n127.0.0.3:27734\n127.0.0.4:1\n\r\n0\r\n\r\n"},
        {FakeMaster::Mode::Plain, ok + "Content-Length: 44\r\n\r\n" + lines},
        {FakeMaster::Mode::ErrorStatus,
         "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\n"
         "Content-Length: 20\r\n\r\nService Unavailable\n"},
    };
    master_.setServerLines({"127.0.0.2:27733", "127.0.0.3:27734", "127.0.0.4:1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        master_.setMode(c.mode);
        Fd client = connectTo(master_.port());
        ASSERT_TRUE(client.valid());
        // Nothing comes back before the blank line.
        const std::size_t split = request_.size() - 2;
        sendAll(client.get(), request_.substr(0, split));
        std::string received;
        // This wait has to run out: neither an answer nor a close may come while the request is
        // unfinished.
        EXPECT_FALSE(readUntilClosed(client.get(), received, 100));
        EXPECT_EQ(received, "");
        sendAll(client.get(), request_.substr(split));
        EXPECT_TRUE(readUntilClosed(client.get(), received));
        EXPECT_EQ(received, c.answer);
        // The fake joined the two parts and recorded the request as one.
        EXPECT_EQ(master_.requests().back(), request_);
        EXPECT_EQ(master_.openConnections(), 0);
    }
    EXPECT_EQ(master_.accepted(), static_cast<int>(std::size(cases)));
}

TEST_F(FakeMasterTest, LargeAnswerArrivesWhole) {
    std::vector<std::string> lines;
    // Far more than the client's receive buffer holds: the answer goes out over many writable events.
    for (int i = 0; i < 20'000; ++i) {
        lines.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":27733");
    }
    master_.setServerLines(lines);
    Fd client = connectTo(master_.port(), 16 * 1024);
    ASSERT_TRUE(client.valid());
    sendAll(client.get(), request_);
    std::string received;
    ASSERT_TRUE(readUntilClosed(client.get(), received, 5000));
    EXPECT_GT(received.size(), 300'000u);
    EXPECT_EQ(received, master_.answer());
}

TEST_F(FakeMasterTest, HangingAnswerKeepsTheConnectionUntilThePeerCloses) {
    master_.setMode(FakeMaster::Mode::Hang);
    master_.setServerLines({"127.0.0.2:27733"});
    Fd client = connectTo(master_.port());
    ASSERT_TRUE(client.valid());
    sendAll(client.get(), request_);
    std::string received;
    // False here means that the time ran out without a close. The answer is complete all the same,
    // down to the last chunk of size zero, so a reader that waits for the close would hang.
    EXPECT_FALSE(readUntilClosed(client.get(), received, 200));
    EXPECT_EQ(received, master_.answer());
    EXPECT_NE(received.find("\r\n0\r\n\r\n"), std::string::npos);
    EXPECT_EQ(master_.openConnections(), 1);
    // Closing the client's end is what frees the connection, and the fake notices it only when the
    // loop runs again.
    client.reset();
    ASSERT_TRUE(loop_.pumpUntil([&] { return master_.closedByPeer() == 1; }));
    EXPECT_EQ(master_.openConnections(), 0);
}

TEST_F(FakeMasterTest, CloseAtOnceAndRefusedPort) {
    master_.setMode(FakeMaster::Mode::CloseAtOnce);
    Fd client = connectTo(master_.port());
    ASSERT_TRUE(client.valid());
    std::string received;
    EXPECT_TRUE(readUntilClosed(client.get(), received));
    EXPECT_EQ(received, "");
    EXPECT_EQ(master_.accepted(), 1);
    // The connection is recorded with an empty request, since it was closed before the client sent
    // anything.
    EXPECT_EQ(master_.requests().front(), "");

    // The port has no listener, so the blocking connect fails at once with a refusal instead of
    // waiting for a timeout.
    const std::uint16_t port = unusedTcpPort("127.0.0.3");
    Fd refused(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to = loopbackAddress("127.0.0.3", port);
    EXPECT_NE(::connect(refused.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
}

}  // namespace
