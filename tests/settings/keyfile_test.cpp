// The reading of a secret key file, which both key files go through: what is taken for a key, and
// the hostile files that are refused without being read or changed.
#include "settings/keyfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Another user's id, which only root may give a file.
constexpr uid_t OtherUser = 54321;

class KeyFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "keyfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        folder = templ + "/";
        keyPath = folder + "test.key";
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& path, const std::string& content, mode_t mode) const {
        std::ofstream(path, std::ios::binary) << content;
        ::chmod(path.c_str(), mode);
    }
    static std::string contentOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What lstat sees of the key path, and what it holds when it is a regular file.
    std::string stateOfKeyPath() const {
        struct stat st {};
        if (::lstat(keyPath.c_str(), &st) != 0) return "missing";
        std::string state = std::to_string(st.st_mode) + "/" + std::to_string(st.st_uid);
        if (S_ISREG(st.st_mode)) state += "/" + contentOf(keyPath);
        if (S_ISLNK(st.st_mode)) state += "/" + fs::read_symlink(keyPath).string();
        return state;
    }

    std::string folder;
    std::string keyPath;
};

std::string sampleKey() {
    std::string key;
    for (int i = 0; i < 56; ++i) key += static_cast<char>(1 + (i * 89) % 255);
    return key;
}

TEST_F(KeyFileTest, AnOwnerOnlyRegularFileOf56NonZeroBytesIsRead) {
    write(keyPath, sampleKey(), 0600);
    CipherKeyArray key{};
    std::string problem;
    EXPECT_EQ(readKeyFile(keyPath, "test key file", key, problem), KeyFileRead::Read);
    EXPECT_EQ(std::string(key.begin(), key.end()), sampleKey());
    EXPECT_EQ(problem, "");
    EXPECT_EQ(readKeyFile(folder + "none.key", "test key file", key, problem), KeyFileRead::Missing);
    EXPECT_EQ(problem, "");
}

TEST_F(KeyFileTest, HostileFilesAreRefusedUnreadAndUnchanged) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::function<void()> make;
        KeyFileRead result;
        std::string says;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(keyPath.c_str(), 0600), 0); }, KeyFileRead::Refused,
         "the test key file " + keyPath + " is not a regular file; put the key file itself in its place"},
        {"a folder", [&] { fs::create_directory(keyPath); }, KeyFileRead::Refused, "is not a regular file"},
        {"a symbolic link to a good key",
         [&] {
             write(folder + "real.key", sampleKey(), 0600);
             fs::create_symlink(folder + "real.key", keyPath);
         },
         KeyFileRead::Refused,
         "the test key file " + keyPath + " is a symbolic link; put the key file itself in its place"},
        {"readable by others", [&] { write(keyPath, sampleKey(), 0644); }, KeyFileRead::Refused,
         "the test key file " + keyPath +
             " is open to other users; make it readable and writable by its owner only (chmod 600 " +
             keyPath + ")"},
        {"writable by the group", [&] { write(keyPath, sampleKey(), 0620); }, KeyFileRead::Refused,
         "is open to other users"},
        {"executable by others", [&] { write(keyPath, sampleKey(), 0601); }, KeyFileRead::Refused,
         "is open to other users"},
        {"another user's",
         [&] {
             write(keyPath, sampleKey(), 0600);
             if (root) {
                 ASSERT_EQ(::chown(keyPath.c_str(), OtherUser, OtherUser), 0);
             }
         },
         root ? KeyFileRead::Refused : KeyFileRead::Read,
         root ? "the test key file " + keyPath +
                    " belongs to another user; make it the own file of the user who runs the program"
              : ""},
        {"one byte short", [&] { write(keyPath, sampleKey().substr(1), 0600); }, KeyFileRead::Damaged,
         "the test key file " + keyPath + " is damaged: it must hold 56 bytes, none of them zero"},
    };
    if (!root) std::cout << "not root: a file of another user cannot be made here\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(keyPath);
        c.make();
        const std::string before = stateOfKeyPath();
        CipherKeyArray key;
        key.fill(0x55);
        std::string problem;
        EXPECT_EQ(readKeyFile(keyPath, "test key file", key, problem), c.result);
        if (c.result == KeyFileRead::Read) continue;
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](unsigned char b) { return b == 0x55; }))
            << "the key was written";
        EXPECT_EQ(problem.find(sampleKey().substr(0, 8)), std::string::npos);
        EXPECT_EQ(stateOfKeyPath(), before);
    }
}

}  // namespace
