#include "inforesponse.h"

#include <stdexcept>

namespace fakes {

using namespace std::string_literals;

const std::string kGetInfo = "\xFF\xFFgetInfo\0"s;
const std::string kInfoResponseHeader = "\xFF\xFFinfoResponse"s;
const std::string kLowerCaseHeader = "\xFF\xFFinforesponse"s;
const std::string kWrongHeader = "\xFF\xFFstatusResponse"s;

namespace {

void appendString(std::string& out, const std::string& text) {
    out += text;
    out += '\0';
}

template <std::size_t N>
void appendBytes(std::string& out, const std::array<std::uint8_t, N>& bytes) {
    for (std::uint8_t b : bytes) out += static_cast<char>(b);
}

std::string playerBytes(const std::vector<PlayerRecord>& players) {
    std::string out;
    for (const PlayerRecord& p : players) {
        out += static_cast<char>(p.slot);
        appendString(out, p.name);
        out += static_cast<char>(p.clanTagPosition);
        appendString(out, p.clanTag);
        appendBytes(out, p.data);
    }
    return out;
}

// Everything that follows the count field.
std::string body(const InfoResponse& r, bool withEnd) {
    std::string out;
    for (const auto& [key, value] : r.cvars) {
        appendString(out, key);
        appendString(out, value);
    }
    out += "\0\0"s;
    appendBytes(out, r.afterCvars);
    out += playerBytes(r.players);
    if (withEnd) {
        if (r.endMark) out += '\x20';
        out += r.trailer;
    }
    return out;
}

}  // namespace

InfoResponse& InfoResponse::cvar(std::string key, std::string value) {
    cvars.emplace_back(std::move(key), std::move(value));
    return *this;
}

InfoResponse& InfoResponse::player(std::string name, std::array<std::uint8_t, 3> data, std::uint8_t slot,
                                   std::uint8_t clanTagPosition, std::string clanTag) {
    players.push_back({slot, std::move(name), clanTagPosition, std::move(clanTag), data});
    return *this;
}

InfoResponse& InfoResponse::setCount(std::uint64_t count) {
    countBytes = radix255(count);
    return *this;
}

std::size_t InfoResponse::bytesAfterCount() const { return body(*this, true).size(); }

std::size_t InfoResponse::bytesThroughLastPlayer() const { return body(*this, false).size(); }

std::string InfoResponse::bytes() const {
    const std::string rest = body(*this, true);
    std::string out;
    appendString(out, header);
    appendBytes(out, echo);
    appendBytes(out, protocol);
    appendBytes(out, countBytes ? *countBytes : radix255(rest.size()));
    return out + rest;
}

InfoResponse InfoResponse::sample() {
    InfoResponse r;
    r.cvar("si_name", "^1Fake ^7Server")
        .cvar("si_maxPlayers", "24")
        .cvar("bot_enable", "0")
        .cvar("si_needPass", "0")
        .cvar("si_map", "maps/valley")
        .cvar("si_rules", "sdGameRulesCampaign")
        .cvar("gamename", "baseETQW-1")
        .cvar("si_version", "ETQW 1.5 linux-x86");
    r.player("^2Alice", {1, 50, 0}, 0, 0, "[A]").player("Bob", {2, 75, 1}, 1);
    return r;
}

std::array<std::uint8_t, 4> radix255(std::uint64_t value) {
    std::array<std::uint8_t, 4> digits{};
    for (std::uint8_t& d : digits) {
        d = static_cast<std::uint8_t>(value % 255);
        value /= 255;
    }
    if (value != 0) throw std::out_of_range("count needs more than four radix-255 digits");
    return digits;
}

std::string cutAt(const std::string& bytes, std::size_t n) { return bytes.substr(0, n); }

std::string garbage(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    std::uint32_t state = seed;
    for (char& c : out) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    if (!out.empty() && static_cast<unsigned char>(out[0]) == 0xFF) out[0] = '\x7F';
    return out;
}

}  // namespace fakes
