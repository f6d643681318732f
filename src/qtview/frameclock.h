#pragma once
// Paces the painting of one window: the window is drawn at most once a frame (about 30 times a
// second), however often its widgets change. Every change still reaches its widget at once; only the
// window's update request that would draw it is held back to the next frame. Widgets that are not
// on screen (rows outside the viewport) take no part in a drawing at all. Texts that change with
// every answer (status panels, captions) may also be deferred to the next frame, the last one given
// for a widget winning.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace qtview {

class FrameClock : public QObject {
    Q_OBJECT

public:
    static constexpr int FrameMs = 33;

    // Paces `window` (a top-level widget); owned by it.
    explicit FrameClock(QWidget* window);

    // Frames drawn so far (update requests let through).
    int frames() const { return m_frames; }

    // Whether deferred texts still wait for the next frame.
    bool deferring() const { return !m_deferred.empty(); }

    // Runs `apply` just before the next frame is drawn, in place of what was deferred for `key` before.
    void defer(const void* key, std::function<void()> apply);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw();
    void hold();
    void applyDeferred();

    QPointer<QWidget> m_window;
    QTimer m_timer;
    QElapsedTimer m_sinceFrame;
    bool m_held = false;
    bool m_drawing = false;
    int m_frames = 0;
    std::vector<std::pair<const void*, std::function<void()>>> m_deferred;
};

}  // namespace qtview
