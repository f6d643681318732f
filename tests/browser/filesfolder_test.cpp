// Where the program keeps its files: beside the executable when that folder can be written, else in
// the user's configuration folder, read there first and then beside the executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/application.h"
#include "query/servermanager.h"
#include "support/mainformfixture.h"
#include "support/readonlyfolder.h"

namespace {

namespace fs = std::filesystem;

class FilesFolderTest : public MainFormFixture {
protected:
    FilesFolderTest() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old != nullptr) oldConfig_ = old;
        hadConfig_ = old != nullptr;
        config_ = path("") + "../" + fs::path(path("")).parent_path().filename().string() + "-config";
        ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    ~FilesFolderTest() override {
        destroyForm();
        readOnly_.reset();
        Application.setFolderWritableCheck({});
        hadConfig_ ? ::setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(config_, ec);
    }

    std::string fallback(const std::string& file = "") const { return config_ + "/veskarn/" + file; }
    std::string fallbackText(const std::string& file) const {
        std::ifstream in(fallback(file), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Puts the files in the executable's folder, then makes it read-only: for real where that can
    // be done (a read-only tmpfs, or the write bits when not root), else by telling the program so.
    void makeReadOnlyExeFolder(const std::function<void()>& fill) {
        readOnly_ = std::make_unique<ReadOnlyFolder>(path("").substr(0, path("").size() - 1));
        fill();
        if (!readOnly_->seal()) {
            std::fprintf(stderr, "cannot make a folder read-only here: the writability check is told\n");
            const std::string exe = path("");
            Application.setFolderWritableCheck([exe](const std::string& folder) { return folder != exe; });
        }
    }

    std::string config_;
    std::string oldConfig_;
    bool hadConfig_ = false;
    std::unique_ptr<ReadOnlyFolder> readOnly_;
};

TEST_F(FilesFolderTest, AWritableExecutableFolderKeepsEverythingBesideIt) {
    writeFile("favorites.lst", "10.0.0.1:27733\r\n");
    createForm();
    destroyForm();
    for (const char* file : {"kalvoren.ini", "kalvoren.key", "favorites.lst", "friends.lst", "#System.log"})
        EXPECT_TRUE(fileExists(file)) << file;
    EXPECT_EQ(readFile("favorites.lst"), "10.0.0.1:27733\r\n");
    EXPECT_FALSE(fs::exists(fallback()));
}

TEST_F(FilesFolderTest, AReadOnlyExecutableFolderWritesToTheConfigFolderAndReadsThereFirst) {
    makeReadOnlyExeFolder([&] {
        writeFile("kalvoren.ini",
                  "[Servers]\r\nMasterServer.Adress=127.0.0.1\r\nMasterServer.Port=" + masterPort +
                      "\r\n[Settings]\r\nServerList.RefreshSpacerTimerMilliSeconds=25\r\n");
        writeFile("favorites.lst", "10.0.0.1:27733\r\n");
        fs::create_directory(path("friends.lst"));  // a list file that cannot be read
    });
    TcMainForm& f = createForm();
    // Read beside the executable, as nothing is in the config folder yet.
    EXPECT_EQ(f.QuerySpacing, 25);
    EXPECT_NE(ServerManager->find("10.0.0.1", "27733"), nullptr);
    EXPECT_TRUE(systemLogHas("Unable to read " + path("friends.lst")));
    EXPECT_TRUE(view.messageBoxes.empty());
    f.FavoritesListBox.add("10.0.0.2:27733");
    destroyForm();

    struct stat st;
    ASSERT_EQ(::stat(fallback().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fallbackText("favorites.lst"), "10.0.0.1:27733\r\n10.0.0.2:27733\r\n");
    EXPECT_NE(fallbackText("#System.log").find("Connecting to 127.0.0.1:" + masterPort), std::string::npos);
    EXPECT_TRUE(fs::exists(fallback("kalvoren.key")));
    // The filter settings were saved over a copy of the settings beside the executable.
    EXPECT_NE(fallbackText("kalvoren.ini").find("ServerList.RefreshSpacerTimerMilliSeconds=25"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fallback("friends.lst"))) << "an unreadable list is never written over";
    EXPECT_EQ(readFile("favorites.lst"), "10.0.0.1:27733\r\n") << "nothing is written beside the executable";

    // The next run reads the config folder's files first.
    std::ofstream(fallback("favorites.lst"), std::ios::binary) << "10.0.0.3:27733\r\n";
    createForm();
    EXPECT_NE(ServerManager->find("10.0.0.3", "27733"), nullptr);
    EXPECT_EQ(ServerManager->find("10.0.0.1", "27733"), nullptr);
}

}  // namespace
