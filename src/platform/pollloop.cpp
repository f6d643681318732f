#include "platform/pollloop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/dispatch.h"

struct PollLoop::Watch {
    WatchId id;
    int fd;
    unsigned events;
    std::function<void(unsigned)> ready;
    bool active = true;
    bool busy = false;
};

namespace {

std::int64_t steadyNs() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t steadyMs() { return steadyNs() / 1'000'000; }

short pollEvents(unsigned events) {
    short result = 0;
    if (events & EventLoop::Readable) result |= POLLIN;
    if (events & EventLoop::Writable) result |= POLLOUT;
    return result;
}

unsigned readyEvents(short revents) {
    unsigned ready = 0;
    // Errors and hang-ups are reported as both, so whoever waits learns of them.
    if (revents & (POLLIN | POLLHUP | POLLERR)) ready |= EventLoop::Readable;
    if (revents & (POLLOUT | POLLHUP | POLLERR)) ready |= EventLoop::Writable;
    return ready;
}

}  // namespace

PollLoop::PollLoop(Clock clock) : clock_(clock) {}

PollLoop::~PollLoop() {
    if (EventLoop::installed() == this) {
        EventLoop::setCurrent(nullptr);
    }
    // Posted work may own objects (released sockets) that unwatch themselves as they go.
    while (!posted_.empty()) {
        std::deque<std::function<void()>> dropped;
        dropped.swap(posted_);
    }
    timers_.clear();
    watches_.clear();
}

std::int64_t PollLoop::now() const { return clock_ == Clock::Manual ? manualNow_ : steadyMs(); }

EventLoop::TimerId PollLoop::startTimer(std::uint32_t intervalMs, std::function<void()> fire) {
    const TimerId id = nextId_++;
    timers_.start(id, intervalMs, now(), std::move(fire));
    return id;
}

void PollLoop::stopTimer(TimerId id) { timers_.stop(id); }

EventLoop::WatchId PollLoop::watchFd(int fd, unsigned events, std::function<void(unsigned)> ready) {
    auto watch = std::make_shared<Watch>();
    watch->id = nextId_++;
    watch->fd = fd;
    watch->events = events;
    watch->ready = std::move(ready);
    watches_.emplace(watch->id, watch);
    return watch->id;
}

void PollLoop::updateWatch(WatchId id, unsigned events) {
    auto it = watches_.find(id);
    if (it != watches_.end()) it->second->events = events;
}

void PollLoop::unwatchFd(WatchId id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    it->second->active = false;
    watches_.erase(it);
}

void PollLoop::post(std::function<void()> work) { posted_.push_back(std::move(work)); }

void PollLoop::processMessages() { pass(0); }

void PollLoop::terminate() { terminated_ = true; }

bool PollLoop::terminated() const { return terminated_; }

void PollLoop::run() {
    while (!terminated_) {
        pass(-1);
    }
}

void PollLoop::advance(std::int64_t ms) {
    if (clock_ != Clock::Manual) {
        throw std::logic_error("advance() needs the manual clock");
    }
    const std::int64_t target = manualNow_ + std::max<std::int64_t>(ms, 0);
    for (;;) {
        pollDescriptors(0);
        runPosted();
        const std::int64_t due = timers_.nextDue();
        if (due > target) break;
        // A nested advance() may have moved the clock past this timer's time already.
        manualNow_ = std::max(manualNow_, due);
        timers_.fireNext(manualNow_);
    }
    manualNow_ = std::max(manualNow_, target);
    pollDescriptors(0);
    runPosted();
}

bool PollLoop::pumpUntil(const std::function<bool()>& done, int realTimeoutMs) {
    const std::int64_t deadline = steadyMs() + realTimeoutMs;
    while (!done()) {
        const std::int64_t left = deadline - steadyMs();
        if (left <= 0) return false;
        pass(std::min<std::int64_t>(left, 5) * 1'000'000);
    }
    return true;
}

void PollLoop::pass(std::int64_t pollTimeoutNs) {
    std::int64_t timeout = pollTimeoutNs;
    if (!posted_.empty()) {
        timeout = 0;
    } else if (timeout != 0) {
        const std::int64_t untilTimer = nsUntilNextTimer();
        if (untilTimer >= 0 && (timeout < 0 || untilTimer < timeout)) timeout = untilTimer;
    }
    pollDescriptors(timeout);
    timers_.fireDue(now());
    runPosted();
}

void PollLoop::pollDescriptors(std::int64_t timeoutNs) {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Watch>> polled;
    fds.reserve(watches_.size());
    polled.reserve(watches_.size());
    for (const auto& [id, watch] : watches_) {
        // A busy watch stays out: its handler is still running further up the stack.
        if (watch->events == 0 || watch->busy) continue;
        fds.push_back(pollfd{watch->fd, pollEvents(watch->events), 0});
        polled.push_back(watch);
    }
    // ppoll waits to the nanosecond: a poll in whole milliseconds would wake up to one late.
    timespec wait{timeoutNs / 1'000'000'000, timeoutNs % 1'000'000'000};
    const int count = ::ppoll(fds.data(), fds.size(), timeoutNs < 0 ? nullptr : &wait, nullptr);
    if (count <= 0) return;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const short revents = fds[i].revents;
        const auto& watch = polled[i];
        if (revents == 0 || !watch->active || watch->busy) continue;
        if (revents & POLLNVAL) {
            // Closed without being unwatched: stop polling it rather than spin.
            watch->events = 0;
            continue;
        }
        const unsigned ready = readyEvents(revents) & watch->events;
        if (ready == 0) continue;
        watch->busy = true;
        plat::runHandler([&] { watch->ready(ready); });
        watch->busy = false;
    }
}

void PollLoop::runPosted() {
    // Only the work posted before this pass: work that posts itself again waits for the next one.
    std::deque<std::function<void()>> batch;
    batch.swap(posted_);
    while (!batch.empty()) {
        std::function<void()> work = std::move(batch.front());
        batch.pop_front();
        plat::runHandler(work);
    }
}

std::int64_t PollLoop::nsUntilNextTimer() const {
    // The manual clock does not move by itself: waiting in real time brings no timer closer.
    if (clock_ == Clock::Manual) return -1;
    const std::int64_t due = timers_.nextDue();
    if (due == TimerQueue::Never) return -1;
    // Until the start of the millisecond the timer is due in, as now() counts whole milliseconds.
    return std::max<std::int64_t>(due * 1'000'000 - steadyNs(), 0);
}
