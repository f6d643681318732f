#pragma once
// The main window: every component of the browser, the settings read at start-up, the state of the
// master-list connection, and the operations of the subsystems that meet here. Each operation is
// defined in the source folder of its own subsystem.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/buttons.h"
#include "platform/edits.h"
#include "platform/forms.h"
#include "platform/listbox.h"
#include "platform/listview.h"
#include "platform/masks.h"
#include "platform/menus.h"
#include "platform/panels.h"
#include "platform/timer.h"
#include "platform/wsocket.h"
#include "query/masteranswer.h"
#include "query/strangernotices.h"

class TServerClass;
class TChannel;

// The caption of the window and the title of the application.
inline constexpr const char* ProgramTitle = "Veskarn Public Beta 1";

class TcMainForm : public TForm {
public:
    // Builds the window and runs FormCreate (the start-up order).
    TcMainForm();
    // Runs FormDestroy (the shutdown order).
    ~TcMainForm() override;

    // --- Components, in the order of the window from top to bottom ---------------------------------
    TTabControl ChatChannelTabControl{this, "ChatChannelTabControl"};
    TMemo DisplayMemo{this, "DisplayMemo"};
    TListBox ChannelNickListBox{this, "ChannelNickListBox"};
    TListBox FavoritesListBox{this, "FavoritesListBox"};
    TListBox NickListBox{this, "NickListBox"};
    TSplitter Splitter1{this, "Splitter1"};
    TPanel BottomPanel{this, "BottomPanel"};
    TGroupBox ServerListGroupBox{this, "ServerListGroupBox"};
    TButton ToggleUpdateButton{this, "ToggleUpdateButton"};
    TButton ManualUpdateButton{this, "ManualUpdateButton"};
    TButton ToggleRefreshButton{this, "ToggleRefreshButton"};
    TButton ManualRefreshButton{this, "ManualRefreshButton"};
    TButton ToggleFiltersButton{this, "ToggleFiltersButton"};
    TButton CancelServerMonitoringButton{this, "CancelServerMonitoringButton"};
    TPanel FilterPanel{this, "FilterPanel"};
    TCheckBox FilterCheckBox{this, "FilterCheckBox"};
    TButton FilterNowButton{this, "FilterNowButton"};
    TButton NoFilterButton{this, "NoFilterButton"};
    TButton ResetFiltersButton{this, "ResetFiltersButton"};
    TCheckBox Filter_PasswordedCheckBox{this, "Filter_PasswordedCheckBox"};
    TCheckBox Filter_FullServerCheckBox{this, "Filter_FullServerCheckBox"};
    TCheckBox Filter_EmptyServerCheckBox{this, "Filter_EmptyServerCheckBox"};
    TCheckBox Filter_BotServerCheckBox{this, "Filter_BotServerCheckBox"};
    TLabel Filter_NameLabel{this, "Filter_NameLabel"};
    TEdit Filter_NameEdit{this, "Filter_NameEdit"};
    TCheckBox NameNOTCheckBox{this, "NameNOTCheckBox"};
    TComboBox Filter_PingComboBox{this, "Filter_PingComboBox"};
    TComboBox Filter_RulesModeComboBox{this, "Filter_RulesModeComboBox"};
    TComboBox Filter_BaseModeComboBox{this, "Filter_BaseModeComboBox"};
    TComboBox Filter_VersionComboBox{this, "Filter_VersionComboBox"};
    TCheckBox Filter_ScanForFriendsCheckBox{this, "Filter_ScanForFriendsCheckBox"};
    TCheckBox Filter_FavoritServerCheckBox{this, "Filter_FavoritServerCheckBox"};
    TPanel ServerInfoPanel{this, "ServerInfoPanel"};
    TListView cvarListView{this, "cvarListView"};
    TSplitter Splitter3{this, "Splitter3"};
    TListView PlayerListView{this, "PlayerListView"};
    TSplitter Splitter2{this, "Splitter2"};
    TListView ServerListView{this, "ServerListView"};
    TListView Filtered_ServerListView{this, "Filtered_ServerListView"};
    TPanel TypeChatPanel{this, "TypeChatPanel"};
    TMemo SendEditMemo{this, "SendEditMemo"};
    TButton SendChatMsgButton{this, "SendChatMsgButton"};
    TStatusBar StatusBar1{this, "StatusBar1"};

    TMainMenu MainMenu1{this, "MainMenu1"};
    TMenuItem Connect1{this, "Connect1", "Connect"};
    TMenuItem Disconnect1{this, "Disconnect1", "Disconnect"};
    TMenuItem Settings1{this, "Settings1", "Settings"};
    TMenuItem About1{this, "About1", "About"};
    TMenuItem LaunchETQW1{this, "LaunchETQW1", "Launch ET:QW"};
    TMenuItem ModCorvane1{this, "ModCorvane1", "Mod Corvane"};

