#include "platform/timerqueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One timer of interval 10 started at 0, served at the given times (a loop that was busy between
// them); what fired when, and where the next due time ended up.
struct Case {
    const char* name;
    std::vector<std::int64_t> servedAt;
    std::vector<std::int64_t> fires;
    std::int64_t nextDue;
};

class TimerDeadlines : public testing::TestWithParam<Case> {};

TEST_P(TimerDeadlines, KeepTheirDueTimesAndDropThePassedOnes) {
    TimerQueue queue;
    std::vector<std::int64_t> fires;
    std::int64_t servedAt = 0;
    queue.start(1, 10, 0, [&] { fires.push_back(servedAt); });
    for (std::int64_t t : GetParam().servedAt) {
        servedAt = t;
        queue.fireDue(t);
    }
    EXPECT_EQ(fires, GetParam().fires);
    EXPECT_EQ(queue.nextDue(), GetParam().nextDue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerDeadlines,
    testing::Values(Case{"NotYetDue", {9}, {}, 10}, Case{"OnTime", {10, 20, 30}, {10, 20, 30}, 40},
                    // A late tick does not push the ones after it: the next is due at 20, not 23.
                    Case{"LateByLessThanAnInterval", {13, 20}, {13, 20}, 30},
                    // Three due times passed while the loop was busy: one tick, none in a burst.
                    Case{"OverdueFiresOnce", {47, 48, 49}, {47}, 50},
                    Case{"OverdueToExactlyALaterDueTime", {30}, {30}, 40},
                    Case{"ServedTwiceAtTheSameTime", {10, 10}, {10}, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimerQueue, IntervalZeroNeverComesDue) {
    TimerQueue queue;
    int fires = 0;
    queue.start(1, 0, 0, [&] { ++fires; });
    queue.fireDue(1'000'000);
    EXPECT_EQ(fires, 0);
    EXPECT_EQ(queue.nextDue(), TimerQueue::Never);
}

TEST(TimerQueue, DueTimersFireInDueOrderThenSchedulingOrder) {
    TimerQueue queue;
    std::vector<std::string> fired;
    queue.start(1, 30, 0, [&] { fired.push_back("a"); });
    queue.start(2, 20, 0, [&] { fired.push_back("b"); });
    queue.start(3, 20, 0, [&] { fired.push_back("c"); });
    queue.fireDue(35);
    EXPECT_EQ(fired, (std::vector<std::string>{"b", "c", "a"}));
    // The earliest remaining due time is b's and c's next, 40.
    EXPECT_EQ(queue.nextDue(), 40);
}

TEST(TimerQueue, HandlerMayStopItselfAndTheTimersAfterIt) {
    TimerQueue queue;
    std::vector<int> fired;
    queue.start(1, 10, 0, [&] {
        fired.push_back(1);
        queue.stop(1);
        queue.stop(2);
    });
    queue.start(2, 10, 0, [&] { fired.push_back(2); });
    queue.fireDue(10);
    queue.fireDue(20);
    EXPECT_EQ(fired, std::vector<int>{1});
    EXPECT_TRUE(queue.empty());
}

}  // namespace
