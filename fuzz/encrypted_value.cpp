// Base64 text and encrypted values as they come from kalvoren.ini (or any text handed to them).
// The input is split into key and text as support/keyedinput.h says.
#include <algorithm>
#include <cstdint>
#include <string>

#include "cipher/base64.h"
#include "settings/encryptedvalue.h"
#include "support/fuzzcheck.h"
#include "support/keyedinput.h"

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

    KeyedInput in;
    if (!splitKeyedInput(data, size, in)) return 0;
    FUZZ_CHECK(in.derived.size() <= in.key.size() && in.derived.find('\0') == std::string::npos);

    // A stored value of any form reads back as some text, never longer than its base64 allows.
    const std::string value = DecryptSetting(in.text, in.keyLen, in.key);
    FUZZ_CHECK(value.size() <= in.text.size());
    if (in.derived.empty() || in.text.empty() || in.text[0] != '#') FUZZ_CHECK(value.empty());

    // And any value written reads back as it was.
    const std::string stored = EncryptSetting(in.text, in.keyLen, in.key);
    if (in.derived.empty()) {
        FUZZ_CHECK(stored.empty());
    } else {
        FUZZ_CHECK(stored.size() >= 1 && stored[0] == '#');
        FUZZ_CHECK(DecryptSetting(stored, in.keyLen, in.key) == in.text);
    }
    return 0;
}
