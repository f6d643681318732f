// The chat session: connect and disconnect, the chat socket's events and the keep-alive.
#include <exception>

#include "browser/cmainfrm.h"
#include "chat/chatline.h"
#include "platform/exceptions.h"
#include "platform/resolver.h"
#include "platform/text.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr std::int32_t SystemChannel = 0;
constexpr std::int32_t EveryChannel = -1;

std::string className(const std::exception& e) {
    if (const auto* known = dynamic_cast<const Exception*>(&e)) return known->className();
    return "Exception";
}

}  // namespace

void TcMainForm::ConnectButtonClick(TComponent*) {
    if (ChatSocket) return;
    if (Nick.empty() || ChatServerAddress.empty()) Settings1Click(nullptr);
    if (Nick.empty() || ChatServerAddress.empty()) return;

    Connect1.setEnabled(false);
    RemoveAllChannels();

    ChatSocket = std::make_unique<TWSocket>();
    TWSocket& socket = *ChatSocket;
    socket.setProto("tcp");
    socket.setPort(ChatServerPort);
    socket.setAddr(ChatServerAddress);
    socket.setLineMode(true);
    socket.setLineEnd(CrLf);
    socket.OnSessionConnected = [this](TWSocket& s, std::uint16_t e) { ChatSocketSessionConnected(s, e); };
    socket.OnSessionClosed = [this](TWSocket& s, std::uint16_t e) { ChatSocketSessionClosed(s, e); };
    socket.OnDataAvailable = [this](TWSocket& s, std::uint16_t e) { ChatSocketDataAvailable(s, e); };
    socket.OnLineDropped = [this](TWSocket&, bool starts) {
        if (starts)
            AddToIrcLogFormatted(SystemChannel,
                                 "Chat line longer than " +
                                     plat::intToStr(static_cast<long long>(TWSocket::MaxLineLength)) +
                                     " bytes dropped");
    };
    // An error that ends a handler aborts the socket (the closed event follows); the status log says why.
    socket.OnBgException = [this](TWSocket&, const std::exception& e) {
        AddToIrcLogFormatted(SystemChannel, "Socket Error: " + className(e) + ": " + e.what());
    };

    try {
        plat::resolveIPv4(ChatServerAddress);
        LocalAddress = plat::localHostAddress();
    } catch (...) {
        // The error is still the caller's to show; but a look-up that failed once must not leave the
        // chat without a way to connect for the rest of the run.
        TWSocket::release(std::move(ChatSocket));
        Connect1.setEnabled(true);
        throw;
    }

    SecurityID = 0;
    SetPortNumber = 0;
    SetPortCode = 0;
    Encrypted = false;
    std::string keyProblem;
    if (!LoadInitialSessionKey(SessionKey, &keyProblem))
        AddToIrcLogFormatted(SystemChannel, "No chat key: " + keyProblem +
                                                ". Encrypted chat lines are neither sent nor read.");
    EncryptionLevel = 0;

    try {
        socket.connect();
    } catch (const std::exception& e) {
        const bool socketError = dynamic_cast<const ESocketException*>(&e) != nullptr;
        AddToIrcLogFormatted(SystemChannel,
                             std::string(socketError ? "Socket Error: " : "Unabled to connect: ") +
                                 className(e) + ": " + e.what());
        Connect1.setEnabled(true);
        TWSocket::release(std::move(ChatSocket));
        return;
    }
    AddToIrcLogFormatted(SystemChannel, "Connecting to " + socket.addr() + ":" + socket.port());
    SendEditMemo.setFocus();
}

void TcMainForm::ChatSocketSessionConnected(TWSocket&, std::uint16_t Error) {
    if (Error != 0) {
        // The socket closes the failed attempt itself; the closed event lets go of it.
        AddToIrcLogFormatted(SystemChannel, "Can't connect. Error #" + plat::intToStr(Error) + " (" +
                                                plat::socketErrorText(Error) + ")");
        Connect1.setEnabled(true);
        return;
    }
    AddToIrcLogFormatted(EveryChannel, "Session connected");
    Connect1.setVisible(false);
    Disconnect1.setVisible(true);
    Disconnect1.setEnabled(true);
    PingServerTimer.setEnabled(true);
    // The user list has something to show only while a session lasts.
    ChannelNickListBox.setVisible(true);
}

void TcMainForm::ChatSocketSessionClosed(TWSocket& Sender, std::uint16_t) {
    AddToIrcLogFormatted(EveryChannel, "Session closed");
    // Destroyed only after this event has returned.
    if (ChatSocket.get() == &Sender) TWSocket::release(std::move(ChatSocket));
    PingServerTimer.setEnabled(false);
    Connect1.setEnabled(true);
    Connect1.setVisible(true);
    Disconnect1.setVisible(false);
    ChannelNickListBox.clear();
    ChannelNickListBox.setVisible(false);
}

void TcMainForm::DisconnectButtonClick(TComponent*) {
    if (!ChatSocket) return;
    AddToIrcLogFormatted(EveryChannel, "Shutting down");
    ChatSocket->closeDelayed();
}

void TcMainForm::PingServerTimerTimer() { SendEncryptLine("/ping"); }
