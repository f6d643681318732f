#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "scratchfolder.h"

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, Table) {
    struct Case {
        std::string text;
        Args args;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a", {"a"}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"two words\"", {"two words"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"open quote  runs on", {"open quote  runs on"}},
        {"back\\slash \"end\\\"", {"back\\slash", "end\\"}},
        {"+set net_accountName \"Play er\" +set net_autoConnectServer \"10.0.0.1:27733\"",
         {"+set", "net_accountName", "Play er", "+set", "net_autoConnectServer", "10.0.0.1:27733"}},
        {" +set net_accountPassword \"p w\"", {"+set", "net_accountPassword", "p w"}},
        {"\xE9\xFF \"\x80 \xA0\"", {"\xE9\xFF", "\x80 \xA0"}},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::splitCommandLine(c.text), c.args) << c.text;
}

// Polls as the launcher does, with a limit so that a broken poll fails instead of hanging.
bool waitForEnd(plat::Process& p, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (p.running()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(Process, PassesArgumentsAndWorkingFolderWithoutAShell) {
    ScratchFolder folder;
    plat::Process p;
    // $0 is "zero"; the shell prints each further argument in brackets. IFS is emptied so that the
    // arguments are printed exactly as they arrived; "$x;y" shows no shell ran over our text.
    const std::string script = "set -f; IFS=; for a; do printf '[%s]' $a; done > out; pwd > where";
    ASSERT_TRUE(p.start("/bin/sh", "-c \"" + script + "\" zero \"two  words\" \"\" $x;y *", folder.path()))
        << p.error();
    EXPECT_GT(p.pid(), 0);
    ASSERT_TRUE(waitForEnd(p));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(ScratchFolder::read(folder.file("out")), "[two  words][][$x;y][*]");
    EXPECT_EQ(ScratchFolder::read(folder.file("where")),
              std::filesystem::canonical(folder.path()).string() + "\n");
    EXPECT_FALSE(p.running());  // stays ended once reaped
}

TEST(Process, ExitCodesAndSignals) {
    struct Case {
        std::string script;
        int code;
    };
    const Case cases[] = {{"exit 0", 0}, {"exit 7", 7}, {"exit 259", 3}, {"kill -9 $$", 128 + 9}};
    for (const Case& c : cases) {
        plat::Process p;
        ASSERT_TRUE(p.start("/bin/sh", "-c \"" + c.script + "\"", "")) << c.script;
        ASSERT_TRUE(waitForEnd(p)) << c.script;
        EXPECT_EQ(p.exitCode(), c.code) << c.script;
    }
}

TEST(Process, ChildRunsDetachedWithStdinFromDevNull) {
    ScratchFolder folder;
    plat::Process p;
    // cat ends at once on /dev/null; on our own stdin it could block or read the terminal.
    ASSERT_TRUE(p.start("/bin/sh", "-c \"cat > in; sleep 0.3\"", folder.path()));
    EXPECT_TRUE(p.running());
    EXPECT_EQ(::getsid(p.pid()), p.pid());  // a session of its own
    EXPECT_NE(::getsid(p.pid()), ::getsid(0));
    ASSERT_TRUE(waitForEnd(p));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.file("in")));
    EXPECT_EQ(ScratchFolder::read(folder.file("in")), "");
}

TEST(Process, StartFailures) {
    ScratchFolder folder;
    const std::string plain = folder.file("plain.txt");
    ScratchFolder::write(plain, "#!/bin/sh\nexit 0\n");
    ::chmod(plain.c_str(), 0644);  // no execute bit, even for root

    struct Case {
        std::string file, folder;
        int error;
    };
    const Case cases[] = {
        {"", "", ENOENT},
        {folder.file("missing"), "", ENOENT},
        {plain, "", EACCES},
        {folder.path(), "", EACCES},                  // a folder is no program
        {"/bin/sh", folder.file("no/such"), ENOENT},  // the working folder cannot be entered
    };
    for (const Case& c : cases) {
        plat::Process p;
        EXPECT_FALSE(p.start(c.file, "-c \"exit 0\"", c.folder)) << c.file;
        EXPECT_EQ(p.error(), c.error) << c.file;
        EXPECT_FALSE(p.running()) << c.file;
        EXPECT_EQ(p.exitCode(), -1) << c.file;
    }
}

TEST(Process, RelativePathIsTakenFromOurWorkingFolder) {
    ScratchFolder folder;
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path("/bin");
    plat::Process p;
    // The shell writes its own argv, one a line; it runs in another folder, where "sh" names nothing.
    const bool started =
        p.start("sh", "-c \"tr '\\0' '\\n' < /proc/$$/cmdline > argv; exit 4\"", folder.path());
    std::filesystem::current_path(previous);
    ASSERT_TRUE(started) << p.error();
    ASSERT_TRUE(waitForEnd(p));
    EXPECT_EQ(p.exitCode(), 4);
    const std::string argv = ScratchFolder::read(folder.file("argv"));
    EXPECT_EQ(argv.substr(0, argv.find('\n')), std::filesystem::canonical("/bin").string() + "/sh");
}

}  // namespace
