// Start-up and shutdown of the main window, the list files, and the About and web-page entries.
#include <exception>
#include <string_view>

#include "browser/cmainfrm.h"
#include "chat/commands.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/text.h"
#include "query/servermanager.h"
#include "settings/settingskey.h"
#include "statuslog/channel.h"

namespace {

constexpr const char* FriendsFileName = "friends.lst";
constexpr const char* FavoritesFileName = "favorites.lst";
constexpr const char* ProgramNotice = "A server browser for ET:QW";
// The mod project's web page.
constexpr const char* CorvaneWebPage = "https://corvane.example.org/";

// The folder of the settings key: where the read order finds it, else where it would be written.
std::string settingsKeyFolder() {
    const std::string path = Application.readPath(SettingsKeyFileName);
    return path.substr(0, path.size() - std::string_view(SettingsKeyFileName).size());
}

}  // namespace

bool TcMainForm::StartupStep(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        Application.showException(e);
        return false;
    }
}

void TcMainForm::FormCreate() {
    // Where the files are read and written, once, before anything is read.
    Application.chooseFilesFolder();
    // Without its key the stored password cannot be read; the rest of start-up still runs.
    StartupStep([this] { SettingsKey = loadOrCreateSettingsKey(settingsKeyFolder()); });
    setCaption(ProgramTitle);
    Application.setTitle(ProgramTitle);
    LoadDefaultSettings();
    StartupStep([this] { LoadSettings(); });
    m_filterSettingsReadable = StartupStep([this] { LoadFilterSettings(); });
    ReadFriendsList();

    ChannelMaster = new TChannelMaster();
    // Kept for the life of the program; a later window reuses it.
    if (!CommandObject) CommandObject = new TCommandClass();
    TChannel* system = new TChannel(ChannelMaster);
    system->ID = 0;
    system->Name = "#System";
    ChatChannelTabControl.addTab(system->Name);
    ChatChannelTabControl.setTabIndex(0);
    ChatChannelTabControl.setTag(0);
    for (const std::string& error : m_startupErrors) AddToIrcLogFormatted(0, error);
    m_startupErrors.clear();

    ServerManager = new TServerManagerClass();
    ReadFavoritesList();
    StartupStep([this] { RunUDP(true); });
}

void TcMainForm::FormDestroy() {
    // Each step is guarded: a list file that cannot be written is reported, and the closes and frees
    // after it still run.
    if (m_filterSettingsReadable) StartupStep([this] { SaveFilterSettings(); });
    if (m_friendsReadable) StartupStep([this] { WriteListFile(FriendsFileName, NickListBox); });
    if (m_favoritesReadable) StartupStep([this] { WriteListFile(FavoritesFileName, FavoritesListBox); });

    if (ChatSocket) {
        ChatSocket->setOwnerDestroying(true);
        ChatSocket->close();
        ChatSocket.reset();
    }
    if (MasterSocket) MasterSocket->setOwnerDestroying(true);
    StartupStep([this] { RunUDP(false); });
    MasterSocket.reset();

    delete ChannelMaster;
    ChannelMaster = nullptr;
    if (ServerManager) {
        SelectedServer = nullptr;
        MonitoredServer = nullptr;
        ServerManager->freeAll();
        delete ServerManager;
        ServerManager = nullptr;
    }
}

void TcMainForm::ReadFriendsList() {
    const std::string path = Application.readPath(FriendsFileName);
    if (!plat::fileExists(path)) return;
    try {
        std::vector<std::string> lines = plat::splitLines(plat::readWholeFile(path));
        std::erase_if(lines, [](const std::string& line) { return plat::trim(line).empty(); });
        // One sorted fill: a sorted insertion per line costs a move of the entries after it each time.
        NickListBox.setItems(std::move(lines));
    } catch (const std::exception& e) {
        m_friendsReadable = false;
        m_startupErrors.push_back(e.what());
    }
}

void TcMainForm::ReadFavoritesList() {
    const std::string path = Application.readPath(FavoritesFileName);
    if (!plat::fileExists(path)) return;
    std::vector<std::string> lines;
    try {
        lines = plat::splitLines(plat::readWholeFile(path));
    } catch (const std::exception& e) {
        m_favoritesReadable = false;
        AddToIrcLogFormatted(0, e.what());
        return;
    }
    std::vector<std::string> entries;
    for (const std::string& line : lines) {
        std::string entry = plat::trim(line);
        if (!entry.empty()) entries.push_back(std::move(entry));
    }
    FavoritesListBox.setItems(entries);
    // Registered from the last entry to the first, as the list is walked when it is cleaned up.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) CheckAndAddServer(*it);
}

void TcMainForm::WriteListFile(const std::string& fileName, const TListBox& list) {
    plat::replaceFile(Application.writePath(fileName), plat::joinLinesCrLf(list.items()));
}

void TcMainForm::About1Click(TComponent*) {
    Application.messageBox(std::string(ProgramTitle) + "\r\n" + ProgramNotice, Application.title(), 0);
}

void TcMainForm::ModCorvane1Click(TComponent*) { Application.openWebPage(CorvaneWebPage); }
