// The window's components: places, sizes, captions, start states and the wiring of their events.
#include "browser/cmainfrm.h"

namespace {

void place(TControl& control, TControl& parent, TAlign align, int left, int top, int width, int height) {
    control.setParent(&parent);
    control.setBounds(left, top, width, height);
    control.setAlign(align);
}

void addColumns(TListView& view, std::initializer_list<TListColumn> columns) {
    view.setColumns(std::vector<TListColumn>(columns));
}

// The report-style lists: whole-row selection, read-only, the selection shown without focus.
void reportStyle(TListView& view) {
    view.setReadOnly(true);
    view.setRowSelect(true);
    view.setHideSelection(false);
    view.setDragAutomatic(true);
    view.setTabStop(false);
}

}  // namespace

void TcMainForm::createComponents() {
    setCaption(ProgramTitle);
    setBounds(0, 0, 811, 627);
    setPosition(TPosition::ScreenCenter);
    setFont(TFont{"", 8});
    createTopBand();
    place(Splitter1, *this, TAlign::Top, 0, 108, 811, 3);
    Splitter1.setCursor(TCursor::VSplit);
    Splitter1.setResizeControl(&ChatChannelTabControl);
    place(BottomPanel, *this, TAlign::Client, 0, 111, 811, 470);
    BottomPanel.setBevelOuter(TBevelCut::None);
    createBottom();
    createServerArea();
    createFilterPanel();
    createMenus();
    createTimersAndSockets();
    wireEvents();
}

void TcMainForm::createTopBand() {
    place(ChatChannelTabControl, *this, TAlign::Top, 0, 0, 811, 108);
    ChatChannelTabControl.setStyle(TTabStyle::Buttons);
    ChatChannelTabControl.setMultiLine(true);
    // Right-aligned controls take the right edge in the order they are placed: the friends list is
    // the rightmost, the favourites left of it, the chat user list left of those.
    place(NickListBox, ChatChannelTabControl, TAlign::Right, 677, 24, 130, 80);
    NickListBox.setSorted(true);
    place(FavoritesListBox, ChatChannelTabControl, TAlign::Right, 547, 24, 130, 80);
    place(ChannelNickListBox, ChatChannelTabControl, TAlign::Right, 447, 24, 100, 80);
    ChannelNickListBox.setSorted(true);
    // The chat is off in this build: its user list stays out of the way until a session lists users.
    ChannelNickListBox.setVisible(false);
    place(DisplayMemo, ChatChannelTabControl, TAlign::Client, 4, 24, 443, 80);
    DisplayMemo.setReadOnly(true);
    DisplayMemo.setScrollBars(TScrollStyle::Vertical);
    DisplayMemo.setFont(TFont{"Courier New", 8});
}

void TcMainForm::createBottom() {
    place(StatusBar1, BottomPanel, TAlign::Bottom, 0, 451, 811, 19);
    for (int i = 0; i < 4; ++i) StatusBar1.addPanel("0", 80, TAlignment::Right);
    StatusBar1.addPanel("Update: OFF", 80, TAlignment::Center);
    StatusBar1.addPanel("Beta", 50, TAlignment::Center);

    place(TypeChatPanel, BottomPanel, TAlign::Bottom, 0, 429, 811, 22);
    TypeChatPanel.setBevelOuter(TBevelCut::None);
    place(SendChatMsgButton, TypeChatPanel, TAlign::None, 0, 3, 59, 16);
    SendChatMsgButton.setCaption("Send");
    SendChatMsgButton.setDefault(true);
    SendChatMsgButton.setTabStop(false);
    // The send box takes the rest of the panel beside the button, however wide the window grows.
    place(SendEditMemo, TypeChatPanel, TAlign::None, 59, 0, 752, 22);
    SendEditMemo.setAnchors(ak::Left | ak::Top | ak::Right | ak::Bottom);
    SendEditMemo.setWantReturns(false);
    SendEditMemo.setWordWrap(false);
    SendEditMemo.setMaxLength(250);
    SendEditMemo.setTabStop(true);

    place(ServerListGroupBox, BottomPanel, TAlign::Client, 0, 0, 811, 429);
    ServerListGroupBox.setCaption("Active Servers");
}

