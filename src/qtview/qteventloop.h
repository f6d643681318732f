#pragma once
// The event loop on Qt's own: QTimers for the timers, socket notifiers for the descriptors and queued
// calls for posted work, so that everything keeps running inside Qt's nested loops (menus, modal
// dialogs, message boxes) just as in the main one.
//
// The timers keep their deadlines as in the poll loop (TimerQueue); one timerfd set to the next due
// time wakes the loop, to the microsecond and in every nested loop alike.
//
// The same rules as the poll loop: a timer or watch whose handler is still running is not called
// again until it has returned (missed ticks are dropped); timers, watches and posted work may be
// added or removed from any handler, their own included; what a callback throws goes to
// plat::runHandler's exception handler. Needs a QCoreApplication for its whole life.
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/eventloop.h"
#include "platform/timerqueue.h"

class QSocketNotifier;

namespace qtview {

class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    // The steady clock, as the poll loop's real clock.
    std::int64_t now() const override;
    TimerId startTimer(std::uint32_t intervalMs, std::function<void()> fire) override;
    void stopTimer(TimerId id) override;
    WatchId watchFd(int fd, unsigned events, std::function<void(unsigned ready)> ready) override;
    void updateWatch(WatchId id, unsigned events) override;
    void unwatchFd(WatchId id) override;
    void post(std::function<void()> work) override;
    void processMessages() override;
    // Ends every running Qt loop (the application's and the nested ones); terminated() from then on.
    void terminate() override;
    bool terminated() const override { return m_terminated; }

    std::size_t timerCount() const { return m_timers.size(); }
    std::size_t watchCount() const { return m_watches.size(); }

private:
    struct Watch;

    // Sets the timerfd to the next due time (or disarms it).
    void armClock();
    void clockRang();
    void serve(const std::shared_ptr<Watch>& watch, unsigned ready);
    void enableNotifiers(Watch& watch);
    // Before the loop (any loop, nested ones too) waits: the notifiers that are to be off go off.
    void beforeWaiting();

    // Parent of every timer and notifier, and the target of posted work: deleting it drops them all.
    std::unique_ptr<QObject> m_context;
    TimerQueue m_timers;
    int m_clockFd = -1;
    QSocketNotifier* m_clock = nullptr;
    std::int64_t m_armedFor = TimerQueue::Never;
    std::map<WatchId, std::shared_ptr<Watch>> m_watches;
    std::uint64_t m_nextId = 1;
    int m_running = 0;       // watch handlers running
    bool m_turnOff = false;  // a notifier is on that is to be off
    bool m_terminated = false;
};

}  // namespace qtview
