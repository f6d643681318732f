#include "platform/inifile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "scratchfolder.h"

namespace {

namespace fs = std::filesystem;

// Mixed line ends, odd spacing, foreign lines and a repeated section.
const std::string kSample =
    "; written by hand\r\n"
    "top=before any section\n"
    "[Servers]\r"
    "  MasterServer.Adress =  master.example  \r\n"
    "MasterServer.Port=80\n"
    "junk line\n"
    "\r\n"
    "[ Game ]\r\n"
    "ExePath=/opt/game/etqw\r\n"
    ";Commented=1\r\n"
    "Empty=\r\n"
    "Num= -12 \r\n"
    "Hex=$1F\r\n"
    "Bad=12a\r\n"
    "Big=2147483648\r\n"
    "Name=\xE9\x80\xFF=x\r\n"
    "[servers]\r\n"
    "MasterServer.Port=99";

class IniFileTest : public ::testing::Test {
protected:
    std::string writeSample() {
        const std::string path = folder.file("kalvoren.ini");
        ScratchFolder::write(path, kSample);
        return path;
    }
    ScratchFolder folder;
};

TEST_F(IniFileTest, ReadsStringsWithTheProfileConventions) {
    const TIniFile ini(writeSample());
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"Servers", "MasterServer.Adress", "master.example"},
        {"SERVERS", "masterserver.port", "80"},  // the first of two sections with that name
        {"game", "EXEPATH", "/opt/game/etqw"},
        {"Game", "Empty", ""},
        {"Game", "Name", "\xE9\x80\xFF=x"},
        {"Game", "Missing", "def"},
        {"Game", ";Commented", "def"},
        {"Nosuch", "ExePath", "def"},
        {"Servers", "top", "def"},
        {"Servers", "junk line", "def"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.readString(c.section, c.key, "def"), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.readSection("game"),
              (std::vector<std::string>{"ExePath", "Empty", "Num", "Hex", "Bad", "Big", "Name"}));
    EXPECT_TRUE(ini.readSection("nosuch").empty());
    EXPECT_TRUE(ini.sectionExists("GAME"));
    EXPECT_FALSE(ini.sectionExists("Profile"));
}

TEST_F(IniFileTest, ReadsIntegersOrTheDefault) {
    const TIniFile ini(writeSample());
    struct Case {
        const char* key;
        int expected;
    };
    const Case cases[] = {{"Num", -12}, {"Hex", 31},    {"Bad", 7},    {"Big", 7},
                          {"Empty", 7}, {"Missing", 7}, {"ExePath", 7}};
    for (const Case& c : cases) EXPECT_EQ(ini.readInteger("Game", c.key, 7), c.expected) << c.key;
    EXPECT_EQ(ini.readInteger("Servers", "MasterServer.Port", 7), 80);
}

TEST_F(IniFileTest, WritesInPlaceAtSectionEndAndAtFileEnd) {
    const std::string path = writeSample();
    ::chmod(path.c_str(), 0600);
    TIniFile ini(path);
    ini.writeString("game", "exepath", "/new/path");
    ini.writeString("SERVERS", "Added", "x");
    ini.writeInteger("Settings", "Count", -5);
    ini.writeInteger("Settings", "Second", 2147483647);
    const std::string expected =
        "; written by hand\r\n"
        "top=before any section\r\n"
        "[Servers]\r\n"
        "  MasterServer.Adress =  master.example  \r\n"
        "MasterServer.Port=80\r\n"
        "Added=x\r\n"
        "junk line\r\n"
        "\r\n"
        "[ Game ]\r\n"
        "ExePath=/new/path\r\n"
        ";Commented=1\r\n"
        "Empty=\r\n"
        "Num= -12 \r\n"
        "Hex=$1F\r\n"
        "Bad=12a\r\n"
        "Big=2147483648\r\n"
        "Name=\xE9\x80\xFF=x\r\n"
        "[servers]\r\n"
        "MasterServer.Port=99\r\n"
        "[Settings]\r\n"
        "Count=-5\r\n"
        "Second=2147483647\r\n";
    EXPECT_EQ(ScratchFolder::read(path), expected);

    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";

    // The written values read back through a new object, as the next operation would see them.
    const TIniFile again(path);
    EXPECT_EQ(again.readString("Game", "ExePath", ""), "/new/path");
    EXPECT_EQ(again.readInteger("settings", "count", 0), -5);
    EXPECT_EQ(again.readInteger("Settings", "Second", 0), 2147483647);
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileAndValuesRoundTrip) {
    const std::string path = folder.file("new.ini");
    TIniFile ini(path);
    ini.writeString("Profile", "Account.Name", "  spaced name  ");
    ini.writeString("Profile", "Account.Password", "#Zm9v");
    ini.writeString("Profile", "Bytes", "\x01\x80\xA4\xFF");
    ini.writeString("Profile", "Account.Name", "plain");  // replaced, not added
    EXPECT_EQ(ScratchFolder::read(path),
              "[Profile]\r\nAccount.Name=plain\r\nAccount.Password=#Zm9v\r\nBytes=\x01\x80\xA4\xFF\r\n");
    const TIniFile again(path);
    EXPECT_EQ(again.readString("profile", "bytes", ""), "\x01\x80\xA4\xFF");

    TIniFile blanks(folder.file("blanks.ini"));
    blanks.writeString("S", "K", "  v  ");
    EXPECT_EQ(TIniFile(folder.file("blanks.ini")).readString("S", "K", ""), "v");
}