void TcMainForm::createServerArea() {
    struct ButtonPlace {
        TButton& button;
        const char* caption;
        int left, width;
        const char* hint;
    };
    const ButtonPlace buttons[] = {
        {ToggleUpdateButton, "* Automatic *", 144, 75,
         "Toggle Automatic ServerList Retrival from the Master Server"},
        {ManualUpdateButton, "Update", 224, 75, "Retrive ServerList from Master Server"},
        {ToggleRefreshButton, "* Automatic *", 312, 75, "Toggle Automatic Refresh of Servers in the List"},
        {ManualRefreshButton, "Refresh", 392, 75, "Refresh Servers in the List"},
        {ToggleFiltersButton, "Show Filters", 496, 75, ""},
        {CancelServerMonitoringButton, "Cancel Server Monitoring", 600, 145, ""},
    };
    for (const ButtonPlace& b : buttons) {
        place(b.button, ServerListGroupBox, TAlign::None, b.left, 0, b.width, 16);
        b.button.setCaption(b.caption);
        b.button.setTabStop(false);
        if (*b.hint) {
            b.button.setHint(b.hint);
            b.button.setShowHint(true);
        }
    }
    ManualUpdateButton.setVisible(false);
    ManualUpdateButton.setEnabled(false);
    ManualRefreshButton.setVisible(false);
    ManualRefreshButton.setEnabled(false);
    CancelServerMonitoringButton.setVisible(false);

    place(FilterPanel, ServerListGroupBox, TAlign::Top, 2, 15, 807, 58);
    FilterPanel.setBevelOuter(TBevelCut::None);
    FilterPanel.setVisible(false);

    place(ServerInfoPanel, ServerListGroupBox, TAlign::Right, 624, 15, 185, 412);
    ServerInfoPanel.setBevelOuter(TBevelCut::None);
    place(cvarListView, ServerInfoPanel, TAlign::Top, 0, 0, 185, 153);
    addColumns(cvarListView, {{"cvar", 110, TAlignment::Left}, {"Value", 55, TAlignment::Left}});
    reportStyle(cvarListView);
    place(Splitter3, ServerInfoPanel, TAlign::Top, 0, 153, 185, 3);
    Splitter3.setCursor(TCursor::VSplit);
    Splitter3.setResizeControl(&cvarListView);
    place(PlayerListView, ServerInfoPanel, TAlign::Client, 0, 156, 185, 256);
    addColumns(PlayerListView, {{"Name", 110, TAlignment::Left}, {"Data", 55, TAlignment::Center}});
    reportStyle(PlayerListView);

    place(Splitter2, ServerListGroupBox, TAlign::Right, 621, 15, 3, 412);
    Splitter2.setCursor(TCursor::HSplit);
    Splitter2.setResizeControl(&ServerInfoPanel);

    for (TListView* view : {&ServerListView, &Filtered_ServerListView}) {
        place(*view, ServerListGroupBox, TAlign::Client, 2, 15, 619, 412);
        addColumns(*view, {{"Status", 45, TAlignment::Left},
                           {"P", 20, TAlignment::Center},
                           {"Name", 110, TAlignment::Left},
                           {"Players", 50, TAlignment::Center},
                           {"Ping", 45, TAlignment::Center},
                           {"Map", 75, TAlignment::Center},
                           {"Rules", 70, TAlignment::Center},
                           {"Mode", 80, TAlignment::Center},
                           {"Address", 130, TAlignment::Left},
                           {"Version", 200, TAlignment::Left}});
        reportStyle(*view);
    }
    Filtered_ServerListView.setVisible(false);
}

