// The master-list client: one HTTP request per master list over a line-mode TCP connection, the
// answer read line by line until the service closes the connection, and the counting of missed lists.
#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"
#include "platform/text.h"
#include "query/servermanager.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr int LingerSeconds = 60;
// A request that finds the last connection still open comes back this soon, after the close.
constexpr std::uint32_t RetryAfterCloseMs = 5;
constexpr std::int32_t MaxMissedLists = 2;

constexpr int ReceivedPanel = 3;
constexpr int BrowserPanel = 4;

constexpr std::int32_t SystemChannel = 0;
constexpr std::int32_t EveryChannel = -1;

std::string masterRequest(const std::string& host) {
    // The host alone, never the port: the service expects it so.
    return std::string("GET /ipgetter/ HTTP/1.1") + CrLf + "User-Agent: Veskarn Public Beta 1" + CrLf +
           "Host: " + host + CrLf + "Connection: Keep-Alive" + CrLf + CrLf;
}

std::string className(const std::exception& e) {
    if (const auto* known = dynamic_cast<const Exception*>(&e)) return known->className();
    return "Exception";
}

}  // namespace

void TcMainForm::RequestServerList() {
    MasterBodyStarted = false;
    MasterAwaitChunkSize = true;
    MasterChunkSizeLine.clear();
    MasterAnswer.reset();
    UnresolvedServers.clear();

    RefreshServerListTimer.setEnabled(false);
    QueryServerTimer.setEnabled(false);

    if (MasterSocket) {
        // Still open from the last request: close it once this event is over; its closed handler
        // re-arms the request timer, which meanwhile comes back in a few ms.
        MasterSocket->closeDelayed();
        RequestServerListTimer.setInterval(RetryAfterCloseMs);
        RefreshServerListTimer.setEnabled(true);
        return;
    }

    // Not handled here: a failure ends the request before any connection object exists.
    LocalAddress = plat::localHostAddress();

    MasterSocket = std::make_unique<TWSocket>();
    TWSocket& socket = *MasterSocket;
    socket.setProto("tcp");
    socket.setAddr(MasterServerAddress);
    socket.setPort(MasterServerPort);
    socket.setLineMode(true);
    socket.setLineEnd(CrLf);
    socket.setLingerOnOff(true);
    socket.setLingerTimeout(LingerSeconds);
    socket.OnSessionConnected = [this](TWSocket& s, std::uint16_t e) { MasterSocketSessionConnected(s, e); };
    socket.OnSessionClosed = [this](TWSocket& s, std::uint16_t e) { MasterSocketSessionClosed(s, e); };
    socket.OnDataAvailable = [this](TWSocket& s, std::uint16_t e) { MasterSocketDataAvailable(s, e); };
    socket.OnLineDropped = [this](TWSocket& s, bool starts) { MasterSocketLineDropped(s, starts); };

    try {
        plat::resolveIPv4(MasterServerAddress);
    } catch (const std::exception& e) {
        AddToIrcLogFormatted(SystemChannel, e.what());
        TWSocket::release(std::move(MasterSocket));
        // No list this time: keep querying what is on screen.
        RefreshServerList();
        RefreshServerListTimer.setEnabled(true);
        return;
    }

    try {
        socket.connect();
    } catch (const ESocketException& e) {
        AddToIrcLogFormatted(SystemChannel, "Socket Error: " + className(e) + ": " + e.what());
        TWSocket::release(std::move(MasterSocket));
        return;
    } catch (const std::exception& e) {
        AddToIrcLogFormatted(SystemChannel, "Unabled to connect: " + className(e) + ": " + e.what());
        TWSocket::release(std::move(MasterSocket));
        return;
    }

    AddToIrcLogFormatted(SystemChannel, "Connecting to " + socket.addr() + ":" + socket.port());
    // From the first request on, a connection that stays open is cut by the timer's next tick (the
    // tick after makes the next request). Manual mode keeps the timer for the Update button.
    if (!ManualUpdate && !RequestServerListTimer.enabled()) {
        RequestServerListTimer.setInterval(static_cast<std::uint32_t>(RequestInterval));
        RequestServerListTimer.setEnabled(true);
    }
    Screen.setCursor(TCursor::HourGlass);
    ServerManager->RefreshQueue.clear();

    // From the last row to the first, so a removal leaves the rows still to visit where they are.
    for (int i = ServerListView.count() - 1; i >= 0; --i) {
        if (i >= ServerListView.count()) continue;
        auto* server = static_cast<TServerClass*>(ServerListView.item(i)->data());
        if (server == nullptr) continue;
        ++server->MissedLists;
        if (server->MissedLists > MaxMissedLists) DeleteServerFromBrowser(server);
    }
    SetVisualFeedbackInBrowser(nullptr);
    SetFilteredListViewBeforeNewInfo();
}