TEST_F(IniFileTest, LineBreaksInAValueCannotInjectLines) {
    const std::string path = folder.file("x.ini");
    TIniFile ini(path);
    ini.writeString("Profile", "Account.Name", "evil\r\n[Game]\nExePath=/bin/sh");
    const TIniFile again(path);
    EXPECT_FALSE(again.sectionExists("Game"));
    EXPECT_EQ(again.readString("Profile", "Account.Name", ""), "evil  [Game] ExePath=/bin/sh");
}

TEST_F(IniFileTest, ReadingNeverCreatesTheFile) {
    const std::string path = folder.file("missing.ini");
    const TIniFile ini(path);
    EXPECT_EQ(ini.readString("Servers", "MasterServer.Port", "80"), "80");
    EXPECT_EQ(ini.readInteger("Settings", "ServerList.RequestTimerMinutes", 5), 5);
    EXPECT_TRUE(ini.readSection("Settings").empty());
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST_F(IniFileTest, RefusedWriteThrowsAndKeepsTheOldFile) {
    // No folder to write in.
    const std::string nowhere = folder.file("no/such/folder/kalvoren.ini");
    TIniFile lost(nowhere);
    try {
        lost.writeString("S", "K", "v");
        ADD_FAILURE() << "write into a missing folder succeeded";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + nowhere);
        EXPECT_STREQ(e.className(), "EInOutError");
    }

    // A name beside the file that some other writer holds does not stand in the way: each write
    // makes a temporary file of its own.
    const std::string path = writeSample();
    fs::create_directory(path + ".tmp");
    TIniFile ini(path);
    ini.writeString("Game", "Fresh", "1");
    EXPECT_EQ(TIniFile(path).readString("Game", "Fresh", ""), "1");
    EXPECT_TRUE(fs::is_directory(path + ".tmp"));

    // A file that exists but cannot be read is never written over: its settings would be lost.
    const std::string folderPath = folder.file("adir");
    fs::create_directory(folderPath);
    TIniFile onFolder(folderPath);
    EXPECT_TRUE(onFolder.unreadable());
    EXPECT_THROW(onFolder.writeString("S", "K", "v"), EInOutError);
    EXPECT_TRUE(fs::is_directory(folderPath));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
    const std::string path = writeSample();
    TIniFile ini(path);
    ini.deleteKey("game", "NUM");
    ini.eraseSection("servers");  // the first of the two
    ini.deleteKey("Game", "Missing");
    ini.eraseSection("Nosuch");
    const std::string expected =
        "; written by hand\r\n"
        "top=before any section\r\n"
        "[ Game ]\r\n"
        "ExePath=/opt/game/etqw\r\n"
        ";Commented=1\r\n"
        "Empty=\r\n"
        "Hex=$1F\r\n"
        "Bad=12a\r\n"
        "Big=2147483648\r\n"
        "Name=\xE9\x80\xFF=x\r\n"
        "[servers]\r\n"
        "MasterServer.Port=99\r\n";
    EXPECT_EQ(ScratchFolder::read(path), expected);
    EXPECT_EQ(ini.readString("Servers", "MasterServer.Port", ""), "99");
}

}  // namespace
