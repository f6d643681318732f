// The line cipher, the nick rules and the initial chat key, apart from any connection.
#include "chat/chatline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/application.h"
#include "support/fakechatserver.h"

namespace {

CipherKeyArray keyOf(const std::string& bytes) {
    CipherKeyArray key{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
    return key;
}

std::string sampleKey() {
    std::string key;
    for (int i = 0; i < 56; ++i) key += static_cast<char>(200 - i);
    return key;
}

TEST(ChatLine, NickAlphabetAndRules) {
    EXPECT_EQ(NickAlphabet.size(), 64u);
    const struct {
        std::string nick;
        bool valid;
    } cases[] = {
        {"", true},       {"Ab_^09zZ", true},  {"a b", false},  {"a-b", false},
        {"a.b", false},   {"nick\xE9", false}, {"\x80", false}, {std::string("a\0b", 3), false},
        {"tab\t", false}, {"x:y", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidNick(c.nick), c.valid) << c.nick;
}

TEST(ChatLine, TrimTextDropsControlBytesAtTheEndsOnly) {
    EXPECT_EQ(TrimText(" \t\r\n /info  a\tb \x1f"), "/info  a\tb");
    EXPECT_EQ(TrimText(" \t \t"), "");
    EXPECT_EQ(TrimText("\xA0x\xA0"), "\xA0x\xA0");
}

// A plain line of n bytes travels as "#" and 4 x ((m + 2) div 3) base64 characters, m = 8 x (n div 8 + 1),
// and reads back with the server's own cipher under the same key bytes.
TEST(ChatLine, WireFormMatchesTheServersCipher) {
    const CipherKeyArray key = keyOf(sampleKey());
    for (const std::string& line :
         {std::string("/ping"), std::string("/msg:0 "), std::string("/msg:0 hello"), std::string(300, 'x')}) {
        const std::string wire = EncryptChatLine(line, 8, key);
        const std::size_t m = 8 * (line.size() / 8 + 1);
        EXPECT_EQ(wire.size(), 1 + 4 * ((m + 2) / 3)) << line;
        EXPECT_EQ(wire, fakes::FakeChatServer::encipher(line, sampleKey().substr(0, 8))) << line;
    }
    EXPECT_EQ(EncryptChatLine("/ping", 8, key).size(), 13u);
    EXPECT_EQ(EncryptChatLine("", 8, key), "#");
}

TEST(ChatLine, ChatKeyIsTheArrayUpToItsFirstZeroCutToTheLevel) {
    std::string withZero = sampleKey();
    withZero[10] = '\0';
    const struct {
        std::string array;
        std::int32_t level;
        std::string serverKey;  // empty: no cipher key at all
    } cases[] = {
        {sampleKey(), 60, sampleKey()},
        {sampleKey(), 56, sampleKey()},
        {sampleKey(), 3, sampleKey().substr(0, 3)},
        {withZero, 56, withZero.substr(0, 10)},
        {sampleKey(), 0, ""},
        {sampleKey(), -4, ""},
        {std::string(56, '\0'), 8, ""},
    };
    for (const auto& c : cases) {
        const CipherKeyArray key = keyOf(c.array);
        const std::string wire = EncryptChatLine("/info hello", c.level, key);
        if (c.serverKey.empty()) {
            EXPECT_EQ(wire, "") << c.level;
            EXPECT_EQ(DecryptChatLine(fakes::FakeChatServer::encipher("/info hello", "k"), c.level, key), "");
        } else {
            EXPECT_EQ(wire, fakes::FakeChatServer::encipher("/info hello", c.serverKey)) << c.level;
            EXPECT_EQ(DecryptChatLine(wire, c.level, key), "/info hello") << c.level;
        }
    }
}

TEST(ChatLine, OnlyLinesThatDecipherToACommandSurvive) {
    const CipherKeyArray key = keyOf(sampleKey());
    const std::string serverKey = sampleKey().substr(0, 8);
    const struct {
        std::string text;
        std::string plain;
    } cases[] = {
        {fakes::FakeChatServer::encipher("/Info hi", serverKey), "/Info hi"},
        {fakes::FakeChatServer::encipher("Info hi", serverKey), ""},
        {fakes::FakeChatServer::encipher("", serverKey), ""},
        {fakes::FakeChatServer::encipher("/Info hi", "another key"), ""},
        {"/Info hi", ""},
        {"", ""},
        {"#", ""},
        {"#not base64!", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecryptChatLine(c.text, 8, key), c.plain) << c.text;
}

class InitialKeyTest : public ::testing::Test {
protected:
    InitialKeyTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veskarn-key-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder = pattern + "/";
        previous = Application.exeFolder();
        Application.setExeFolder(folder);
    }
    ~InitialKeyTest() override {
        Application.setExeFolder(previous);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    void writeKey(const std::string& bytes, mode_t mode) {
        const std::string file = folder + ChatKeyFileName;
        std::filesystem::remove_all(file);
        std::ofstream(file, std::ios::binary) << bytes;
        ::chmod(file.c_str(), mode);
    }
    std::string folder, previous;
};

TEST_F(InitialKeyTest, AnOwnerOnlyFileOf56NonZeroBytesIsTheKey) {
    writeKey(sampleKey(), 0600);
    CipherKeyArray key{};
    std::string problem;
    EXPECT_TRUE(LoadInitialSessionKey(key, &problem));
    EXPECT_EQ(key, keyOf(sampleKey()));
    EXPECT_EQ(problem, "");
    // Every load replaces the whole array.
    key.fill(7);
    EXPECT_TRUE(LoadInitialSessionKey(key));
    EXPECT_EQ(key, keyOf(sampleKey()));
}

TEST_F(InitialKeyTest, AnUnusableKeyFileLeavesNoKeyAndSaysWhy) {
    std::string withZero = sampleKey();
    withZero[20] = '\0';
    const struct {
        const char* what;
        std::string bytes;  // not written when empty
        mode_t mode;
    } cases[] = {
        {"missing", "", 0600},
        {"short", sampleKey().substr(0, 55), 0600},
        {"long", sampleKey() + "x", 0600},
        {"zero byte", withZero, 0600},
        {"readable by others", sampleKey(), 0644},
        {"writable by the group", sampleKey(), 0620},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder + ChatKeyFileName);
        if (!c.bytes.empty()) writeKey(c.bytes, c.mode);
        CipherKeyArray key;
        key.fill(0x55);
        std::string problem;
        EXPECT_FALSE(LoadInitialSessionKey(key, &problem)) << c.what;
        EXPECT_EQ(key, CipherKeyArray{}) << c.what;
        EXPECT_NE(problem.find(ChatKeyFileName), std::string::npos) << c.what << ": " << problem;
        EXPECT_EQ(problem.find(sampleKey().substr(0, 8)), std::string::npos) << c.what;
    }
    // A FIFO (which must not hold the connect), a folder and a link to a good key are no key files.
    const std::string file = folder + ChatKeyFileName;
    writeKey(sampleKey(), 0600);
    std::filesystem::rename(file, folder + "real.key");
    const struct {
        const char* what;
        std::function<void()> make;
        std::string says;
    } unsafe[] = {
        {"a FIFO", [&] { ::mkfifo(file.c_str(), 0600); }, " is not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, " is not a regular file"},
        {"a link", [&] { std::filesystem::create_symlink(folder + "real.key", file); },
         " is a symbolic link"},
    };
    for (const auto& c : unsafe) {
        std::filesystem::remove(file);
        c.make();
        CipherKeyArray key{};
        std::string problem;
        EXPECT_FALSE(LoadInitialSessionKey(key, &problem)) << c.what;
        EXPECT_EQ(key, CipherKeyArray{}) << c.what;
        EXPECT_EQ(problem.rfind("the chat key file " + file + c.says, 0), 0u) << c.what << ": " << problem;
    }
}

}  // namespace
