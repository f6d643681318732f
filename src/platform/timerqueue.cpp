#include "platform/timerqueue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/dispatch.h"

struct TimerQueue::Timer {
    std::uint32_t interval;
    std::int64_t due;
    std::uint64_t seq;
    std::function<void()> fire;
    bool active = true;
    bool busy = false;
};

std::int64_t TimerQueue::nextDueAfter(std::int64_t due, std::uint32_t interval, std::int64_t now) {
    if (due > now) return due;
    const std::int64_t step = interval;
    return due + ((now - due) / step + 1) * step;
}

void TimerQueue::start(TimerId id, std::uint32_t intervalMs, std::int64_t now, std::function<void()> fire) {
    auto timer = std::make_shared<Timer>();
    timer->interval = intervalMs;
    timer->due = intervalMs == 0 ? Never : now + intervalMs;
    timer->seq = nextSeq_++;
    timer->fire = std::move(fire);
    timers_[id] = std::move(timer);
}

void TimerQueue::stop(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    // A handler may stop its own timer: the running call keeps the entry alive.
    it->second->active = false;
    timers_.erase(it);
}

std::shared_ptr<TimerQueue::Timer> TimerQueue::first() const {
    std::shared_ptr<Timer> best;
    for (const auto& [id, timer] : timers_) {
        if (!best || timer->due < best->due || (timer->due == best->due && timer->seq < best->seq)) {
            best = timer;
        }
    }
    return best;
}

std::int64_t TimerQueue::nextDue() const {
    auto timer = first();
    return timer ? timer->due : Never;
}

bool TimerQueue::fireNext(std::int64_t now) {
    auto timer = first();
    if (!timer || timer->due > now) return false;
    fire(timer, now);
    return true;
}

void TimerQueue::fireDue(std::int64_t now) {
    std::vector<std::shared_ptr<Timer>> due;
    for (const auto& [id, timer] : timers_) {
        if (timer->due <= now) due.push_back(timer);
    }
    std::sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->due != b->due ? a->due < b->due : a->seq < b->seq;
    });
    for (const auto& timer : due) {
        if (timer->active && timer->due <= now) fire(timer, now);
    }
}

void TimerQueue::fire(const std::shared_ptr<Timer>& timer, std::int64_t now) {
    // The next tick is set before the handler runs, so a nested loop does not see this tick again.
    timer->due = nextDueAfter(timer->due, timer->interval, now);
    timer->seq = nextSeq_++;
    if (rescheduled) rescheduled();
    if (timer->busy) return;
    std::shared_ptr<Timer> keep = timer;
    keep->busy = true;
    plat::runHandler(keep->fire);
    keep->busy = false;
}
