#include "platform/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/pollloop.h"

namespace {

class TimerTest : public testing::Test {
protected:
    PollLoop loop{PollLoop::Clock::Manual};
    std::int64_t start = loop.now();
    std::vector<std::int64_t> fired;

    TimerTest() { EventLoop::setCurrent(&loop); }
    void record(TTimer& timer) {
        timer.OnTimer = [this] { fired.push_back(loop.now() - start); };
    }
    void advanceTo(std::int64_t t) { loop.advance(start + t - loop.now()); }
};

enum class Op { Enable, Disable, SetInterval };
struct Step {
    std::int64_t at;
    Op op;
    std::uint32_t value = 0;
};
struct Schedule {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::int64_t> fires;  // within the first 200 ms
};

class TimerRules : public TimerTest, public testing::WithParamInterface<Schedule> {};

TEST_P(TimerRules, FiresAsScheduled) {
    TTimer timer;
    timer.setInterval(100);
    record(timer);
    for (const Step& step : GetParam().steps) {
        advanceTo(step.at);
        switch (step.op) {
            case Op::Enable:
                timer.setEnabled(true);
                break;
            case Op::Disable:
                timer.setEnabled(false);
                break;
            case Op::SetInterval:
                timer.setInterval(step.value);
                break;
        }
    }
    advanceTo(200);
    EXPECT_EQ(fired, GetParam().fires);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, TimerRules,
    testing::Values(
        Schedule{"StartsDisabled", {}, {}}, Schedule{"PeriodicOnceEnabled", {{0, Op::Enable}}, {100, 200}},
        Schedule{
            "NewIntervalRestartsThePeriodFromNow", {{0, Op::Enable}, {60, Op::SetInterval, 50}}, {110, 160}},
        Schedule{"SameIntervalChangesNothing", {{0, Op::Enable}, {60, Op::SetInterval, 100}}, {100, 200}},
        Schedule{"EnablingARunningTimerChangesNothing", {{0, Op::Enable}, {60, Op::Enable}}, {100, 200}},
        Schedule{"DisableStops", {{0, Op::Enable}, {150, Op::Disable}}, {100}},
        Schedule{"ReEnableCountsAfresh", {{0, Op::Enable}, {50, Op::Disable}, {70, Op::Enable}}, {170}},
        Schedule{"IntervalWhileStoppedOnlyStored",
                 {{10, Op::SetInterval, 30}, {100, Op::Enable}},
                 {130, 160, 190}},
        Schedule{"IntervalZeroIsSilent", {{0, Op::Enable}, {50, Op::SetInterval, 0}}, {}},
        Schedule{"NonZeroIntervalAfterZeroStarts",
                 {{0, Op::SetInterval, 0}, {0, Op::Enable}, {120, Op::SetInterval, 40}},
                 {160, 200}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, IntervalZeroKeepsEnabled) {
    TTimer timer;
    timer.setInterval(0);
    timer.setEnabled(true);
    record(timer);
    advanceTo(5000);
    EXPECT_TRUE(timer.enabled());
    EXPECT_TRUE(fired.empty());
}

TEST_F(TimerTest, HandlerMayStopRestartOrRetimeItsOwnTimer) {
    TTimer timer;
    timer.setInterval(30);
    int ticks = 0;
    timer.OnTimer = [&] {
        fired.push_back(loop.now() - start);
        if (++ticks == 1) timer.setInterval(50);  // restarts from this tick
        if (ticks == 2) {
            timer.setEnabled(false);
            timer.setEnabled(true);  // a fresh period of 50
        }
        if (ticks == 3) timer.setEnabled(false);
    };
    timer.setEnabled(true);
    advanceTo(400);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{30, 80, 130}));
    EXPECT_FALSE(timer.enabled());
}

TEST_F(TimerTest, RestartingWithTheSameIntervalKeepsTheDueTimeANewOneCountsFromNow) {
    TTimer timer;
    timer.setInterval(40);
    record(timer);
    timer.setEnabled(true);
    advanceTo(50);
    timer.setInterval(40);  // unchanged: due at 80 as before
    timer.setEnabled(true);
    advanceTo(90);
    timer.setInterval(25);  // new: from 90 on
    advanceTo(140);
    EXPECT_EQ(fired, (std::vector<std::int64_t>{40, 80, 115, 140}));
}

TEST_F(TimerTest, HandlerMayDestroyItsOwnTimer) {
    auto timer = std::make_unique<TTimer>();
    timer->setInterval(10);
    timer->OnTimer = [&] {
        fired.push_back(loop.now() - start);
        timer.reset();
    };
    timer->setEnabled(true);
    advanceTo(100);
    EXPECT_EQ(fired, std::vector<std::int64_t>{10});
}

TEST_F(TimerTest, ThrowingHandlerIsReportedAndTheTimerGoesOn) {
    std::vector<std::string> caught;
    const auto previous =
        plat::setExceptionHandler([&](const std::exception& e) { caught.push_back(e.what()); });
    TTimer timer(loop);
    timer.setName("QueryServerTimer");
    timer.setInterval(10);
    timer.OnTimer = [&] { throw std::runtime_error(timer.name()); };
    timer.setEnabled(true);
    advanceTo(30);
    plat::setExceptionHandler(previous);
    EXPECT_EQ(caught, std::vector<std::string>(3, "QueryServerTimer"));
    EXPECT_TRUE(timer.enabled());
}

TEST_F(TimerTest, DestroyedTimerNeverFires) {
    {
        TTimer timer;
        timer.setInterval(10);
        record(timer);
        timer.setEnabled(true);
    }
    advanceTo(100);
    EXPECT_TRUE(fired.empty());
}

}  // namespace
