// The main window's side of the server registry: registration, the query queue and its two timers,
// removal, and starting and stopping the browser.
#include "browser/cmainfrm.h"
#include "platform/text.h"
#include "query/servermanager.h"

namespace {

constexpr std::int64_t MinQueryGapMs = 4000;
constexpr int GiveUpAfterAttempts = 5;
constexpr std::size_t MaxPortLength = 9999;
constexpr int ServerRowSubItems = 9;
constexpr int PingSubItem = 3;
constexpr int AddressSubItem = 7;

constexpr int QueuePanel = 2;
constexpr int BrowserPanel = 4;

}  // namespace

void TcMainForm::CheckAndAddServer(const std::string& Line) {
    // Nothing is trimmed or validated: a bad address shows only when its query is sent.
    const std::size_t colon = Line.find(':');
    std::string ip;
    std::string port;
    if (colon == std::string::npos) {
        port = Line.substr(Line.empty() ? 0 : 1, MaxPortLength);
    } else {
        ip = Line.substr(0, colon);
        port = Line.substr(colon + 1, MaxPortLength);
    }
    if (ServerManager->FindAndRefreshServer(ip, port)) return;

    TServerClass* server = ServerManager->add(std::move(ip), std::move(port));
    AddServerToRefreshList(server);

    TListItem* row = ServerListView.add();
    row->setData(server);
    for (int i = 0; i < ServerRowSubItems; ++i) row->addSubItem("");
    row->setSubItem(PingSubItem, "9999");
    row->setSubItem(AddressSubItem, server->address());

    UpdateServerListCaption();
}

void TcMainForm::AddServerToRefreshList(TServerClass* Server) {
    ServerManager->RefreshQueue.push_back(Server);
    if (!QueryServerTimer.enabled()) QueryServerTimer.setEnabled(true);
    if (RefreshServerListTimer.enabled()) RefreshServerListTimer.setEnabled(false);
}

void TcMainForm::RequestPlayerListClick(TServerClass* Server) {
    // A queue entry may name a server removed since it was queued.
    if (!ServerManager->contains(Server)) return;
    const std::int64_t now = EventLoop::current().now();
    if (now < Server->LastQueryTime + MinQueryGapMs) return;  // dropped, not counted

    ++Server->UnansweredQueries;
    if (Server->UnansweredQueries < GiveUpAfterAttempts) {
        SetVisualFeedbackInBrowser(Server);
        Server->LastQueryTime = now;
        RequestPlayerList(Server->IP, Server->Port);
    } else {
        DeleteServerFromBrowser(Server);
    }
}

void TcMainForm::DeleteServerFromBrowser(TServerClass* Server) {
    if (Server == SelectedServer) {
        PlayerListView.clear();
        cvarListView.clear();
        SelectedServer = nullptr;
    }
    std::unique_ptr<TServerClass> owned = ServerManager->take(Server);
    DeleteServerItemIfInFilteredList(Server);
    DeleteServerItemIfInServerListView(Server);
    if (Server == MonitoredServer) CancelServerMonitoringButtonClick(this);
    ServerManager->retire(std::move(owned));
}

void TcMainForm::RefreshServerList() {
    RefreshServerListTimer.setEnabled(false);
    UnresolvedServers.clear();  // a new cycle reports each unresolvable address once again
    SetFilteredListViewBeforeNewInfo();
    ServerManager->AddListViewToRefreshList(FilterActive ? Filtered_ServerListView : ServerListView);
    QueryServerTimer.setEnabled(true);
}

void TcMainForm::QueryServerTimerTimer() {
    StatusBar1.setPanelText(QueuePanel,
                            plat::intToStr(static_cast<long long>(ServerManager->RefreshQueue.size())));
    TServerClass* next = ServerManager->GetNextServerToRefresh();
    if (next == nullptr) {
        QueryServerTimer.setEnabled(false);
        RefreshServerListTimer.setEnabled(true);
        return;
    }
    RequestPlayerListClick(next);
}

void TcMainForm::RefreshServerListTimerTimer() {
    if (BrowserHeldForGame(&RefreshServerListTimer)) return;
    if (!ManualRefresh) {
        RefreshServerList();
        return;
    }
    // Manual mode: the tick only ends the Refresh button's cool-down.
    ManualRefreshButton.setEnabled(true);
    RefreshServerListTimer.setEnabled(false);
}

void TcMainForm::RunUDP(bool Active) {
    if (Active) {
        // Every query names its own destination; the remote set here is never used.
        UDPSocket.setProto("udp");
        UDPSocket.setAddr("127.0.0.1");
        UDPSocket.setPort("0");
        UDPSocket.setLocalAddr("0.0.0.0");
        UDPSocket.setLocalPort("0");
        UDPSocket.connect();
        RequestServerList();
        return;
    }
    // The master connection's closed handler runs inside close() and may re-arm the request timer,
    // so the timers are stopped after it.
    if (MasterSocket) MasterSocket->close();
    RequestServerListTimer.setEnabled(false);
    RefreshServerListTimer.setEnabled(false);
    QueryServerTimer.setEnabled(false);
    ServerManager->RefreshQueue.clear();
    UDPSocket.close();
    StatusBar1.setPanelText(BrowserPanel, "Browser: OFF");
}