    TPopupMenu ServerListPopupMenu{this, "ServerListPopupMenu"};
    TMenuItem JoinServer1{this, "JoinServer1", "Join Server"};
    TMenuItem AddToFavorites1{this, "AddToFavorites1", "Add To Favorites"};
    TMenuItem AutoJoinonOpening1{this, "AutoJoinonOpening1", "AutoJoin on Opening"};
    TMenuItem CancelMenu1{this, "CancelMenu1", "Cancel Menu"};
    TPopupMenu PlayerListPopupMenu{this, "PlayerListPopupMenu"};
    TMenuItem AddtoFriendsList1{this, "AddtoFriendsList1", "Add to FriendsList"};
    TMenuItem CancelMenu2{this, "CancelMenu2", "Cancel Menu"};
    TPopupMenu FavoritesPopupMenu{this, "FavoritesPopupMenu"};
    TMenuItem FindServer1{this, "FindServer1", "Find Server"};
    TMenuItem RemoveServer1{this, "RemoveServer1", "Remove Server"};
    TMenuItem CancelMenu3{this, "CancelMenu3", "Cancel Menu"};
    TPopupMenu FriendsPopupMenu{this, "FriendsPopupMenu"};
    TMenuItem FindFriend1{this, "FindFriend1", "Find Friend"};
    TMenuItem RemoveFriend1{this, "RemoveFriend1", "Remove Friend"};
    TMenuItem CancelMenu4{this, "CancelMenu4", "Cancel Menu"};

    TTimer RequestServerListTimer;
    TTimer RefreshServerListTimer;
    TTimer QueryServerTimer;
    TTimer MonitorServerTimer;
    TTimer PingServerTimer;

    TWSocket UDPSocket;

    // --- Settings (read by LoadSettings) ----------------------------------------------------------
    std::array<unsigned char, 56> SettingsKey{};
    std::string MasterServerAddress;
    std::string MasterServerPort;
    std::string AccountName;
    std::string AccountPassword;
    std::int32_t RequestInterval = 0;
    std::int32_t RefreshInterval = 0;
    std::int32_t QuerySpacing = 0;
    std::string GameExePath;

    // --- Master-list connection -------------------------------------------------------------------
    std::unique_ptr<TWSocket> MasterSocket;
    std::string MasterLine;
    bool MasterBodyStarted = false;
    bool MasterAwaitChunkSize = true;
    std::string MasterChunkSizeLine;
    // Reads the current answer (header, chunked or plain body) and holds its bounds.
    query::MasterAnswerReader MasterAnswer;

    // Servers whose address did not resolve in this cycle (address ":" port): reported once a cycle.
    std::unordered_set<std::string> UnresolvedServers;
    // The NOTICE lines for strangers' datagrams, held to a rate.
    query::StrangerNotices StrangerNotices{
        [this](const std::string& line) { AddToIrcLogFormatted(-1, line); }};

    // This machine's own address (host order); datagrams meant for 127.0.0.1 go here.
    std::uint32_t LocalAddress = 0;

    // --- Chat connection (switched off in this build) ---------------------------------------------
    std::unique_ptr<TWSocket> ChatSocket;

    // --- Chat -------------------------------------------------------------------------------------
    // No setting supplies the server, the nicks or the wanted level: they stay empty and the chat off.
    std::string ChatServerAddress;
    std::string ChatServerPort;
    std::string Nick;
    std::string SecondaryNick;
    std::int32_t WantedEncryptionLevel = 0;
    // The last line received, cleaned up and deciphered.
    std::string ReceivedChatLine;
    // The line state: reset at every connect, changed by the server's commands.
    std::int32_t SecurityID = 0;
    std::int32_t SetPortNumber = 0;
    std::int32_t SetPortCode = 0;
    bool Encrypted = false;
    std::array<unsigned char, 56> SessionKey{};
    std::int32_t EncryptionLevel = 0;

    // Sends one line, enciphered while Encrypted; returns the bytes handed to the socket (0 without a
    // connection).
    std::int32_t SendEncryptLine(const std::string& Line);
    void ChatSocketDataAvailable(TWSocket& Sender, std::uint16_t Error);
    void ChatSocketSessionConnected(TWSocket& Sender, std::uint16_t Error);
    void ChatSocketSessionClosed(TWSocket& Sender, std::uint16_t Error);
    void ConnectButtonClick(TComponent* Sender);
    void DisconnectButtonClick(TComponent* Sender);
    void PingServerTimerTimer();
    void SendChatMsgButtonClick(TComponent* Sender);
    void SendEditMemoDragOver(TComponent* Sender, TComponent* Source, int X, int Y, TDragState State,
                              bool& Accept);
    void SendEditMemoDragDrop(TComponent* Sender, TComponent* Source, int X, int Y);