void TcMainForm::createFilterPanel() {
    struct BoxPlace {
        TCheckBox& box;
        const char* caption;
        int left, top, width;
        bool threeState;
    };
    const BoxPlace boxes[] = {
        {FilterCheckBox, "Filter List On Update", 48, 8, 121, false},
        {Filter_PasswordedCheckBox, "Passworded", 408, 8, 81, true},
        {Filter_FullServerCheckBox, "Full Server", 496, 8, 73, true},
        {Filter_EmptyServerCheckBox, "Empty Server", 576, 8, 89, true},
        {Filter_BotServerCheckBox, "Bots Enabled", 664, 8, 89, true},
        {NameNOTCheckBox, "NOT", 136, 34, 49, false},
        {Filter_ScanForFriendsCheckBox, "Friends on Server", 584, 34, 113, true},
        {Filter_FavoritServerCheckBox, "Favorite Servers", 696, 32, 97, true},
    };
    for (const BoxPlace& b : boxes) {
        place(b.box, FilterPanel, TAlign::None, b.left, b.top, b.width, 17);
        b.box.setCaption(b.caption);
        b.box.setAllowGrayed(b.threeState);
        b.box.setState(b.threeState ? TCheckBoxState::Grayed : TCheckBoxState::Unchecked);
    }
    struct ButtonPlace {
        TButton& button;
        const char* caption;
        int left;
    };
    for (const ButtonPlace& b :
         {ButtonPlace{FilterNowButton, "Filter Now", 168}, ButtonPlace{NoFilterButton, "No Filter", 248},
          ButtonPlace{ResetFiltersButton, "Reset Filters", 328}}) {
        place(b.button, FilterPanel, TAlign::None, b.left, 8, 75, 17);
        b.button.setCaption(b.caption);
    }
    place(Filter_NameLabel, FilterPanel, TAlign::None, 8, 19, 28, 13);
    Filter_NameLabel.setCaption("Name");
    place(Filter_NameEdit, FilterPanel, TAlign::None, 8, 32, 121, 21);

    struct ComboPlace {
        TComboBox& combo;
        std::vector<std::string> items;
        int left, width;
    };
    const ComboPlace combos[] = {
        {Filter_PingComboBox, {"Ping", "<50", "<100", "<200", "<300", "<500"}, 208, 49},
        {Filter_RulesModeComboBox, {"Any Rules", "Campaign", "Objective", "StopWatch"}, 264, 97},
        {Filter_BaseModeComboBox, {"Any Modes", "baseETQW-1"}, 368, 97},
        {Filter_VersionComboBox, {"Any Version", "ETQW 1.0", "ETQW 1.1", "ETQW 1.2", "ETQW 1.4"}, 472, 97},
    };
    for (const ComboPlace& c : combos) {
        place(c.combo, FilterPanel, TAlign::None, c.left, 32, c.width, 21);
        c.combo.setStyle(TComboBoxStyle::DropDownList);
        c.combo.setItems(c.items);
        c.combo.setItemIndex(0);
    }
    Filter_RulesModeComboBox.setDropDownCount(10);
}

void TcMainForm::createMenus() {
    for (TMenuItem* item : {&Connect1, &Disconnect1, &Settings1, &About1, &LaunchETQW1, &ModCorvane1})
        MainMenu1.add(item);
    Connect1.setEnabled(false);
    Disconnect1.setEnabled(false);
    Disconnect1.setVisible(false);

    ServerListPopupMenu.add(&JoinServer1);
    ServerListPopupMenu.addSeparator();
    ServerListPopupMenu.add(&AddToFavorites1);
    ServerListPopupMenu.add(&AutoJoinonOpening1);
    ServerListPopupMenu.addSeparator();
    ServerListPopupMenu.add(&CancelMenu1);

    PlayerListPopupMenu.add(&AddtoFriendsList1);
    PlayerListPopupMenu.addSeparator();
    PlayerListPopupMenu.add(&CancelMenu2);

    FavoritesPopupMenu.add(&FindServer1);
    FavoritesPopupMenu.addSeparator();
    FavoritesPopupMenu.add(&RemoveServer1);
    FavoritesPopupMenu.addSeparator();
    FavoritesPopupMenu.add(&CancelMenu3);

    FriendsPopupMenu.add(&FindFriend1);
    FindFriend1.setEnabled(false);
    FriendsPopupMenu.addSeparator();
    FriendsPopupMenu.add(&RemoveFriend1);
    FriendsPopupMenu.addSeparator();
    FriendsPopupMenu.add(&CancelMenu4);
}

void TcMainForm::createTimersAndSockets() {
    struct TimerStart {
        TTimer& timer;
        const char* name;
        std::uint32_t interval;
    };
    for (const TimerStart& t : {TimerStart{RequestServerListTimer, "RequestServerListTimer", 300000},
                                TimerStart{RefreshServerListTimer, "RefreshServerListTimer", 30000},
                                TimerStart{QueryServerTimer, "QueryServerTimer", 5},
                                TimerStart{MonitorServerTimer, "MonitorServerTimer", 5000},
                                TimerStart{PingServerTimer, "PingServerTimer", 300000}}) {
        t.timer.setName(t.name);
        t.timer.setInterval(t.interval);
        t.timer.setEnabled(false);
    }
    UDPSocket.setProto("udp");
    UDPSocket.setLocalAddr("0.0.0.0");
    UDPSocket.setLocalPort("0");
    UDPSocket.setLineMode(false);
}

