/*
 * Puts the whole main form on real widgets for a test and takes it down again. The fixture writes
 * an ini file into a temporary folder, installs its own event loop and view, and then builds and
 * shows the form. Tests reach the form through `form` and its widgets through `window`. A helper
 * struct starts fake game servers, hands their addresses to that form and judges from the list's
 * rows whether they have answered.
 */
#pragma once
// The program's main window under the Qt view: built from TcMainForm in its own executable folder,
// with the master service on a loopback port where nothing listens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QGroupBox>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "qtfixture.h"
#include "qtview/formview.h"
#include "qtview/frameclock.h"
#include "qtview/listviewbinding.h"
#include "qtview/qteventloop.h"
#include "qtview/qtview.h"
#include "support/fakegameserver.h"
#include "support/inforesponse.h"
#include "support/loopbacksocket.h"

using qtview::FormView;

// Whether the group box, painted without its children, puts caption ink at `fromX` or right of it.
inline bool captionInkFrom(QGroupBox* box, int fromX) {
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(box->palette().window().color());
    box->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int band = QFontMetrics(box->font()).height();
    // Ink is a pixel within one font height of the top whose grey value is below 96: black text
    // (0) counts, a light window colour does not. A negative fromX starts at 0, and one past the
    // width finds nothing.
    for (int y = 0; y < band; ++y)
        for (int x = std::max(0, fromX); x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 96) return true;
    return false;
}

class MainWindowTest : public ::testing::Test {
protected:
    MainWindowTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veskarn-view-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_folder = pattern + "/";
        m_previousFolder = Application.exeFolder();
        Application.setExeFolder(m_folder);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the form is built.
        std::ofstream(m_folder + "kalvoren.ini", std::ios::binary)
            << "[Servers]\r\nMasterServer.Adress=127.0.0.1\r\nMasterServer.Port=" << unusedLoopbackPort()
            << "\r\n";
        EventLoop::setCurrent(&loop);
        Application.setView(&view);
        form = std::make_unique<TcMainForm>();
        window = &view.showMainForm(*form, [this] { ++closes; });
        qttest::pumpFor(20);
    }
    ~MainWindowTest() override {
        // The view lets go of the form before it is destroyed, and queued messages run while loop
        // and view are still installed.
        view.closeForm(*form);
        form.reset();
        loop.processMessages();
        Application.setView(nullptr);
        EventLoop::setCurrent(nullptr);
        Application.setExeFolder(m_previousFolder);
        // With an error code, remove_all does not throw out of the destructor when a file
        // operation fails.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // Waits until the texts deferred to the window's next frame are on their widgets.
    void waitForFrame() const {
        ASSERT_TRUE(qttest::pumpUntil([this] { return !window->frameClock().deferring(); }));
    }

    template <class W = QWidget>
    W* widget(const TControl& control) const {
        // Null when the control's widget is not a W.
        return dynamic_cast<W*>(window->widgetFor(control));
    }
    // Where a control's widget lies in the window's client area.
    QRect place(const TControl& control) const {
        QWidget* w = window->widgetFor(control);
        return QRect(w->mapTo(window->client(), QPoint(0, 0)), w->size());
    }
    qtview::ListViewBinding& listBinding(TListView& list) const {
        // The cast is unchecked, so the list must have a list view binding in this window.
        return *static_cast<qtview::ListViewBinding*>(window->binding(&list));
    }

    qtview::QtEventLoop loop;
    qtview::QtView view;
    std::unique_ptr<TcMainForm> form;
    FormView* window = nullptr;
    int closes = 0;

private:
    std::string m_folder;
    std::string m_previousFolder;
};

// Four answering game servers on loopback, registered as a master list would name them.
struct AnsweringServers {
    explicit AnsweringServers(TcMainForm& form) {
        const char* names[] = {"^1Red ^7Base", "Quarry Nights", "Sandbox [EU]", "Refinery 24/7"};
        const char* maps[] = {"maps/valley", "maps/quarry", "maps/sewer", "maps/refinery"};
        // The address ends in i + 2, so 2 to 5, and the third server (i == 2) is the one that
        // reports si_needPass as 1.
        for (int i = 0; i < 4; ++i) {
            servers.push_back(std::make_unique<fakes::FakeGameServer>("127.0.0." + std::to_string(i + 2)));
            fakes::InfoResponse r = fakes::InfoResponse::sample();
            r.cvars.clear();
            r.cvar("si_name", names[i]).cvar("si_maxPlayers", "24").cvar("si_needPass", i == 2 ? "1" : "0");
            r.cvar("si_map", maps[i]).cvar("si_rules", "sdGameRulesCampaign").cvar("gamename", "baseETQW-1");
            r.cvar("si_version", "ETQW 1.5 linux-x86").cvar("bot_enable", "0");
            servers.back()->setResponse(r);
            form.CheckAndAddServer(servers.back()->address());
        }
    }
    bool allAnswered(const TListView& list) const {
        // Three rows for four servers is not enough; with enough rows, a single empty column 1
        // still gives false.
        if (list.count() < static_cast<int>(servers.size())) return false;
        for (int i = 0; i < list.count(); ++i)
            if (list.item(i)->subItem(1).empty()) return false;
        return true;
    }
    std::vector<std::unique_ptr<fakes::FakeGameServer>> servers;
};
