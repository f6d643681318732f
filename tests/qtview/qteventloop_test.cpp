/*
 * Exercises the Qt event loop through its public calls: timers, descriptor watches, posted work,
 * exceptions and termination. Each fixture test gets a fresh loop, installed as the current one,
 * and drives it by pumping Qt until a counter or string filled by the callbacks reaches the
 * expected value. A further pump of some milliseconds then shows that nothing more happens where
 * nothing should. The later tests run the same callbacks inside message boxes and popup menus,
 * which block in nested loops until a callback closes them.
 */
#include "qtview/qteventloop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/dispatch.h"
#include "platform/menus.h"
#include "qtfixture.h"
#include "qtview/qtview.h"

using qtview::QtEventLoop;

namespace {

class QtEventLoopTest : public ::testing::Test {
protected:
    QtEventLoopTest() { EventLoop::setCurrent(&loop); }
    ~QtEventLoopTest() override {
        EventLoop::setCurrent(nullptr);
        for (int fd : fds) ::close(fd);
    }
    // A connected pair of stream sockets; both ends closed with the test.
    std::pair<int, int> socketPair() {
        int sv[2];
        // Non-blocking, so a handler that reads until nothing is left gets an error back instead
        // of hanging the test.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv), 0);
        fds.push_back(sv[0]);
        fds.push_back(sv[1]);
        return {sv[0], sv[1]};
    }

    QtEventLoop loop;
    std::vector<int> fds;
};

}  // namespace

TEST_F(QtEventLoopTest, PeriodicTimerRunsUntilItStopsItself) {
    int ticks = 0;
    EventLoop::TimerId id = 0;
    // The handler takes id by reference because the value is assigned after startTimer returns; it
    // runs later, from the pump.
    id = loop.startTimer(2, [&] {
        if (++ticks == 3) loop.stopTimer(id);
    });
    ASSERT_TRUE(qttest::pumpUntil([&] { return ticks == 3; }));
    // Thirty more milliseconds leave room for about 15 intervals of 2 ms, so a timer that had not
    // stopped would show.
    qttest::pumpFor(30);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST_F(QtEventLoopTest, IntervalsBeyondQtsRangeDoNotFireEarly) {
    int ticks = 0;
    // Qt takes intervals as a signed int: cast directly, UINT32_MAX would become -1 and INT_MAX +
    // 1 would become the lowest int. As unsigned milliseconds they are about 49 and 24 days, so
    // neither may fire during the 50 ms pump.
    loop.startTimer(UINT32_MAX, [&] { ++ticks; });
    loop.startTimer(static_cast<std::uint32_t>(INT_MAX) + 1u, [&] { ++ticks; });
    qttest::pumpFor(50);
    EXPECT_EQ(ticks, 0);
}

TEST_F(QtEventLoopTest, BusyHandlerIsNotReenteredWhileOthersRunInsideIt) {
    int depth = 0, deepest = 0, outerTicks = 0, otherTicks = 0;
    EventLoop::TimerId outer = 0;
    outer = loop.startTimer(1, [&] {
        ++outerTicks;
        // depth goes up on entry and down on exit, so a handler entered again while it pumps would
        // leave deepest at 2. On the second tick otherTicks is already 3 or more and the inner
        // wait ends at once.
        deepest = std::max(deepest, ++depth);
        // A handler that pumps the loop itself, as processMessages does.
        qttest::pumpUntil([&] { return otherTicks >= 3; }, 1000);
        --depth;
        if (outerTicks == 2) loop.stopTimer(outer);
    });
    loop.startTimer(1, [&] { ++otherTicks; });
    ASSERT_TRUE(qttest::pumpUntil([&] { return outerTicks == 2; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_GE(otherTicks, 3);
}

TEST_F(QtEventLoopTest, WatchServesReadableDataAndMayEndItselfInItsHandler) {
    auto [reader, writer] = socketPair();
    std::string got;
    EventLoop::WatchId id = 0;
    // The descriptor is copied by name into the lambda because C++17 does not let a lambda capture
    // a structured binding.
    id = loop.watchFd(reader, EventLoop::Readable, [&, fd = reader](unsigned ready) {
        EXPECT_EQ(ready, EventLoop::Readable);
        char buffer[16];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        // The watch is removed while its own handler is still running. Comparing the collected
        // text also copes with the four bytes arriving in pieces.
        if (got == "ping") loop.unwatchFd(id);
    });
    ASSERT_EQ(::write(writer, "ping", 4), 4);
    ASSERT_TRUE(qttest::pumpUntil([&] { return got == "ping"; }));
    EXPECT_EQ(loop.watchCount(), 0u);
}

// A handler that waits in a loop of its own before it reads: its descriptor, still ready, does not keep
// that loop busy, and is served again once the handler has returned.
TEST_F(QtEventLoopTest, ReadyDescriptorDoesNotSpinALoopItsHandlerWaitsIn) {
    auto [reader, writer] = socketPair();
    int calls = 0, waits = 0;
    std::string got;
    // Qt emits aboutToBlock each time the loop is about to wait, so a loop woken over and over by
    // a ready descriptor drives the count up.
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] { ++waits; });
    loop.watchFd(reader, EventLoop::Readable, [&, fd = reader](unsigned) {
        if (++calls == 1) {
            QEventLoop nested;
            QTimer::singleShot(100, &nested, &QEventLoop::quit);
            // Rounds from before the nested loop do not count; 100 ms of mostly sleeping must stay
            // under 20.
            waits = 0;
            nested.exec();
            EXPECT_LT(waits, 20);
        }
        char buffer[16];
        // One byte per call leaves "b" unread after the first, so the descriptor is still ready
        // and a second call must follow. That gives the two calls expected below.
        const ssize_t n = ::read(fd, buffer, 1);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    });
    ASSERT_EQ(::write(writer, "ab", 2), 2);
    ASSERT_TRUE(qttest::pumpUntil([&] { return got == "ab"; }));
    // The dispatcher outlives this test, so the lambda that refers to the local counter must be
    // disconnected.
    QObject::disconnect(counting);
    EXPECT_EQ(calls, 2);
}

TEST_F(QtEventLoopTest, WritableIsReportedOnlyWhileAsked) {
    auto [a, b] = socketPair();
    (void)b;
    int writable = 0;
    // A new socket with an empty send buffer can be written to at once, so the count stays at 0
    // because of the empty mask, not the socket's state.
    EventLoop::WatchId id = loop.watchFd(a, 0, [&](unsigned ready) {
        if (ready == EventLoop::Writable) ++writable;
    });
    qttest::pumpFor(20);
    EXPECT_EQ(writable, 0);
    loop.updateWatch(id, EventLoop::Writable);
    ASSERT_TRUE(qttest::pumpUntil([&] { return writable > 0; }));
    loop.updateWatch(id, 0);
    // The handler may have run several times by now, so the later check compares with this count
    // and not with 1.
    const int seen = writable;
    qttest::pumpFor(20);
    EXPECT_EQ(writable, seen);
}

TEST_F(QtEventLoopTest, PostedWorkRunsAfterTheCurrentEventInOrder) {
    std::vector<std::string> order;
    EventLoop::TimerId id = 0;
    id = loop.startTimer(1, [&] {
        loop.stopTimer(id);
        // post queues the work and returns, so "handler" comes first in the result although it is
        // pushed last here.
        loop.post([&] { order.push_back("first"); });
        loop.post([&] { order.push_back("second"); });
        order.push_back("handler");
    });
    ASSERT_TRUE(qttest::pumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"handler", "first", "second"}));
}