    // Chat channels and their users. The text forms take a channel argument: an ID, a blank and the
    // rest (a name or topic of at most 500 characters, a nick of at most 100).
    bool AddChannel(std::int32_t ID);
    bool RemoveChannel(std::int32_t ID);
    void RemoveAllChannels();
    void SetChannelName(const std::string& ChannelArgument);
    void SetChannelTopic(const std::string& ChannelArgument);
    void SetChannelArenaStatus(std::int32_t ID, std::uint8_t Status);
    void AddUserToChannel(const std::string& ChannelArgument);
    void RemoveUserFromChannel(const std::string& ChannelArgument);
    void RenameUserInChannels(const std::string& OldNick, const std::string& NewNick);
    void SetGameStatusUserInChannels(const std::string& UserNick, bool Playing);

    // --- Program entry, window, start-up and shutdown ---------------------------------------------
    void FormCreate();
    void FormDestroy();
    void About1Click(TComponent* Sender);
    void ModCorvane1Click(TComponent* Sender);
    void Splitter1CanResize(TComponent* Sender, int& NewSize, bool& Accept);
    void CancelMenu1Click(TComponent* Sender);

    // Adds Count to the decimal total that a status panel shows (64-bit; it stops at the top
    // instead of wrapping).
    void AddToStatusPanel(int Panel, std::int64_t Count);

    // --- Status log -------------------------------------------------------------------------------
    bool AddToIrcLogFormatted(std::int32_t ChannelID, const std::string& Text);
    // Brings the channel's log file up to date; a failure is shown, never raised.
    void writeLogFile(TChannel& channel);
    bool AddToIrcLog(const std::string& ChannelArgument);
    void UpdateIrcLog(TChannel* Channel);
    void UpdateNickList(TChannel* Channel);
    void ChatChannelTabControlChange(TComponent* Sender);

    // --- Server registry and query schedule -------------------------------------------------------
    void CheckAndAddServer(const std::string& Line);
    void AddServerToRefreshList(TServerClass* Server);
    void RequestPlayerListClick(TServerClass* Server);
    void DeleteServerFromBrowser(TServerClass* Server);
    void RefreshServerList();
    void QueryServerTimerTimer();
    void RefreshServerListTimerTimer();
    void RunUDP(bool Active);

    // --- Server query protocol --------------------------------------------------------------------
    void RequestPlayerList(const std::string& IP, const std::string& Port);
    bool SendUDPPacketTo(const std::string& IP, const std::string& Port, const void* Bytes, int Length);
    void UDPSocketDataAvailable(TWSocket& Sender, std::uint16_t Error);
    void SpliceUDPPacketIntoServerData(const unsigned char* Bytes, int Length, TServerClass* Server);
    void ExtractServerInfo(TServerClass* Server);
    void AddorUpdateServercvar(TServerClass* Server, const std::string& Name, const std::string& Value);
    void AddorUpdateServerPlayers(TServerClass* Server, const std::string& Name, const std::string& Data);

