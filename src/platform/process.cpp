#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace plat {

std::vector<std::string> splitCommandLine(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

namespace {

std::string absolutePath(const std::string& file) {
    if (file.front() == '/') return file;
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return file;
    return std::string(buffer) + "/" + file;
}

// Checks that the file can be started at all, so that a bad path fails here with a clear errno.
int checkExecutable(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EACCES;
    if (::access(path.c_str(), X_OK) != 0) return errno;
    return 0;
}

}  // namespace

Process::~Process() {
    // Reap it if it has ended; a program still running is left to run on.
    if (running_) running();
}

bool Process::start(const std::string& file, std::string_view argumentText,
                    const std::string& workingFolder) {
    if (running_) {
        error_ = EBUSY;
        return false;
    }
    pid_ = -1;
    exitCode_ = -1;
    error_ = 0;
    if (file.empty()) {
        error_ = ENOENT;
        return false;
    }
    // The child changes folder before exec, so a relative path must not be resolved there.
    const std::string path = absolutePath(file);
    if ((error_ = checkExecutable(path)) != 0) return false;

    std::vector<std::string> args = splitCommandLine(argumentText);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // argv[0] is the absolute path too: the game runs in its own folder, where a relative one would
    // name nothing (or another program).
    argv.push_back(const_cast<char*>(path.c_str()));
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && !workingFolder.empty()) {
        rc = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    }
    // Our sockets and files are none of the game's business.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    if (rc == 0) {
        rc = posix_spawnattr_setflags(&attr,
                                      POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
    pid_t pid = -1;
    if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error_ = rc;
        return false;
    }
    pid_ = pid;
    running_ = true;
    return true;
}

bool Process::running() {
    if (!running_) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return true;
    running_ = false;
    if (r == pid_ && WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
    } else if (r == pid_ && WIFSIGNALED(status)) {
        exitCode_ = 128 + WTERMSIG(status);
    } else {
        error_ = errno;  // someone else reaped it (ECHILD): its status is gone
    }
    return false;
}

}  // namespace plat
