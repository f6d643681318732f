/*
 * The fixed-size readers check that their bytes are there, decode them at the position and only
 * then consume them, so a failed read changes neither position nor count.
 */
#include "query/packetreader.h"

#include <cstring>

namespace {

// The byte's value in decimal, without leading zeros; returns the end of the digits.
char* putDecimal(char* out, unsigned char b) {
    if (b >= 100) *out++ = static_cast<char>('0' + b / 100);
    // Tests b rather than the tens digit, so an inner zero is kept: 205 gives 2, 0, 5.
    if (b >= 10) *out++ = static_cast<char>('0' + b / 10 % 10);
    *out++ = static_cast<char>('0' + b % 10);
    return out;
}

}  // namespace

// Finishes the search readStringView began; rest excludes the bytes it already tested.
std::size_t PacketReader::lengthOfLongString(const unsigned char* start, std::size_t rest) {
    const auto* zero = static_cast<const unsigned char*>(std::memchr(start, 0, rest));
    return zero ? static_cast<std::size_t>(zero - start) : rest;
}

std::optional<std::int64_t> PacketReader::readLong() {
    if (!has(4)) return std::nullopt;
    const unsigned char* d = m_bytes + m_position;
    // The 64-bit factors keep the sum from overflowing int: four bytes of 255 give 4244897280.
    const std::int64_t value = d[0] + d[1] * std::int64_t{255} + d[2] * std::int64_t{255 * 255} +
                               d[3] * std::int64_t{255 * 255 * 255};
    consume(4);
    return value;
}

std::optional<std::string> PacketReader::readThreeBytes() {
    if (!has(3)) return std::nullopt;
    const unsigned char* d = m_bytes + m_position;
    char text[12];
    char* end = putDecimal(text, d[0]);
    *end++ = '-';
    end = putDecimal(end, d[1]);
    *end++ = '-';
    end = putDecimal(end, d[2]);
    consume(3);
    return std::string(text, end);
}

std::optional<std::string> PacketReader::readByte() {
    const std::optional<unsigned char> b = readByteValue();
    if (!b) return std::nullopt;
    // Room for three digits without a terminator, as the string is built from a pointer range.
    char text[3];
    return std::string(text, putDecimal(text, *b));
}
