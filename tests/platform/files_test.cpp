#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/exceptions.h"
#include "scratchfolder.h"

namespace {

namespace fs = std::filesystem;

// One writer's version of the file: whole when it is all one letter and of its length.
std::string version(char letter, std::size_t round) { return std::string(4096 + round % 7 * 1000, letter); }

bool isWholeVersion(const std::string& text) {
    if (text.empty()) return false;
    for (std::size_t round = 0; round < 7; ++round) {
        if (text == version(text[0], round)) return true;
    }
    return false;
}

TEST(ReplaceFile, TwoWritersOfOneFileNeverBreakEachOther) {
    ScratchFolder folder;
    const std::string path = folder.file("favorites.lst");
    plat::replaceFile(path, version('a', 0));
    constexpr int Rounds = 300;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            int failures = 0;
            for (int round = 0; round < Rounds; ++round) {
                try {
                    plat::replaceFile(path,
                                      version(static_cast<char>('b' + w), static_cast<std::size_t>(round)));
                } catch (const EInOutError&) {
                    ++failures;
                }
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
    }
    // Read while they write: the file always holds one whole version.
    int reads = 0;
    for (int alive = 2; alive > 0;) {
        const std::string text = ScratchFolder::read(path);
        ASSERT_TRUE(isWholeVersion(text)) << "torn file of " << text.size() << " bytes";
        ++reads;
        alive = 0;
        for (pid_t& writer : writers) {
            if (writer == 0) continue;
            int status = 0;
            if (::waitpid(writer, &status, WNOHANG) == writer) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
                writer = 0;
            } else {
                ++alive;
            }
        }
    }
    EXPECT_GT(reads, 0);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

}  // namespace
