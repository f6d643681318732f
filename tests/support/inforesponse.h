#pragma once
// Builds the game servers' infoResponse datagram byte for byte, and the faulty datagrams the browser
// must survive.
//
// Layout: header "\xFF\xFFinfoResponse" 00, 8 echoed bytes, 4 protocol bytes, the 4-byte count,
// key 00 value 00 pairs, the empty pair 00 00, 2 bytes, player records (slot, name 00, the clan tag's
// place as one byte, clan tag 00, 3 data bytes), the end mark 0x20 and the trailer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fakes {

// The query every server answers: FF FF "getInfo" 00.
extern const std::string kGetInfo;
extern const std::string kInfoResponseHeader;
// Headers the parser must refuse: the right word in lower case, and another reply's word.
extern const std::string kLowerCaseHeader;
extern const std::string kWrongHeader;

struct PlayerRecord {
    std::uint8_t slot = 0;
    std::string name;
    // Where the game shows the tag: 0 before the name, 1 after it.
    std::uint8_t clanTagPosition = 0;
    std::string clanTag;
    // What the browser shows as the player's data, "d0-d1-d2" in decimal.
    std::array<std::uint8_t, 3> data{};
};

struct InfoResponse {
    std::string header = kInfoResponseHeader;
    std::array<std::uint8_t, 8> echo{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    std::array<std::uint8_t, 4> protocol{0x0A, 0x00, 0x01, 0x00};
    std::vector<std::pair<std::string, std::string>> cvars;
    // Between the empty pair and the first player; the parser passes over them without reading.
    std::array<std::uint8_t, 2> afterCvars{0x01, 0x02};
    std::vector<PlayerRecord> players;
    bool endMark = true;
    // Zeros: should a parser read on past the players, it finds an empty name and no whole data field.
    std::string trailer = std::string(4, '\0');
    // The count field as sent; unset, it is computed as the servers do (bytesAfterCount()).
    std::optional<std::array<std::uint8_t, 4>> countBytes;

    InfoResponse& cvar(std::string key, std::string value);
    InfoResponse& player(std::string name, std::array<std::uint8_t, 3> data, std::uint8_t slot = 0,
                         std::uint8_t clanTagPosition = 0, std::string clanTag = "");
    // Sets the count field to this value in radix 255.
    InfoResponse& setCount(std::uint64_t count);

    // The number of bytes that follow the count field: what the servers write into it.
    std::size_t bytesAfterCount() const;
    // The bytes after the count field up to and including the last player record.
    std::size_t bytesThroughLastPlayer() const;

    std::string bytes() const;

    // A plausible server: the cvars the browser reads for its columns and two players.
    static InfoResponse sample();
};

// The 4 count bytes of value in radix 255, least significant digit first; throws std::out_of_range
// when the value needs a fifth digit.
std::array<std::uint8_t, 4> radix255(std::uint64_t value);

// The first n bytes (all of them when n is larger).
std::string cutAt(const std::string& bytes, std::size_t n);

// n bytes of repeatable noise that never begin with the FF FF of a reply header.
std::string garbage(std::size_t n, std::uint32_t seed = 1);

}  // namespace fakes