void TcMainForm::wireEvents() {
    Splitter1.OnCanResize = [this](TComponent* s, int& size, bool& accept) {
        Splitter1CanResize(s, size, accept);
    };
    ChatChannelTabControl.OnChange = [this](TComponent* s) { ChatChannelTabControlChange(s); };
    About1.OnClick = [this](TComponent* s) { About1Click(s); };
    Settings1.OnClick = [this](TComponent* s) { Settings1Click(s); };
    ModCorvane1.OnClick = [this](TComponent* s) { ModCorvane1Click(s); };
    CancelMenu1.OnClick = [this](TComponent* s) { CancelMenu1Click(s); };
    CancelMenu2.OnClick = [this](TComponent* s) { CancelMenu1Click(s); };

    for (TListView* view : {&ServerListView, &Filtered_ServerListView}) {
        view->OnClick = [this](TComponent* s) { ServerListViewClick(s); };
        view->OnColumnClick = [this](TComponent* s, int column) { ServerListViewColumnClick(s, column); };
        view->OnCompare = [this](TComponent* s, TListItem* a, TListItem* b, int data, int& compare) {
            ServerListViewCompare(s, a, b, data, compare);
        };
        view->OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
            ServerListViewMouseDown(s, b, sh, x, y);
        };
    }
    cvarListView.OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
        cvarListViewMouseDown(s, b, sh, x, y);
    };
    PlayerListView.OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
        PlayerListViewMouseDown(s, b, sh, x, y);
    };
    FavoritesListBox.OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
        FavoritesListBoxMouseDown(s, b, sh, x, y);
    };
    NickListBox.OnMouseDown = [this](TComponent* s, TMouseButton b, TShiftState sh, int x, int y) {
        NickListBoxMouseDown(s, b, sh, x, y);
    };
    AddToFavorites1.OnClick = [this](TComponent* s) { AddToFavorites1Click(s); };
    AddtoFriendsList1.OnClick = [this](TComponent* s) { AddtoFriendsList1Click(s); };
    FindServer1.OnClick = [this](TComponent* s) { FindServer1Click(s); };
    RemoveServer1.OnClick = [this](TComponent* s) { RemoveServer1Click(s); };
    RemoveFriend1.OnClick = [this](TComponent* s) { RemoveFriend1Click(s); };
    JoinServer1.OnClick = [this](TComponent* s) { JoinServer1Click(s); };
    AutoJoinonOpening1.OnClick = [this](TComponent* s) { AutoJoinonOpening1Click(s); };
    LaunchETQW1.OnClick = [this](TComponent* s) { LaunchETQW1Click(s); };
    Connect1.OnClick = [this](TComponent* s) { ConnectButtonClick(s); };
    Disconnect1.OnClick = [this](TComponent* s) { DisconnectButtonClick(s); };
    SendChatMsgButton.OnClick = [this](TComponent* s) { SendChatMsgButtonClick(s); };
    SendEditMemo.OnDragOver = [this](TComponent* s, TComponent* source, int x, int y, TDragState state,
                                     bool& accept) { SendEditMemoDragOver(s, source, x, y, state, accept); };
    SendEditMemo.OnDragDrop = [this](TComponent* s, TComponent* source, int x, int y) {
        SendEditMemoDragDrop(s, source, x, y);
    };

    ToggleUpdateButton.OnClick = [this](TComponent* s) { ToggleUpdateButtonClick(s); };
    ToggleRefreshButton.OnClick = [this](TComponent* s) { ToggleRefreshButtonClick(s); };
    ManualRefreshButton.OnClick = [this](TComponent* s) { ManualRefreshButtonClick(s); };
    ManualUpdateButton.OnClick = [this](TComponent* s) { ManualUpdateButtonClick(s); };
    ToggleFiltersButton.OnClick = [this](TComponent* s) { ToggleFiltersButtonClick(s); };
    FilterNowButton.OnClick = [this](TComponent* s) { FilterNowButtonClick(s); };
    NoFilterButton.OnClick = [this](TComponent* s) { NoFilterButtonClick(s); };
    ResetFiltersButton.OnClick = [this](TComponent* s) { ResetFiltersButtonClick(s); };
    CancelServerMonitoringButton.OnClick = [this](TComponent* s) { CancelServerMonitoringButtonClick(s); };

    RequestServerListTimer.OnTimer = [this] { RequestServerListTimerTimer(); };
    RefreshServerListTimer.OnTimer = [this] { RefreshServerListTimerTimer(); };
    QueryServerTimer.OnTimer = [this] { QueryServerTimerTimer(); };
    MonitorServerTimer.OnTimer = [this] { MonitorServerTimerTimer(); };
    PingServerTimer.OnTimer = [this] { PingServerTimerTimer(); };
    UDPSocket.OnDataAvailable = [this](TWSocket& s, std::uint16_t error) {
        UDPSocketDataAvailable(s, error);
    };
}
