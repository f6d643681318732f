#include "query/infoparser.h"

#include <cstdint>
#include <cstdlib>

#include "platform/masks.h"
#include "platform/text.h"
#include "query/colorcodes.h"
#include "query/packetreader.h"
#include "query/serverclass.h"

namespace {

constexpr std::string_view InfoResponseHeader("\xFF\xFFinfoResponse", 14);
// Offset 15 to 27: bytes the browser has no use for.
constexpr int SkippedAfterHeader = 12;
// After the empty pair that ends the cvars.
constexpr int SkippedAfterCvars = 2;
constexpr std::size_t MaxFieldLength = 9999;
constexpr std::size_t RulesPrefixLength = 11;  // "sdGameRules"

}  // namespace

void addOrUpdateEntry(TNameValueList& list, const std::string& name, const std::string& value) {
    list.addOrUpdate(name, value);
    list.compact();
}

namespace {

// Steps 5 and 6 of the parse: the count, the cvar pairs, the player records.
void readPairsAndPlayers(PacketReader& in, TServerClass& server) {
    const std::optional<std::int64_t> count = in.readLong();
    if (!count) return;
    in.count = *count;

    std::string plain;
    while (!in.atEnd()) {
        const std::string_view key = in.readStringView();
        const std::string_view value = in.readStringView();
        if (key.empty() && value.empty()) {
            in.skip(SkippedAfterCvars);
            in.count -= SkippedAfterCvars;
            if (in.count <= 0) return;
            break;  // the players follow
        }
        server.Cvars.addOrUpdate(key, value);
        if (in.count <= 0) return;
    }
    while (!in.atEnd()) {
        if (!in.readByteValue()) break;  // unused
        const std::string_view name = in.readStringView();
        // One byte (real servers send the clan tag's place there), then a string (the tag).
        if (!in.readByteValue()) break;
        in.readStringView();
        const std::optional<std::string> data = in.readThreeBytes();
        if (!data) break;  // a record cut off is not stored
        // The record that brings the count to 0 is read but not stored.
        StripColorCodes(name, plain);
        if (in.count > 0 && !plain.empty()) server.Players.addOrUpdate(plain, *data);
        if (in.count <= 0) break;
    }
}

}  // namespace

bool parseInfoResponse(const unsigned char* bytes, int length, TServerClass& server) {
    server.Cvars.clear();
    server.Players.clear();

    PacketReader in(bytes, length);
    if (in.readStringView() != InfoResponseHeader) return false;
    in.skip(SkippedAfterHeader);
    readPairsAndPlayers(in, server);
    server.Cvars.compact();
    server.Players.compact();
    return true;
}

void extractServerSummary(TServerClass& server) {
    static const TMask rulesMask("sdGameRules*");
    const TNameValueList& cvars = server.Cvars;

    // Views of the list, assigned into the fields' own room.
    StripColorCodes(cvars.valueView("si_name"), server.Name);
    server.MaxPlayers = cvars.valueView("si_maxPlayers");
    server.NumPlayers = plat::intToStr(server.Players.count());
    server.BotEnable = cvars.valueView("bot_enable");
    server.Passworded = plat::toIntDef(cvars.valueView("si_needPass"), 0) >= 1 ? "#" : "";

    const std::string_view map = cvars.valueView("si_map");
    const std::size_t slash = map.find('/');
    server.Map = map.substr(slash == std::string_view::npos ? 0 : slash + 1, MaxFieldLength);

    const std::string_view rules = cvars.valueView("si_rules");
    server.Rules = rulesMask.matches(rules) ? rules.substr(RulesPrefixLength, MaxFieldLength) : rules;

    server.GameName = cvars.valueView("gamename");
    server.Version = cvars.valueView("si_version");
    server.Ping = std::llabs(server.LastReplyTime - server.LastQueryTime);
}
