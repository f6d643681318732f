/*
 * Supplies the application object and the user's side of the view tests. A global test environment
 * creates the QApplication before the first test and destroys it after the last. Input helpers
 * send events straight to a widget, while the pump functions run the Qt loop in short rounds. The
 * helpers that wait for a popup or modal window poll with a timer, so they must be set up before
 * the call that opens the window and blocks.
 */
#include "qtfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <memory>

#include "qtview/frameclock.h"

namespace qttest {

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QApplication keeps references to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "test_qtview";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
        // Otherwise closing the last window in one test could make Qt quit the loop.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// Registered during static initialisation, before main; googletest takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    // held is the button state after the event: a press includes its own button, a release does
    // not.
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void whenOpens(std::function<QWidget*()> find, std::function<void(QWidget*)> whileOpen) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    // 600 tries at 5 ms give about three seconds. The 600th miss brings the count to 0, and the
    // timer then goes without calling whileOpen.
    auto left = std::make_shared<int>(600);
    QObject::connect(timer, &QTimer::timeout, [timer, find, whileOpen, left] {
        QWidget* open = find();
        if (!open && --*left > 0) return;
        // Stopped first, because whileOpen may pump the loop, and a live timer would then call it
        // a second time.
        timer->stop();
        timer->deleteLater();
        if (open) whileOpen(open);
    });
    timer->start();
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Asks once more, so a condition met in the last round still counts.
        if (clock.elapsed() > timeoutMs) return done();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents returns at once when nothing is pending; the sleep keeps the wait from
        // using a full core.
        QThread::msleep(1);
    }
    return true;
}

void pumpFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void press(QWidget* widget, QPoint at, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonPress, at, button, button);
}

void release(QWidget* widget, QPoint at, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void click(QWidget* widget, QPoint at, Qt::MouseButton button) {
    press(widget, at, button);
    release(widget, at, button);
}

void dragTo(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
}

void key(QWidget* widget, int key, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

void saveShot(QWidget* widget, const QString& name) {
    // The texts deferred to the window's next frame are on their widgets first.
    if (auto* clock = widget->window()->findChild<qtview::FrameClock*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A failed ASSERT leaves saveShot but not the calling test, which goes on with the failure
        // recorded.
        ASSERT_TRUE(pumpUntil([clock] { return !clock->deferring(); })) << name.toStdString();
    }
    const QString folder = QCoreApplication::applicationDirPath() + "/../artifacts";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(widget->grab().toImage().save(folder + "/" + name + ".png")) << name.toStdString();
}

void whenPopupOpens(std::function<void(QWidget*)> whileOpen) {
    whenOpens([] { return QApplication::activePopupWidget(); }, std::move(whileOpen));
}

void whenModalOpens(std::function<void(QWidget*)> whileOpen, std::function<bool(QWidget*)> wanted) {
    whenOpens(
        [wanted] {
            QWidget* modal = QApplication::activeModalWidget();
            // A modal window that wanted rejects counts as none open, so polling goes on until the
            // right one appears or the tries run out.
            return modal && (!wanted || wanted(modal)) ? modal : nullptr;
        },
        std::move(whileOpen));
}

}  // namespace qttest
