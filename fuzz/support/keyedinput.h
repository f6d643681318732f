#pragma once
// The input of the cipher targets: byte 0 the key length (signed), byte 1 how many key bytes follow
// (at most 56), the key bytes, then the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "settings/encryptedvalue.h"

struct KeyedInput {
    std::int32_t keyLen = 0;
    CipherKeyArray key{};
    std::size_t keyBytes = 0;
    std::string derived;  // the key the cipher gets
    std::string text;
};

// False for an input too short to hold the two leading bytes.
inline bool splitKeyedInput(const std::uint8_t* data, std::size_t size, KeyedInput& in) {
    if (size < 2) return false;
    in.keyLen = static_cast<std::int8_t>(data[0]);
    in.keyBytes = std::min<std::size_t>({data[1], size - 2, in.key.size()});
    std::copy_n(data + 2, in.keyBytes, in.key.begin());
    in.derived = DeriveCipherKey(in.keyLen, in.key);
    in.text.assign(reinterpret_cast<const char*>(data + 2 + in.keyBytes), size - 2 - in.keyBytes);
    return true;
}
