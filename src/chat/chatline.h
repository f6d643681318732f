#pragma once
// The chat's line cipher, its nick rules and the initial chat key.
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/encryptedvalue.h"

// The 64 characters a nick may hold.
inline constexpr std::string_view NickAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_^";

// The initial chat key lives in this file beside the executable: 56 non-zero bytes, the same as the
// chat server's, readable by the owner alone.
inline constexpr const char* ChatKeyFileName = "kelvor.key";

// "#" and the base64 of the padded, enciphered line under the chat key (the array up to its first
// zero byte, cut to keyLen bytes); the empty text when that key is empty.
std::string EncryptChatLine(const std::string& value, std::int32_t keyLen, const CipherKeyArray& key);

// The plain line back; the empty text unless it deciphers to a line that begins with "/".
std::string DecryptChatLine(const std::string& text, std::int32_t keyLen, const CipherKeyArray& key);

// Without the bytes <= 32 at either end.
std::string TrimText(const std::string& text);

// True when every character is one of NickAlphabet (letter case counts); the empty text is valid.
bool IsValidNick(const std::string& text);

// Fills key with the initial chat key from the key file in the executable's folder. A file that is
// missing, refused by readKeyFile or not 56 non-zero bytes leaves key all zeros and returns false with the
// reason in *problem: an all-zero key derives no cipher key, so nothing is then enciphered or deciphered
// under a made-up key. The key itself never appears in the reason.
bool LoadInitialSessionKey(CipherKeyArray& key, std::string* problem = nullptr);
