#include "qtview/qteventloop.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <array>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/dispatch.h"

namespace qtview {

struct QtEventLoop::Watch {
    WatchId id = 0;
    unsigned events = 0;
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    std::function<void(unsigned)> ready;
    bool running = false;
    bool quiet = false;  // held off while its handler runs a loop that waits

    // Each notifier with the event it reports.
    std::array<std::pair<QSocketNotifier*, unsigned>, 2> notifiers() const {
        return {{{read, Readable}, {write, Writable}}};
    }
};

namespace {

// Qt objects are let go of with deleteLater: a handler may stop the very timer or watch that called it.
void release(QObject* object) {
    if (!object) return;
    object->disconnect();
    object->deleteLater();
}

}  // namespace

QtEventLoop::QtEventLoop() : m_context(std::make_unique<QObject>()) {
    // CLOCK_MONOTONIC is the steady clock of now().
    m_clockFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockFd < 0) throw std::runtime_error("timerfd_create failed");
    m_clock = new QSocketNotifier(m_clockFd, QSocketNotifier::Read, m_context.get());
    QObject::connect(m_clock, &QSocketNotifier::activated, m_context.get(), [this] { clockRang(); });
    m_timers.rescheduled = [this] { armClock(); };
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_context.get(),
                         [this] { beforeWaiting(); });
}

QtEventLoop::~QtEventLoop() {
    for (auto& [id, w] : m_watches) w->read = w->write = nullptr;
    m_context.reset();  // deletes every notifier and drops posted work
    m_timers.clear();
    ::close(m_clockFd);
}

std::int64_t QtEventLoop::now() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

EventLoop::TimerId QtEventLoop::startTimer(std::uint32_t intervalMs, std::function<void()> fire) {
    const TimerId id = m_nextId++;
    m_timers.start(id, intervalMs, now(), std::move(fire));
    armClock();
    return id;
}

void QtEventLoop::stopTimer(TimerId id) {
    m_timers.stop(id);
    armClock();
}

void QtEventLoop::armClock() {
    const std::int64_t due = m_timers.nextDue();
    if (due == m_armedFor) return;
    m_armedFor = due;
    itimerspec spec{};
    if (due != TimerQueue::Never) {
        // The start of the millisecond the timer is due in (never 0, which would disarm it).
        const std::int64_t at = std::max<std::int64_t>(due, 1);
        spec.it_value.tv_sec = at / 1000;
        spec.it_value.tv_nsec = (at % 1000) * 1'000'000;
    }
    ::timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void QtEventLoop::clockRang() {
    // One read takes every expiration and leaves it unready (it is not periodic).
    std::uint64_t expirations = 0;
    [[maybe_unused]] const ssize_t taken = ::read(m_clockFd, &expirations, sizeof expirations);
    // The expiry disarmed it; each tick sets it again before its handler runs (rescheduled).
    m_armedFor = TimerQueue::Never - 1;
    const std::int64_t t = now();
    m_timers.fireDue(t);
    armClock();
}

EventLoop::WatchId QtEventLoop::watchFd(int fd, unsigned events, std::function<void(unsigned)> ready) {
    auto watch = std::make_shared<Watch>();
    watch->id = m_nextId++;
    watch->events = events;
    watch->ready = std::move(ready);
    watch->read = new QSocketNotifier(fd, QSocketNotifier::Read, m_context.get());
    watch->write = new QSocketNotifier(fd, QSocketNotifier::Write, m_context.get());
    std::weak_ptr<Watch> weak = watch;
    QObject::connect(watch->read, &QSocketNotifier::activated, m_context.get(), [this, weak] {
        if (auto w = weak.lock()) serve(w, Readable);
    });
    QObject::connect(watch->write, &QSocketNotifier::activated, m_context.get(), [this, weak] {
        if (auto w = weak.lock()) serve(w, Writable);
    });
    m_watches[watch->id] = watch;
    enableNotifiers(*watch);
    return watch->id;
}

// A notifier is turned on at once and off only before the loop next waits (beforeWaiting): a socket
// that stops reading around every datagram it handles then costs Qt nothing, where each change would
// register the descriptor with the dispatcher anew and wake it. Until then serve() ignores what the
// watch does not ask for.
void QtEventLoop::enableNotifiers(Watch& watch) {
    for (const auto& [notifier, event] : watch.notifiers()) {
        if (!notifier) continue;
        if (!watch.quiet && (watch.events & event))
            notifier->setEnabled(true);
        else if (notifier->isEnabled())
            m_turnOff = true;
    }
}

void QtEventLoop::beforeWaiting() {
    if (!m_turnOff && m_running == 0) return;
    m_turnOff = false;
    for (auto& [id, w] : m_watches) {
        // Busy in a handler that now waits (a message box, a menu): left out of that loop, so a
        // descriptor that stays ready does not spin it.
        if (w->running) w->quiet = true;
        for (const auto& [notifier, event] : w->notifiers())
            if (notifier) notifier->setEnabled(!w->quiet && (w->events & event));
    }
}

void QtEventLoop::serve(const std::shared_ptr<Watch>& watch, unsigned ready) {
    if (watch->running || !(watch->events & ready)) return;
    watch->running = true;
    ++m_running;
    plat::runHandler([&] { watch->ready(ready); });
    --m_running;
    watch->running = false;
    watch->quiet = false;
    enableNotifiers(*watch);
}

void QtEventLoop::updateWatch(WatchId id, unsigned events) {
    auto it = m_watches.find(id);
    if (it == m_watches.end()) return;
    it->second->events = events;
    enableNotifiers(*it->second);
}

void QtEventLoop::unwatchFd(WatchId id) {
    auto it = m_watches.find(id);
    if (it == m_watches.end()) return;
    Watch& w = *it->second;
    if (w.read) w.read->setEnabled(false);
    if (w.write) w.write->setEnabled(false);
    release(w.read);
    release(w.write);
    w.read = w.write = nullptr;
    m_watches.erase(it);
}

void QtEventLoop::post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        m_context.get(), [work = std::move(work)] { plat::runHandler(work); }, Qt::QueuedConnection);
}

void QtEventLoop::processMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QtEventLoop::terminate() {
    m_terminated = true;
    // Only while a loop runs: Qt's exit also makes every later nested loop return at once until the
    // next run, which would take the message boxes from the shutdown that follows.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

}  // namespace qtview
