#pragma once
// The poll(2) event loop: the program's loop without Qt, and the loop of every headless test.
//
// Real clock: now() is a steady clock and run() blocks in poll until the next timer is due.
// Manual clock: now() starts at ManualStart and moves only with advance(); tests use it to step
// through timer schedules exactly, and pumpUntil() to wait for loopback traffic in real time.
//
// Timers keep their deadlines (TimerQueue): a tick is due one interval after the previous due time;
// a late tick fires once and the due times it passed are dropped.
//
// Re-entrancy: processMessages() may be called from inside any handler. A timer or watch whose
// handler is still running is not called again until it has returned (its missed ticks are
// dropped, not queued), and a busy descriptor is left out of the nested polls so they do not spin.
// Timers, watches and posted work may be added or removed from any handler, their own included.
// What a callback throws goes to plat::runHandler's exception handler; the loop goes on.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "platform/eventloop.h"
#include "platform/timerqueue.h"

class PollLoop : public EventLoop {
public:
    enum class Clock { Real, Manual };
    // Where the manual clock starts: well past 0, so "long ago" times of 0 are seconds in the past.
    static constexpr std::int64_t ManualStart = 86'400'000;

    explicit PollLoop(Clock clock = Clock::Real);
    ~PollLoop() override;
    PollLoop(const PollLoop&) = delete;
    PollLoop& operator=(const PollLoop&) = delete;

    Clock clock() const { return clock_; }

    std::int64_t now() const override;
    TimerId startTimer(std::uint32_t intervalMs, std::function<void()> fire) override;
    void stopTimer(TimerId id) override;
    WatchId watchFd(int fd, unsigned events, std::function<void(unsigned ready)> ready) override;
    void updateWatch(WatchId id, unsigned events) override;
    void unwatchFd(WatchId id) override;
    void post(std::function<void()> work) override;
    void processMessages() override;
    void terminate() override;
    bool terminated() const override;

    // Runs until terminate(). With the manual clock only descriptors and posted work are served.
    void run();

    // Manual clock only: moves the clock on by ms, firing each due timer at its due time (the clock
    // set to it) in time order, timers due at the same time in the order they were scheduled, and
    // serving ready descriptors and posted work between them. Ends with the clock at start + ms.
    void advance(std::int64_t ms);

    // Serves descriptors, posted work and due timers, blocking in poll a few ms at a time (real
    // time), until done() is true (returns true) or realTimeoutMs have passed (returns false).
    // Does not move the manual clock.
    bool pumpUntil(const std::function<bool()>& done, int realTimeoutMs = 2000);

private:
    struct Watch;

    void pass(std::int64_t pollTimeoutNs);
    void pollDescriptors(std::int64_t timeoutNs);
    void runPosted();
    // How long the poll may wait for the next timer, in nanoseconds; -1 for as long as it likes.
    std::int64_t nsUntilNextTimer() const;

    Clock clock_;
    std::int64_t manualNow_ = ManualStart;
    bool terminated_ = false;
    std::uint64_t nextId_ = 1;
    TimerQueue timers_;
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    std::deque<std::function<void()>> posted_;
};
