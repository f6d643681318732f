// The program: the Qt application, its event loop as the platform's, the view, and the main window
// for as long as it is open.
#include <QApplication>
#include <memory>

#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "qtview/qteventloop.h"
#include "qtview/qtview.h"
#include "qtview/signalclose.h"

int main(int argc, char** argv) {
    // On X11, Qt hands the window's drawings to the server in shared memory and then waits for the
    // server to be done with them (a round trip a frame). The window is drawn up to 30 times a second
    // while answers arrive, and a busy X server would hold up the event loop and with it the query
    // pacing; images sent in the connection's stream are queued without waiting. A value the user
    // set is left as it is. Qt reads it as it connects; the game and what it starts do not inherit it.
    const bool plainImages = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (plainImages) qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    if (plainImages) qunsetenv("QT_XCB_NO_MITSHM");
    // The main window's close ends the run, not the last window (a message box may outlive it).
    app.setQuitOnLastWindowClosed(false);
    qtview::QtEventLoop loop;
    EventLoop::setCurrent(&loop);
    {
        qtview::QtView view;
        Application.setView(&view);
        {
            // The constructor runs the start-up; the destructor the shutdown, after the window has gone
            // (the view can still show what goes wrong).
            auto form = std::make_unique<TcMainForm>();
            qtview::FormView& window = view.showMainForm(*form, [&loop] { loop.terminate(); });
            qtview::SignalClose closeOnSignal([&window] { window.close(); });
            if (!loop.terminated()) app.exec();
            view.closeForm(*form);
            form.reset();
        }
        Application.setView(nullptr);
    }
    EventLoop::setCurrent(nullptr);
    return 0;
}