void TcMainForm::MasterSocketSessionConnected(TWSocket& Sender, std::uint16_t Error) {
    if (Error != 0) {
        // The socket closes itself after this and the closed handler runs.
        AddToIrcLogFormatted(SystemChannel, "Can't connect. Error #" + plat::intToStr(Error) + " (" +
                                                plat::socketErrorText(Error) + ")");
        return;
    }
    AddToIrcLogFormatted(EveryChannel, "Session connected");
    Sender.sendStr(masterRequest(MasterServerAddress));
    AddToIrcLogFormatted(EveryChannel, "Sent request");
    StatusBar1.setPanelText(BrowserPanel, "Browser: ON");
}

void TcMainForm::MasterSocketDataAvailable(TWSocket& Sender, std::uint16_t) {
    const std::string line = Sender.receiveLine();
    StatusBar1.setPanelText(ReceivedPanel, plat::intToStr(static_cast<long long>(Sender.readCount())));
    MasterLine = plat::trim(line);

    std::vector<std::string> servers;
    const auto verdict = MasterAnswer.feed(line, Sender.readCount(), servers);
    MasterBodyStarted = MasterAnswer.bodyStarted();
    MasterAwaitChunkSize = MasterAnswer.awaitingFirstBodyLine();
    if (MasterAnswer.chunked() && MasterChunkSizeLine.empty()) MasterChunkSizeLine = MasterLine;
    Sender.setLineEnd(MasterAnswer.lineEnd());
    for (const std::string& server : servers) CheckAndAddServer(server);
    if (verdict == query::MasterAnswerReader::Verdict::Stop) EndMasterAnswer(Sender);
}

void TcMainForm::MasterSocketLineDropped(TWSocket& Sender, bool Starts) {
    if (Starts) {
        AddToIrcLogFormatted(SystemChannel,
                             "Master list line longer than " +
                                 plat::intToStr(static_cast<long long>(TWSocket::MaxLineLength)) +
                                 " bytes dropped");
    }
    if (MasterAnswer.received(Sender.readCount()) == query::MasterAnswerReader::Verdict::Stop) {
        EndMasterAnswer(Sender);
    }
}

void TcMainForm::EndMasterAnswer(TWSocket& Sender) {
    // What was registered stays; the closed handler runs as for any close.
    AddToIrcLogFormatted(SystemChannel, MasterAnswer.stopReason());
    Sender.close();
}

void TcMainForm::MasterSocketSessionClosed(TWSocket& Sender, std::uint16_t Error) {
    AddToIrcLogFormatted(EveryChannel, "Session closed");
    // Destroyed only after this event has returned.
    if (MasterSocket.get() == &Sender) TWSocket::release(std::move(MasterSocket));
    RequestServerListTimer.setInterval(static_cast<std::uint32_t>(RequestInterval));
    RequestServerListTimer.setEnabled(true);
    Screen.setCursor(TCursor::Default);
    // The attempt failed (refused, reset, unreachable), not a handler's abort: while the master is
    // down, keep querying what is on screen, as when its host does not resolve.
    if (Error != 0 && Error != ECONNABORTED) {
        RefreshServerList();
        RefreshServerListTimer.setEnabled(true);
    }
}

void TcMainForm::RequestServerListTimerTimer() {
    if (BrowserHeldForGame(&RequestServerListTimer)) return;
    if (!ManualUpdate) {
        RequestServerList();
        return;
    }
    // Manual mode: the tick only ends the Update button's cool-down.
    ManualUpdateButton.setEnabled(true);
    RequestServerListTimer.setEnabled(false);
}

void TcMainForm::ManualUpdateButtonClick(TComponent*) {
    if (BrowserHeldForGame()) return;
    ManualUpdateButton.setEnabled(false);
    RequestServerListTimer.setEnabled(true);
    RequestServerList();
    SendEditMemo.setFocus();
}
