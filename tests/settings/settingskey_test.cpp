#include "settings/settingskey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace fs = std::filesystem;

namespace {

class SettingsKeyFile : public testing::Test {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "settingskey-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        folder = templ;
        keyPath = folder + "/kalvoren.key";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string readFile() const {
        std::ifstream in(keyPath, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeFile(const std::string& content) const { std::ofstream(keyPath, std::ios::binary) << content; }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    std::string folder;
    std::string keyPath;
};

std::string asText(const CipherKeyArray& key) { return std::string(key.begin(), key.end()); }

TEST_F(SettingsKeyFile, FirstUseCreatesAnOwnerOnlyKeyThatLaterUsesRead) {
    const CipherKeyArray key = loadOrCreateSettingsKey(folder);
    EXPECT_EQ(std::count(key.begin(), key.end(), 0), 0);

    struct stat st {};
    ASSERT_EQ(::stat(keyPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(), asText(key));
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"kalvoren.key"});  // no temporary left behind

    EXPECT_EQ(loadOrCreateSettingsKey(folder), key);
    EXPECT_EQ(loadOrCreateSettingsKey(folder + "/"), key);
}

TEST_F(SettingsKeyFile, EachNewKeyIsFreshlyDrawn) {
    const CipherKeyArray first = loadOrCreateSettingsKey(folder);
    fs::remove(keyPath);
    EXPECT_NE(loadOrCreateSettingsKey(folder), first);
}

TEST_F(SettingsKeyFile, DamagedKeyFileIsReportedAndLeftAlone) {
    std::string withZero(56, 'k');
    withZero[20] = '\0';
    for (const std::string& content : {std::string(), std::string(55, 'k'), std::string(57, 'k'), withZero}) {
        writeFile(content);
        EXPECT_THROW(loadOrCreateSettingsKey(folder), EInOutError) << content.size() << " bytes";
        EXPECT_EQ(readFile(), content);
    }
}

TEST_F(SettingsKeyFile, UnusableKeyFileOrFolderRaises) {
    fs::create_directory(keyPath);
    EXPECT_THROW(loadOrCreateSettingsKey(folder), EInOutError);
    EXPECT_THROW(loadOrCreateSettingsKey(folder + "/no such folder"), EInOutError);
}

TEST_F(SettingsKeyFile, KeyMadeMeanwhileByAnotherProcessWins) {
    const std::string theirs(56, 'T');
    // The random source runs after the look for the file found none: the other writer gets in then.
    const RandomSource racingSource = [&](unsigned char* buffer, std::size_t length) {
        if (!fs::exists(keyPath)) {
            writeFile(theirs);
            fs::permissions(keyPath, fs::perms::owner_read | fs::perms::owner_write);
        }
        std::fill(buffer, buffer + length, 'M');
    };
    EXPECT_EQ(asText(loadOrCreateSettingsKey(folder, racingSource)), theirs);
    EXPECT_EQ(readFile(), theirs);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"kalvoren.key"});
}

TEST(SettingsKey, ZeroBytesFromTheSourceAreDrawnAgain) {
    // Each draw: zeros and the values 1, 2, 3 ... in between, so kept bytes must come out in order.
    unsigned next = 1;
    const RandomSource source = [&](unsigned char* buffer, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            buffer[i] = i % 3 == 0 ? static_cast<unsigned char>(next++) : 0;
    };
    const CipherKeyArray key = makeSettingsKey(source);
    for (std::size_t i = 0; i < key.size(); ++i) EXPECT_EQ(key[i], i + 1) << i;

    const RandomSource broken = [](unsigned char* buffer, std::size_t length) {
        std::fill(buffer, buffer + length, 0);
    };
    EXPECT_THROW(makeSettingsKey(broken), EInOutError);
}

}  // namespace
