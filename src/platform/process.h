#pragma once
// Starting another program (the game) and watching for its end. No shell is involved: the argument
// text is split here and handed to the program as its argv.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits an argument text the way the game's runtime splits its command line: blanks (space, tab)
// separate arguments; a double quote starts or ends a quoted run, in which blanks are kept; the quotes
// themselves are removed, so a"b c"d is one argument "ab cd" and "" is an empty argument. A quote left
// open runs to the end of the text. Backslashes have no special meaning.
std::vector<std::string> splitCommandLine(std::string_view text);

// One started program. The child runs in a session of its own (it outlives us and our terminal's
// signals), with stdin from /dev/null, our other descriptors closed and a clean signal mask.
class Process {
public:
    Process() = default;
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts file (an executable; a relative path is taken from our working directory) with the
    // arguments split from argumentText, in workingFolder (our own when empty); its argv[0] is the
    // file's absolute path. False when the file is missing, is no regular executable file, the folder
    // cannot be entered or the spawn fails; error() then holds the errno. A started process must end before start is used again.
    bool start(const std::string& file, std::string_view argumentText, const std::string& workingFolder);

    // Polls without blocking; reaps the child when it has ended. False once it has ended, or when it
    // was never started or can no longer be watched.
    bool running();
    // The exit status once ended: the program's exit code, 128 + the signal number when a signal ended
    // it, -1 when it has not ended or its status could not be read.
    int exitCode() const { return exitCode_; }
    pid_t pid() const { return pid_; }
    int error() const { return error_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
    int exitCode_ = -1;
    int error_ = 0;
};

}  // namespace plat
