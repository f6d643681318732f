// The chat's line protocol: the wire form of a line, sending one, and receiving one up to the
// command dispatch.
#include "chat/chatline.h"

#include <algorithm>

#include "browser/cmainfrm.h"
#include "chat/commands.h"
#include "platform/text.h"

namespace {

constexpr const char* CrLf = "\r\n";
constexpr int SentPanel = 2;
constexpr int ReceivedPanel = 3;
constexpr std::int32_t EveryChannel = -1;

}  // namespace

std::string EncryptChatLine(const std::string& value, std::int32_t keyLen, const CipherKeyArray& key) {
    return EncryptSetting(value, keyLen, key);
}

std::string DecryptChatLine(const std::string& text, std::int32_t keyLen, const CipherKeyArray& key) {
    std::string line = DecryptSetting(text, keyLen, key);
    // Only a command survives: anything else was sent under another key.
    if (line.empty() || line[0] != '/') return {};
    return line;
}

std::string TrimText(const std::string& text) { return plat::trim(text); }

bool IsValidNick(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return NickAlphabet.find(c) != std::string_view::npos; });
}

std::int32_t TcMainForm::SendEncryptLine(const std::string& Line) {
    if (!ChatSocket || ChatSocket->state() != TWSocket::State::Connected) return 0;
    // One call sends one line: a CR or LF inside it would end it early on the wire and start another
    // line of someone else's making (a dropped server name comes from the game server).
    const std::string plain = plat::lineBreaksToBlanks(Line);
    const std::string text = Encrypted ? EncryptChatLine(plain, EncryptionLevel, SessionKey) : plain;
    std::int32_t count = 0;
    if (!text.empty()) {
        ChatSocket->sendStr(text + CrLf);
        count = static_cast<std::int32_t>(text.size() + 2);
    }
    AddToStatusPanel(SentPanel, count);
    return count;
}

void TcMainForm::ChatSocketDataAvailable(TWSocket& Sender, std::uint16_t) {
    ReceivedChatLine = Sender.receiveLine();
    StatusBar1.setPanelText(ReceivedPanel, plat::intToStr(static_cast<long long>(Sender.readCount())));
    ReceivedChatLine = TrimText(plat::lineBreaksToBlanks(ReceivedChatLine));
    // A deciphered line keeps every byte, CR and LF too (a Key command's bytes are the key); the log
    // makes them blanks where it writes them.
    if (Encrypted) ReceivedChatLine = DecryptChatLine(ReceivedChatLine, EncryptionLevel, SessionKey);
    if (!ExecuteServerCommand(CommandObject, ReceivedChatLine) &&
        Sender.state() == TWSocket::State::Connected)
        AddToIrcLogFormatted(EveryChannel,
                             "** ERROR: Couldn't obey requested cmd from server: " + ReceivedChatLine);
}
