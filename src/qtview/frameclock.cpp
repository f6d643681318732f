#include "qtview/frameclock.h"

#include <QCoreApplication>
#include <QEvent>

namespace qtview {

FrameClock::FrameClock(QWidget* window) : QObject(window), m_window(window) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { draw(); });
    window->installEventFilter(this);
}

bool FrameClock::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || watched != m_window || m_drawing) return false;
    // The first change after a quiet spell is drawn at once; the ones that follow wait for the next frame.
    if (!m_held && (!m_sinceFrame.isValid() || m_sinceFrame.elapsed() >= FrameMs)) {
        m_sinceFrame.start();
        ++m_frames;
        applyDeferred();
        return false;
    }
    // Qt sends no further request until this one has been served: one held request stands for all.
    hold();
    return true;
}

void FrameClock::hold() {
    if (m_held) return;
    m_held = true;
    const int since = m_sinceFrame.isValid() ? static_cast<int>(m_sinceFrame.elapsed()) : FrameMs;
    m_timer.start(std::max(0, FrameMs - since));
}

void FrameClock::defer(const void* key, std::function<void()> apply) {
    for (auto& [k, f] : m_deferred) {
        if (k == key) {
            f = std::move(apply);
            return;
        }
    }
    m_deferred.emplace_back(key, std::move(apply));
    hold();
}

void FrameClock::applyDeferred() {
    // What an apply defers anew waits for the frame after.
    std::vector<std::pair<const void*, std::function<void()>>> batch;
    batch.swap(m_deferred);
    for (auto& [key, apply] : batch) apply();
}

void FrameClock::draw() {
    m_held = false;
    if (!m_window) return;
    m_sinceFrame.start();
    ++m_frames;
    applyDeferred();
    m_drawing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_drawing = false;
}

}  // namespace qtview
