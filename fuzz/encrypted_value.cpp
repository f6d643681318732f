// Base64 text and encrypted values as they come from kalvoren.ini (or any text handed to them).
//
// Input: byte 0 the key length (signed), byte 1 how many key bytes follow (at most 56), the key
// bytes, then the text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "cipher/base64.h"
#include "settings/encryptedvalue.h"
#include "support/fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Base64 over the whole input, as bytes and as text.
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::string encoded = cipher::Base64Encode(all);
    FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
    FUZZ_CHECK(cipher::Base64EncodeBuf(data, static_cast<std::int32_t>(size)) == encoded);
    FUZZ_CHECK(cipher::Base64Decode(encoded) == all);

    const std::string decoded = cipher::Base64Decode(all);
    FUZZ_CHECK(size % 4 == 0 ? decoded.size() <= size / 4 * 3 : decoded.empty());
    FUZZ_CHECK(cipher::Base64DecodeBuf(all.data(), static_cast<std::int32_t>(size)) == decoded);

    if (size < 2) return 0;
    const std::int32_t keyLen = static_cast<std::int8_t>(data[0]);
    const std::size_t keyBytes = std::min<std::size_t>({data[1], size - 2, CipherKeyArray{}.size()});
    CipherKeyArray key{};
    std::copy_n(data + 2, keyBytes, key.begin());
    const std::string text(reinterpret_cast<const char*>(data + 2 + keyBytes), size - 2 - keyBytes);
    const std::string derived = DeriveCipherKey(keyLen, key);
    FUZZ_CHECK(derived.size() <= key.size() && derived.find('\0') == std::string::npos);

    // A stored value of any form reads back as some text, never longer than its base64 allows.
    const std::string value = DecryptSetting(text, keyLen, key);
    FUZZ_CHECK(value.size() <= text.size());
    if (derived.empty() || text.empty() || text[0] != '#') FUZZ_CHECK(value.empty());

    // And any value written reads back as it was.
    const std::string stored = EncryptSetting(text, keyLen, key);
    if (derived.empty()) {
        FUZZ_CHECK(stored.empty());
    } else {
        FUZZ_CHECK(stored.size() >= 1 && stored[0] == '#');
        FUZZ_CHECK(DecryptSetting(stored, keyLen, key) == text);
    }
    return 0;
}