    // --- Companion datagrams (nothing in the program sends them) ----------------------------------
    // The companion's address (host order); nothing assigns it.
    std::uint32_t UDPPeerAddress = 0;
    bool SendUDPPacket(const void* Bytes, std::int32_t Length);
    bool SendUDPPacketString(const std::string& Text);
    void CompileUDP_SendPingRequest();
    void CompileUDP_SetPortPacket();
    void GroupBox1MouseUp(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PingServer(const std::string& Host, const std::string& Port);

    // --- Master-list client -----------------------------------------------------------------------
    void RequestServerList();
    void RequestServerListTimerTimer();
    void ManualUpdateButtonClick(TComponent* Sender);
    void MasterSocketSessionConnected(TWSocket& Sender, std::uint16_t Error);
    void MasterSocketDataAvailable(TWSocket& Sender, std::uint16_t Error);
    void MasterSocketSessionClosed(TWSocket& Sender, std::uint16_t Error);
    void MasterSocketLineDropped(TWSocket& Sender, bool Starts);
    // Past a bound of the answer: one line saying why, and the connection is closed.
    void EndMasterAnswer(TWSocket& Sender);

    // --- Server list views ------------------------------------------------------------------------
    void PushServerInfoIntoListView(TServerClass* Server);
    void SetVisualFeedbackInBrowser(TServerClass* Server);
    void DeleteServerItemIfInServerListView(TServerClass* Server);
    void DeleteServerItemIfInFilteredList(TServerClass* Server);
    void DumpcvarListTocvarListView(TServerClass* Server);
    void DumpPlayerAndScoreListToPlayerListView(TServerClass* Server);
    int FindServerItemIndex(TServerClass* Server) const;
    void UpdateServerListCaption();
    void ServerListViewClick(TComponent* Sender);
    void ServerListViewMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void ServerListViewColumnClick(TComponent* Sender, int Column);
    void ServerListViewCompare(TComponent* Sender, TListItem* Item1, TListItem* Item2, int Data,
                               int& Compare);
    void cvarListViewMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // --- Filters ----------------------------------------------------------------------------------
    void CheckAndAddToFilteredList(TListItem* Item);
    void SetFilteredListViewBeforeNewInfo();
    bool ServerPassesFilters(TListItem* Item);
    TListItem* FindOrAddFilteredItem(TServerClass* Server);
    bool HasFriendOnServer(const TServerClass* Server);
    bool IsFriendName(const std::string& Name);
    bool IsFavoriteServer(const TServerClass* Server) const;
    void FilterNowButtonClick(TComponent* Sender);
    void NoFilterButtonClick(TComponent* Sender);
    void ResetFiltersButtonClick(TComponent* Sender);
    void ToggleFiltersButtonClick(TComponent* Sender);

    // --- Monitoring and game launch ---------------------------------------------------------------
    bool IsServerFull(const TServerClass* Server) const;
    void CancelServerMonitoringButtonClick(TComponent* Sender);
    void launchETQW(TServerClass* Server);
    bool zExecAndWait(const std::string& File, const std::string& Parameters, const std::string& Folder);
    void AutoJoinonOpening1Click(TComponent* Sender);
    void MonitorServerTimerTimer();
    void LaunchETQW1Click(TComponent* Sender);
    void JoinServer1Click(TComponent* Sender);

    // --- Favourites and friends -------------------------------------------------------------------
    // A friend entry made from a player's name: '[', ']' and '*' become '?', so the mask has no set
    // or run and matches the name itself.
    static std::string MakeFriendMask(const std::string& Name);
    void AddToFavorites1Click(TComponent* Sender);
    void AddtoFriendsList1Click(TComponent* Sender);
    void FindServer1Click(TComponent* Sender);
    void RemoveServer1Click(TComponent* Sender);
    void RemoveFriend1Click(TComponent* Sender);
    void PlayerListViewMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FavoritesListBoxMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void NickListBoxMouseDown(TComponent* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // --- Update and refresh modes -----------------------------------------------------------------
    void ToggleUpdateButtonClick(TComponent* Sender);
    void ToggleRefreshButtonClick(TComponent* Sender);
    void ManualRefreshButtonClick(TComponent* Sender);

    // --- Settings ---------------------------------------------------------------------------------
    void LoadSettings();
    // Every main setting at its default; start-up applies them first, so the keys after one that
    // cannot be read keep their defaults.
    void LoadDefaultSettings();
    void Settings1Click(TComponent* Sender);
    void LoadFilterSettings();
    void SaveFilterSettings();

private:
    // Places the components, gives them their start states and wires their events.
    void createComponents();
    void createTopBand();
    void createServerArea();
    void createFilterPanel();
    void createBottom();
    void createMenus();
    void createTimersAndSockets();
    void wireEvents();

    // The list files: read at start-up, written back at shutdown.
    void ReadFriendsList();
    void ReadFavoritesList();
    void WriteListFile(const std::string& fileName, const TListBox& list);
    // Runs one start-up step; an error it raises goes to the application's error box and start-up
    // goes on. Returns false when the step failed.
    bool StartupStep(const std::function<void()>& step);

    // A start-up step that fails is reported and the rest of start-up goes on; the lists whose
    // reading failed are not written back at shutdown, so nothing stored is lost.
    bool m_friendsReadable = true;
    bool m_favoritesReadable = true;
    // Likewise the filter settings: a file that could not be read is not saved over.
    bool m_filterSettingsReadable = true;
    // Why a list file could not be read: logged once the status log exists.
    std::vector<std::string> m_startupErrors;
    const std::vector<std::unique_ptr<TMask>>& FriendMasks();
    std::vector<std::string> m_friendMaskSource;
    std::vector<std::unique_ptr<TMask>> m_friendMasks;
    // A game started by launchETQW is running and being waited for.
    bool m_waitingForGame = false;
    // While a game is waited for, a launch is refused with a line in "#System": true then.
    bool LaunchRefusedDuringGame();
    // While a game is waited for, the browser stays stopped: true then, and the timer given (one that
    // an update-mode toggle started) is stopped again, so its tick and a click do no work.
    bool BrowserHeldForGame(TTimer* timer = nullptr);
};

// The one main window, for the life of the program.
extern TcMainForm* cMainForm;

// Shared state of the browser.
extern TServerClass* SelectedServer;
extern TServerClass* MonitoredServer;
extern bool FilterActive;
extern bool ManualUpdate;
extern bool ManualRefresh;
extern std::int32_t SortColumn;
extern bool SortAscending;
extern bool FiltersVisible;
