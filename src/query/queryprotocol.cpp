// The main window's side of the datagram exchange with the game servers.
#include <array>
#include <cstdint>
#include <string_view>

#include "browser/cmainfrm.h"
#include "platform/eventloop.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"
#include "platform/text.h"
#include "query/infoparser.h"
#include "query/servermanager.h"

namespace {

constexpr int ReceiveBufferSize = 10241;
constexpr int DefaultGamePort = 27733;
constexpr std::uint32_t Loopback = 0x7F000001;  // 127.0.0.1

constexpr int SentPanel = 0;
constexpr int ReceivedPanel = 1;

// The port text as a decimal integer: leading blanks and a sign, then digits only. No hexadecimal
// form here, unlike the general conversion: "0xaf4f" or "$10" is no port number.
int decimalPortOr(std::string_view text, int fallback) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return fallback;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i == text.size()) return fallback;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return fallback;
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT32_MAX} + (negative ? 1 : 0)) return fallback;
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

void TcMainForm::RequestPlayerList(const std::string& IP, const std::string& Port) {
    bool sent = false;
    try {
        sent = SendUDPPacketTo(IP, Port, GetInfoDatagram.data(), static_cast<int>(GetInfoDatagram.size()));
    } catch (const ESocketException& e) {
        // An address that does not resolve: one line per server and cycle, and on to the next server.
        if (UnresolvedServers.insert(IP + ":" + Port).second) AddToIrcLogFormatted(0, e.what());
        return;
    }
    if (!sent) AddToIrcLogFormatted(-1, "Warning: Failed to send, UDP most likely inactivated!");
}

bool TcMainForm::SendUDPPacketTo(const std::string& IP, const std::string& Port, const void* Bytes,
                                 int Length) {
    // A text that does not resolve throws from here; RequestPlayerList reports it and goes on.
    std::uint32_t address = plat::resolveIPv4(IP);
    if (address == Loopback) address = LocalAddress;
    const auto port = static_cast<std::uint16_t>(decimalPortOr(Port, DefaultGamePort));
    if (UDPSocket.sendTo(address, port, Bytes, Length) <= 0) return false;
    AddToStatusPanel(SentPanel, Length);
    return true;
}

void TcMainForm::UDPSocketDataAvailable(TWSocket& Sender, std::uint16_t /*Error*/) {
    // On the stack: the automatic join may run this handler again before it returns.
    std::array<unsigned char, ReceiveBufferSize> buffer;
    std::uint32_t senderAddress = 0;
    std::uint16_t senderPort = 0;
    const int n = Sender.receiveFrom(buffer.data(), ReceiveBufferSize, senderAddress, senderPort);
    if (n > 0) AddToStatusPanel(ReceivedPanel, n);
    if (n < 0) return;

    const std::string ip = plat::ipToText(senderAddress);
    const std::string port = plat::intToStr(senderPort);
    // Any datagram from a registered address and port counts as an answer, whatever it holds.
    TServerClass* server = ServerManager->GetRepliedServer(ip, port);
    if (server == nullptr) {
        StrangerNotices.reply(senderAddress, senderPort, ip, port);
        return;
    }
    SpliceUDPPacketIntoServerData(buffer.data(), n, server);
}

void TcMainForm::SpliceUDPPacketIntoServerData(const unsigned char* Bytes, int Length, TServerClass* Server) {
    Server->LastReplyTime = EventLoop::current().now();
    if (!parseInfoResponse(Bytes, Length, *Server)) return;  // wrong header: lists emptied, no more

    if (Server == SelectedServer) {
        DumpcvarListTocvarListView(Server);
        DumpPlayerAndScoreListToPlayerListView(Server);
    }
    ExtractServerInfo(Server);
    PushServerInfoIntoListView(Server);
    if (Server == MonitoredServer && !IsServerFull(Server)) {
        CancelServerMonitoringButtonClick(this);
        launchETQW(Server);
    }
}

void TcMainForm::ExtractServerInfo(TServerClass* Server) { extractServerSummary(*Server); }

void TcMainForm::AddorUpdateServercvar(TServerClass* Server, const std::string& Name,
                                       const std::string& Value) {
    addOrUpdateEntry(Server->Cvars, Name, Value);
}

void TcMainForm::AddorUpdateServerPlayers(TServerClass* Server, const std::string& Name,
                                          const std::string& Data) {
    addOrUpdateEntry(Server->Players, Name, Data);
}
