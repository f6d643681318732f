#pragma once
// The application object, the screen (cursor, focused control) and the mouse.
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/component.h"

class View;
class TControl;

class TApplication {
public:
    // Installs the exception handler of guarded event handlers: their exceptions reach showException.
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The executable's folder with a trailing "/" (from /proc/self/exe unless set). Setting it
    // drops the choice of the files folder below.
    const std::string& exeFolder();
    void setExeFolder(const std::string& folder);

    // The program's files: chosen once, before start-up's first step. When the executable's folder
    // can be written, everything stays beside the executable; else every write goes to
    // "$XDG_CONFIG_HOME/veskarn" (default ~/.config/veskarn, created 0700) and every read looks
    // there first, then beside the executable. Chosen on first use when nobody chose before.
    void chooseFilesFolder();
    // The folder every file is written to, with a trailing "/".
    const std::string& writeFolder();
    // Where a file is written.
    std::string writePath(const std::string& fileName) { return writeFolder() + fileName; }
    // Where a file is read: the first folder of the read order that holds it, else its write path.
    std::string readPath(const std::string& fileName);
    // Tests: how a folder's writability is told (by default a file is made there and removed).
    void setFolderWritableCheck(std::function<bool(const std::string&)> check) {
        m_folderWritable = std::move(check);
    }

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title) { m_title = title; }

    int messageBox(const std::string& text, const std::string& caption, unsigned flags);
    // The error box: the exception's message under the application title.
    void showException(const std::exception& e);
    void beep();

    // The current event loop's.
    void processMessages();
    bool terminated() const;
    void terminate();

    // Opens the page in the desktop's browser (xdg-open, no shell); the result is not looked at.
    // Returns whether the helper could be started.
    bool openWebPage(const std::string& url);

    // The installed view, or the headless one when none is installed.
    View& view();
    void setView(View* view) { m_view = view; }
    // The installed view itself (nullptr when none).
    View* installedView() const { return m_view; }

private:
    std::string m_exeFolder;
    std::vector<std::string> m_readFolders;  // empty until chosen; the write folder first
    std::function<bool(const std::string&)> m_folderWritable;
    std::string m_title;
    View* m_view = nullptr;
};

extern TApplication Application;

class TScreen {
public:
    TCursor cursor() const { return m_cursor; }
    // Tells the view when it changes.
    void setCursor(TCursor cursor);
    TControl* activeControl() const { return m_activeControl; }
    // Recorded by TControl::setFocus; cleared when that control goes away.
    void setActiveControl(TControl* control) { m_activeControl = control; }

private:
    TCursor m_cursor = TCursor::Default;
    TControl* m_activeControl = nullptr;
};

extern TScreen Screen;

class TMouse {
public:
    // The pointer's screen position, from the view.
    std::pair<int, int> cursorPos() const;
};

extern TMouse Mouse;
