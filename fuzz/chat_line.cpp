// A line from the chat server as the chat socket handles it (line ends blanked, trimmed, deciphered
// under the session key, its command word looked up), and the line cipher in both directions.
// The input is split into key and line as support/keyedinput.h says.
#include <algorithm>
#include <cstdint>
#include <string>

#include "chat/chatline.h"
#include "chat/commands.h"
#include "cipher/base64.h"
#include "cipher/blowfish.h"
#include "support/fuzzcheck.h"
#include "support/keyedinput.h"

namespace {

bool isBase64Text(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/' || c == '=';
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyedInput in;
    if (!splitKeyedInput(data, size, in)) return 0;
    const std::int32_t keyLen = in.keyLen;
    const CipherKeyArray& key = in.key;
    const std::string& received = in.text;
    const std::string& derived = in.derived;

    // The receive path.
    std::string line = received;
    std::replace_if(
        line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    line = TrimText(line);
    const std::string plain = DecryptChatLine(line, keyLen, key);
    FUZZ_CHECK(plain.empty() || plain[0] == '/');
    FUZZ_CHECK(plain.size() <= line.size());
    if (!plain.empty()) {
        const std::string word = GetCommandWord(plain);
        FUZZ_CHECK(word.size() < plain.size());
        TCommandClass::FindCommand(word);
    }

    // The send path: what is enciphered comes back, when it is a command.
    const std::string sent = EncryptChatLine(received, keyLen, key);
    if (derived.empty()) {
        FUZZ_CHECK(sent.empty());
    } else {
        FUZZ_CHECK(sent.size() >= 1 && sent[0] == '#' && isBase64Text(sent.substr(1)));
        const std::string back = DecryptChatLine(sent, keyLen, key);
        FUZZ_CHECK(back == (!received.empty() && received[0] == '/' ? received : std::string()));
    }

    // Counter mode, whose IV the key bytes give, deciphers what it enciphers.
    std::uint64_t iv = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(in.keyBytes, 8); ++i) iv = iv << 8 | key[i];
    std::string text = received;
    cipher::EncryptStr(text, derived, iv);
    FUZZ_CHECK(received.empty() ? text.empty() : text.size() == (received.size() / 8 + 1) * 8);
    cipher::DecryptStr(text, derived, iv);
    FUZZ_CHECK(text == received);
    return 0;
}
