#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "loopback_peer.h"
#include "platform/exceptions.h"
#include "platform/pollloop.h"
#include "platform/wsocket.h"

namespace {

constexpr std::uint16_t NoEvent = 0xFFFF;

class TcpLineSocket : public testing::Test {
protected:
    PollLoop loop{PollLoop::Clock::Manual};
    LoopbackListener listener;
    std::unique_ptr<TWSocket> socket = std::make_unique<TWSocket>(loop);
    std::uint16_t connectCode = NoEvent;
    std::uint16_t closeCode = NoEvent;
    std::vector<std::string> lines;
    std::weak_ptr<int> lifetime;  // expires when the socket (and its OnBgException) is destroyed

    TcpLineSocket() {
        socket->setProto("tcp");
        socket->setAddr("127.0.0.1");
        socket->setPort(listener.portText());
        socket->setLineMode(true);
        auto sentinel = std::make_shared<int>(0);
        lifetime = sentinel;
        socket->OnSessionConnected = [this](TWSocket&, std::uint16_t error) { connectCode = error; };
        socket->OnBgException = [sentinel](TWSocket&, const std::exception&) {};
        socket->OnSessionClosed = [this](TWSocket&, std::uint16_t error) { closeCode = error; };
        socket->OnDataAvailable = [this](TWSocket& sender, std::uint16_t) {
            lines.push_back(sender.receiveLine());
        };
    }

    void connectPeer() {
        socket->connect();
        EXPECT_EQ(socket->state(), TWSocket::State::Connecting);
        ASSERT_TRUE(loop.pumpUntil([&] { return connectCode != NoEvent; }));
        ASSERT_EQ(connectCode, 0);
        ASSERT_EQ(socket->state(), TWSocket::State::Connected);
        listener.accept();
    }
    bool waitClosed() {
        return loop.pumpUntil([&] { return closeCode != NoEvent; });
    }
};

TEST_F(TcpLineSocket, LineEndSetByAHandlerCutsTheNextLine) {
    socket->OnDataAvailable = [this](TWSocket& sender, std::uint16_t) {
        lines.push_back(sender.receiveLine());
        EXPECT_EQ(sender.receiveLine(), "") << "one line per event";
        if (lines.back() == "1a\r\n") sender.setLineEnd("\n");
        if (lines.back() == "0\n") sender.setLineEnd("\r\n");
    };
    // The owner lets go of the socket from its closed event.
    std::uint64_t countAtClose = 0;
    socket->OnSessionClosed = [this, &countAtClose](TWSocket& sender, std::uint16_t error) {
        closeCode = error;
        countAtClose = sender.readCount();
        TWSocket::release(std::move(socket));
        EXPECT_FALSE(lifetime.expired()) << "released inside its own event";
    };
    connectPeer();
    const std::string answer =
        "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n1a\r\n127.0.0.2:27733\n "
        "127.0.0.3:27734\r\n\n0\nafter\nzero\r\nlast";
    listener.write(answer);
    listener.closePeer();
    ASSERT_TRUE(waitClosed());
    const std::vector<std::string> expected{"HTTP/1.1 200 OK\r\n",
                                            "Server: x\r\n",
                                            "\r\n",
                                            "1a\r\n",
                                            "127.0.0.2:27733\n",
                                            " 127.0.0.3:27734\r\n",
                                            "\n",
                                            "0\n",
                                            "after\nzero\r\n",
                                            "last"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(closeCode, 0);
    EXPECT_EQ(countAtClose, answer.size());
    EXPECT_TRUE(loop.pumpUntil([&] { return lifetime.expired(); }));
}

TEST_F(TcpLineSocket, ALineOverTheCapIsDroppedWholeAndReportedOnce) {
    int starts = 0;
    socket->OnLineDropped = [&](TWSocket&, bool first) { starts += first ? 1 : 0; };
    connectPeer();
    // A padded command whose tail would run as a line of its own if the line were cut.
    const std::string whole = std::string(TWSocket::MaxLineLength - 2, 'b') + "\r\n";
    listener.write(whole + "/Msg " + std::string(70000, 'a') + "/Quit\r\nnext\r\n" +
                   std::string(100 * 1024, 'c') + "\r\n" + std::string(TWSocket::MaxLineLength - 1, 'd') +
                   "\r\nlast");
    listener.closePeer();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(lines, (std::vector<std::string>{whole, "next\r\n", "last"}));
    EXPECT_EQ(starts, 3);
}

TEST_F(TcpLineSocket, AResetDropsALastLineWithoutItsEnd) {
    connectPeer();
    listener.write("one\r\nhalf a li");
    ASSERT_TRUE(loop.pumpUntil([&] { return lines.size() == 1; }));
    listener.resetPeer();
    ASSERT_TRUE(waitClosed());
    EXPECT_NE(closeCode, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"one\r\n"}));
}

TEST_F(TcpLineSocket, ConnectToAClosedPortReportsTheErrorThenCloses) {
    socket->setPort(closedPortText());
    std::vector<std::string> order;
    socket->OnSessionConnected = [&](TWSocket&, std::uint16_t error) {
        connectCode = error;
        order.push_back("connected");
    };
    socket->OnSessionClosed = [&](TWSocket& sender, std::uint16_t error) {
        closeCode = error;
        order.push_back("closed");
        EXPECT_EQ(sender.state(), TWSocket::State::Closed);
    };
    socket->connect();
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(connectCode, ECONNREFUSED);
    EXPECT_EQ(closeCode, ECONNREFUSED);
    EXPECT_EQ(order, (std::vector<std::string>{"connected", "closed"}));
}

