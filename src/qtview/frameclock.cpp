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
        return false;
    }
    // Qt sends no further request until this one has been served: one held request stands for all.
    if (!m_held) {
        m_held = true;
        m_timer.start(std::max<int>(0, FrameMs - static_cast<int>(m_sinceFrame.elapsed())));
    }
    return true;
}

void FrameClock::draw() {
    m_held = false;
    if (!m_window) return;
    m_sinceFrame.start();
    ++m_frames;
    m_drawing = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(m_window, &request);
    m_drawing = false;
}

}  // namespace qtview
