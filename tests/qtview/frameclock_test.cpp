/*
 * Checks that a FrameClock holds a fast stream of changes down to the frame rate. A timer asks for
 * a repaint of a counting widget and defers a numbered callback about once a millisecond. The
 * paints are then weighed against the changes and the time passed, and the last callback run must
 * be that of the last change.
 */
#include "qtview/frameclock.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "qtfixture.h"

namespace {

// A widget that counts how often it is drawn.
class CountingWidget : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

TEST(FrameClock, ABurstOfChangesIsDrawnOnceAFrameAndEndsWithTheLastText) {
    QWidget window;
    window.resize(200, 100);
    auto* counted = new CountingWidget(&window);
    counted->setGeometry(0, 0, 200, 100);
    auto* clock = new qtview::FrameClock(&window);
    window.show();
    ASSERT_TRUE(qttest::pumpUntil([&] { return counted->paints > 0; }));
    qttest::pumpFor(2 * qtview::FrameClock::FrameMs);

    // A change every millisecond for a third of a second, as answers arrive at full speed.
    const int paintsBefore = counted->paints;
    int changes = 0, lastApplied = -1;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer source;
    source.setTimerType(Qt::PreciseTimer);
    QObject::connect(&source, &QTimer::timeout, [&] {
        ++changes;
        counted->update();
        // The number is copied when the change is made, so lastApplied names the change whose
        // callback ran last.
        clock->defer(counted, [&, value = changes] { lastApplied = value; });
        if (elapsed.elapsed() >= 330) source.stop();
    });
    source.start(1);
    ASSERT_TRUE(qttest::pumpUntil([&] { return !source.isActive(); }));
    const qint64 span = elapsed.elapsed();
    ASSERT_TRUE(qttest::pumpUntil([&] { return lastApplied == changes; }));
    qttest::pumpFor(2 * qtview::FrameClock::FrameMs);

    const int paints = counted->paints - paintsBefore;
    EXPECT_GT(changes, 3 * paints);
    // One paint for each full frame, with three to spare for the partial frames at both ends.
    EXPECT_LE(paints, span / qtview::FrameClock::FrameMs + 3);
    EXPECT_GE(paints, 2);
    EXPECT_EQ(lastApplied, changes);
}

}  // namespace
