#pragma once
// The timers of an event loop and their deadlines, shared by both loops (poll and Qt).
//
// A timer keeps its deadlines: each tick is due one interval after the previous due time, not after
// its handler ran, so a steady interval holds over any number of ticks. A tick that comes late fires
// once; the due times it passed meanwhile are dropped, never run in a burst. Interval 0 never fires.
// A timer whose handler is still running (a nested loop inside it) is not called again until it has
// returned; its due time moves on as if it had fired. Handlers may start and stop any timer.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>

class TimerQueue {
public:
    using TimerId = std::uint64_t;
    static constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();

    // The first due time after `now` of a timer due at `due` every `interval` ms (> 0).
    static std::int64_t nextDueAfter(std::int64_t due, std::uint32_t interval, std::int64_t now);

    // A timer first due one interval after `now`.
    void start(TimerId id, std::uint32_t intervalMs, std::int64_t now, std::function<void()> fire);
    void stop(TimerId id);
    bool empty() const { return timers_.empty(); }
    void clear() { timers_.clear(); }
    std::size_t size() const { return timers_.size(); }

    // Runs whenever a timer's due time has moved on, before its handler runs (a loop that waits on a
    // clock of its own sets that clock again here, so nested loops inside the handler keep time).
    std::function<void()> rescheduled;

    // The earliest due time of any timer, Never when none will fire.
    std::int64_t nextDue() const;
    // Fires the timer due first (ties in the order they were scheduled) if it is due at `now`;
    // false when none is.
    bool fireNext(std::int64_t now);
    // Fires, in due order, every timer that is due at `now`, each at most once.
    void fireDue(std::int64_t now);

private:
    struct Timer;
    std::shared_ptr<Timer> first() const;
    void fire(const std::shared_ptr<Timer>& timer, std::int64_t now);

    std::map<TimerId, std::shared_ptr<Timer>> timers_;
    std::uint64_t nextSeq_ = 1;
};