TEST_F(QtEventLoopTest, WhatACallbackThrowsGoesToTheHandlerAndTheLoopGoesOn) {
    std::vector<std::string> reported;
    plat::ExceptionHandler previous =
        plat::setExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
    int ticks = 0;
    loop.startTimer(1, [&] {
        if (++ticks == 1) throw std::runtime_error("tick failed");
    });
    loop.post([] { throw std::runtime_error("posted failed"); });
    const bool ran = qttest::pumpUntil([&] { return ticks >= 3; });
    // Restored before the assertions, since a failing ASSERT leaves the test while the handler
    // still refers to the local list.
    plat::setExceptionHandler(previous);
    ASSERT_TRUE(ran);
    // Whether the timer or the posted call throws first is not fixed, so the messages are compared
    // sorted.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::string>{"posted failed", "tick failed"}));
}

// Timers, descriptors and posted work all keep running inside Qt's nested loops.
TEST_F(QtEventLoopTest, EverythingRunsInsideMessageBoxesAndPopupMenus) {
    qtview::QtView view;
    TPopupMenu menu(nullptr, "menu");
    TMenuItem entry(nullptr, "entry", "Entry");
    menu.add(&entry);

    // open blocks until its window closes; openWidget finds that window from inside, so a timer
    // tick can close it.
    struct Nested {
        const char* name;
        std::function<void()> open;
        std::function<QWidget*()> openWidget;
    };
    const std::vector<Nested> nested = {
        {"message box", [&] { view.messageBox("text", "caption", MB_OK); },
         [] { return QApplication::activeModalWidget(); }},
        {"popup menu", [&] { view.popupMenu(menu, 10, 10); },
         [] { return QApplication::activePopupWidget(); }},
    };
    for (const Nested& n : nested) {
        auto [reader, writer] = socketPair();
        int ticks = 0, reads = 0, posted = 0;
        bool closed = false;
        EventLoop::WatchId watch = loop.watchFd(reader, EventLoop::Readable, [&, fd = reader](unsigned) {
            char c;
            while (::read(fd, &c, 1) == 1) ++reads;
        });
        EventLoop::TimerId timer = loop.startTimer(2, [&, fd = writer] {
            ++ticks;
            // Tick 2 sets off the read and the post. The window closes on tick 4 at the earliest,
            // and if none is found, closed stays false and the next tick tries again.
            if (ticks == 2) {
                EXPECT_EQ(::write(fd, "x", 1), 1);
                loop.post([&] { ++posted; });
            }
            // Once all three have run inside the nested loop, the loop is closed from inside.
            if (!closed && reads > 0 && posted > 0 && ticks > 3) {
                if (QWidget* open = n.openWidget()) {
                    closed = true;
                    open->close();
                }
            }
        });
        n.open();
        // The timer and the watch refer to variables of this round, so both end before the round
        // does.
        loop.stopTimer(timer);
        loop.unwatchFd(watch);
        EXPECT_TRUE(closed) << n.name;
        EXPECT_GT(reads, 0) << n.name;
        EXPECT_EQ(posted, 1) << n.name;
    }
}

TEST_F(QtEventLoopTest, TerminateEndsTheRunningLoop) {
    EXPECT_FALSE(loop.terminated());
    // Posted, so that terminate is called once exec is running. If it did not end the loop, the
    // timer below would after two seconds, with exit code 1 instead of 0.
    loop.post([&] { loop.terminate(); });
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safetyNet.start(2000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(loop.terminated());

    // Terminated outside any run, the nested loops that follow still work (a shutdown's messages).
    QtEventLoop other;
    other.terminate();
    EXPECT_TRUE(other.terminated());
    bool shown = false;
    // Set up before messageBox, which does not return until the box is closed.
    qttest::whenModalOpens([&](QWidget* box) {
        shown = true;
        box->close();
    });
    qtview::QtView view;
    view.messageBox("still shown", "caption", MB_OK);
    EXPECT_TRUE(shown);
}
