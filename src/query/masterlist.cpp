// The master-list client: one HTTP request per master list over a line-mode TCP connection, the
// answer read line by line until the service closes the connection, and the counting of missed lists.
#include <exception>
#include <string>
#include <string_view>

#include "browser/cmainfrm.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"
#include "platform/text.h"
#include "query/servermanager.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr const char* Lf = "\n";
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

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A chunk-size line: hexadecimal digits, then nothing or ";" and chunk extensions.
bool isChunkSizeLine(std::string_view line) {
    std::size_t digits = 0;
    while (digits < line.size() && isHexDigit(line[digits])) ++digits;
    return digits > 0 && (digits == line.size() || line[digits] == ';');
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
    MasterLine = Sender.receiveLine();
    StatusBar1.setPanelText(ReceivedPanel, plat::intToStr(static_cast<long long>(Sender.readCount())));
    MasterLine = plat::trim(MasterLine);

    if (MasterAwaitChunkSize) {
        if (MasterBodyStarted && !MasterLine.empty() && MasterChunkSizeLine.empty()) {
            MasterAwaitChunkSize = false;
            if (isChunkSizeLine(MasterLine)) {
                MasterChunkSizeLine = MasterLine;
                return;
            }
            // Not chunked: this line is already the first server line.
        } else if (MasterLine.empty() && MasterChunkSizeLine.empty()) {
            MasterBodyStarted = true;
            // Body lines end at LF. Switching here rather than after the chunk size also cuts the
            // first line of a plain body at its LF; a chunk-size line's CR goes with the trim.
            Sender.setLineEnd(Lf);
        }
    }

    if (MasterLine == "0") {
        Sender.setLineEnd(CrLf);
        return;
    }
    // A line without a colon names no server: the size line of a later chunk, a plain body's text.
    if (MasterBodyStarted && MasterLine.find(':') != std::string::npos) CheckAndAddServer(MasterLine);
}

void TcMainForm::MasterSocketSessionClosed(TWSocket& Sender, std::uint16_t) {
    AddToIrcLogFormatted(EveryChannel, "Session closed");
    // Destroyed only after this event has returned.
    if (MasterSocket.get() == &Sender) TWSocket::release(std::move(MasterSocket));
    RequestServerListTimer.setInterval(static_cast<std::uint32_t>(RequestInterval));
    RequestServerListTimer.setEnabled(true);
    Screen.setCursor(TCursor::Default);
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
