#pragma once
// The parse state of one received datagram and the readers of the infoResponse fields. Each reader
// reads at the position, moves it on and lowers the running count by the bytes it consumed. No
// reader looks at a byte beyond the received length.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

class PacketReader {
public:
    PacketReader(const unsigned char* bytes, int length)
        : m_bytes(bytes), m_length(length < 0 ? 0 : length) {}

    std::int64_t position() const { return m_position; }
    std::int64_t length() const { return m_length; }
    bool atEnd() const { return m_position >= m_length; }
    // Passes over n bytes without reading them; the count is left alone.
    void skip(std::int64_t n) { m_position += n; }

    // The running count: signed 64-bit, so no datagram can make it overflow.
    std::int64_t count = 0;

    // The bytes up to the next 00 (or up to the end of the data when none comes), without the 00.
    // Consumes the text's length + 1 even when the data ended first; at or past the end: empty, 1.
    std::string readString() { return std::string(readStringView()); }
    // The same, as a view of the received bytes.
    std::string_view readStringView() {
        if (atEnd()) {
            consume(1);
            return {};
        }
        const unsigned char* start = m_bytes + m_position;
        const auto rest = static_cast<std::size_t>(m_length - m_position);
        // Most fields are short: their first 16 bytes are searched here, eight at a time.
        std::size_t n = 0;
        for (; n < 16 && n + 8 <= rest; n += 8) {
            std::uint64_t w;
            std::memcpy(&w, start + n, 8);
            const std::uint64_t zeros = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
            if (zeros != 0) {
                n += static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
                consume(static_cast<std::int64_t>(n) + 1);
                return {reinterpret_cast<const char*>(start), n};
            }
        }
        n += lengthOfLongString(start + n, rest - n);
        consume(static_cast<std::int64_t>(n) + 1);
        return {reinterpret_cast<const char*>(start), n};
    }
    // d0 + d1*255 + d2*255^2 + d3*255^3; nullopt when the 4 bytes are not all there (nothing consumed).
    std::optional<std::int64_t> readLong();
    // "b0-b1-b2" in decimal; nullopt when the 3 bytes are not all there (nothing consumed).
    std::optional<std::string> readThreeBytes();
    // The byte's value in decimal; nullopt at or past the end (nothing consumed).
    std::optional<std::string> readByte();
    // The same, as the byte itself.
    std::optional<unsigned char> readByteValue() {
        if (!has(1)) return std::nullopt;
        const unsigned char b = m_bytes[m_position];
        consume(1);
        return b;
    }

private:
    void consume(std::int64_t n) {
        m_position += n;
        count -= n;
    }
    static std::size_t lengthOfLongString(const unsigned char* start, std::size_t rest);
    bool has(std::int64_t n) const { return m_position >= 0 && m_position + n <= m_length; }

    const unsigned char* m_bytes;
    std::int64_t m_length;
    std::int64_t m_position = 0;
};