enum class Leave { Close, CloseDelayed, Release };

class LeavingInsideDataEvent : public TcpLineSocket, public testing::WithParamInterface<Leave> {};

TEST_P(LeavingInsideDataEvent, NoFurtherLinesAndNoDestructionInsideTheEvent) {
    bool closedBeforeReturn = false;
    socket->OnDataAvailable = [&](TWSocket& sender, std::uint16_t) {
        lines.push_back(sender.receiveLine());
        switch (GetParam()) {
            case Leave::Close:
                sender.close();
                break;
            case Leave::CloseDelayed:
                sender.closeDelayed();
                break;
            case Leave::Release:
                TWSocket::release(std::move(socket));
                break;
        }
        loop.processMessages();  // a nested wait inside the event must not complete the leaving early
        closedBeforeReturn = closeCode != NoEvent;
        EXPECT_FALSE(lifetime.expired());
        EXPECT_EQ(sender.receiveLine(), "");  // the socket is still usable here
    };
    connectPeer();
    listener.write("one\r\ntwo\r\nthree\r\n");
    ASSERT_TRUE(loop.pumpUntil([&] { return closeCode != NoEvent || lifetime.expired(); }));
    for (int i = 0; i < 5; ++i) loop.processMessages();
    EXPECT_EQ(lines, std::vector<std::string>{"one\r\n"});
    EXPECT_EQ(closedBeforeReturn, GetParam() == Leave::Close);
    if (GetParam() == Leave::Release) {
        EXPECT_EQ(closeCode, NoEvent) << "a released socket raises no events";
        EXPECT_TRUE(lifetime.expired());
    } else {
        EXPECT_EQ(closeCode, 0);
        EXPECT_EQ(socket->state(), TWSocket::State::Closed);
    }
    EXPECT_TRUE(loop.pumpUntil([&] {
        listener.readAvailable();
        return listener.atEnd();
    })) << "the connection was shut";
}

std::string leaveName(const testing::TestParamInfo<Leave>& info) {
    switch (info.param) {
        case Leave::Close:
            return "Close";
        case Leave::CloseDelayed:
            return "CloseDelayed";
        case Leave::Release:
            return "Release";
    }
    return "?";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingInsideDataEvent,
                         testing::Values(Leave::Close, Leave::CloseDelayed, Leave::Release), leaveName);

TEST_F(TcpLineSocket, ThrowingHandlerClosesTheSocketInsteadOfReachingTheLoop) {
    socket->OnDataAvailable = [&](TWSocket& sender, std::uint16_t) {
        lines.push_back(sender.receiveLine());
        throw std::runtime_error("bad line");
    };
    std::vector<std::string> reported;
    socket->OnBgException = [&](TWSocket&, const std::exception& e) { reported.push_back(e.what()); };
    connectPeer();
    listener.write("one\r\ntwo\r\n");
    ASSERT_TRUE(waitClosed());
    EXPECT_EQ(lines, std::vector<std::string>{"one\r\n"});
    EXPECT_EQ(reported, std::vector<std::string>{"bad line"});
    EXPECT_EQ(closeCode, ECONNABORTED);
}

TEST_F(TcpLineSocket, SendQueuesWhatTheConnectionCannotTakeYet) {
    EXPECT_EQ(socket->sendStr("early"), -1);
    connectPeer();
    std::string big(4 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    EXPECT_EQ(socket->sendStr(big), static_cast<int>(big.size()));
    EXPECT_EQ(socket->sendStr("GET /\r\n"), 7);
    std::string received;
    ASSERT_TRUE(loop.pumpUntil(
        [&] {
            received += listener.readAvailable();
            return received.size() >= big.size() + 7;
        },
        10000));
    EXPECT_TRUE(received == big + "GET /\r\n");
    socket->close();
    EXPECT_EQ(socket->sendStr("late"), -1);
}

TEST_F(TcpLineSocket, OwnerDestroyingClosesWithoutTheClosedEvent) {
    connectPeer();
    socket->setOwnerDestroying(true);
    socket->close();
    EXPECT_EQ(socket->state(), TWSocket::State::Closed);
    loop.processMessages();
    EXPECT_EQ(closeCode, NoEvent);
}

TEST_F(TcpLineSocket, StartFailuresThrowSocketExceptions) {
    const std::vector<std::function<void(TWSocket&)>> setups{
        [](TWSocket& s) { s.setProto("sctp"); },
        [](TWSocket& s) { s.setAddr(""); },
        [](TWSocket& s) { s.setPort("no-such-service"); },
        [](TWSocket& s) { s.setPort("65536"); },
        [](TWSocket& s) { s.connect(); },  // a second connect while the first is under way
    };
    for (std::size_t i = 0; i < setups.size(); ++i) {
        TWSocket s(loop);
        s.setProto("tcp");
        s.setAddr("127.0.0.1");
        s.setPort(listener.portText());
        setups[i](s);
        try {
            s.connect();
            ADD_FAILURE() << "case " << i << " did not throw";
        } catch (const ESocketException& e) {
            EXPECT_STREQ(e.className(), "ESocketException") << "case " << i;
            EXPECT_FALSE(e.message().empty());
        }
    }
}

}  // namespace
