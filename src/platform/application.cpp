#include "platform/application.h"

#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/control.h"
#include "platform/dispatch.h"
#include "platform/eventloop.h"
#include "platform/view.h"

extern char** environ;

TScreen Screen;
TMouse Mouse;
TApplication Application;

TApplication::TApplication() {
    plat::setExceptionHandler([this](const std::exception& e) { showException(e); });
}

TApplication::~TApplication() { plat::setExceptionHandler({}); }

const std::string& TApplication::exeFolder() {
    if (m_exeFolder.empty()) {
        std::vector<char> buffer(4096);
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        std::string path = n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
        std::size_t slash = path.rfind('/');
        m_exeFolder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    }
    return m_exeFolder;
}

void TApplication::setExeFolder(const std::string& folder) {
    m_exeFolder = folder;
    if (!m_exeFolder.empty() && m_exeFolder.back() != '/') m_exeFolder += '/';
    m_readFolders.clear();
}

namespace {

// Whether a file can be made in the folder: the only test that also holds for root on a read-only
// file system.
bool canCreateIn(const std::string& folder) {
    std::string probe = folder + ".veskarn-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// $XDG_CONFIG_HOME/veskarn/, or ~/.config/veskarn/; empty when no home is known.
std::string fallbackFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') return {};
        base = std::string(home) + "/.config";
    }
    ::mkdir(base.c_str(), 0700);  // the parent as the XDG rules make it; may exist already
    const std::string folder = base + "/veskarn/";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return folder;
}

}  // namespace

void TApplication::chooseFilesFolder() {
    const std::string& exe = exeFolder();
    m_readFolders = {exe};
    const bool writable = m_folderWritable ? m_folderWritable(exe) : canCreateIn(exe);
    if (writable) return;
    const std::string fallback = fallbackFolder();
    if (fallback.empty() || fallback == exe) {
        std::fprintf(stderr, "cannot write in %s, and no other folder for the files\n", exe.c_str());
        return;
    }
    m_readFolders.insert(m_readFolders.begin(), fallback);
}

const std::string& TApplication::writeFolder() {
    if (m_readFolders.empty()) chooseFilesFolder();
    return m_readFolders.front();
}

std::string TApplication::readPath(const std::string& fileName) {
    writeFolder();
    for (const std::string& folder : m_readFolders) {
        const std::string path = folder + fileName;
        struct stat st;
        if (::lstat(path.c_str(), &st) == 0) return path;
    }
    return writePath(fileName);
}

int TApplication::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return view().messageBox(text, caption, flags);
}

void TApplication::showException(const std::exception& e) {
    messageBox(e.what(), m_title, MB_OK | MB_ICONERROR);
}

void TApplication::beep() { view().beep(); }

void TApplication::processMessages() { EventLoop::current().processMessages(); }

bool TApplication::terminated() const { return EventLoop::current().terminated(); }

void TApplication::terminate() { EventLoop::current().terminate(); }

bool TApplication::openWebPage(const std::string& url) {
    std::string program = "xdg-open";
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // Only reaped, never waited for: the helper hands the page to the browser and ends.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

View& TApplication::view() {
    static HeadlessView headless;
    return m_view ? *m_view : headless;
}

void TScreen::setCursor(TCursor cursor) {
    if (m_cursor == cursor) return;
    m_cursor = cursor;
    Application.view().setCursor(cursor);
}

std::pair<int, int> TMouse::cursorPos() const { return Application.view().cursorPos(); }
