// Reading infoResponse answers into a server, without a window: the readers and their bounds, the
// count field, duplicates, colour codes and the summary fields.
#include "query/infoparser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "query/colorcodes.h"
#include "query/packetreader.h"
#include "query/serverclass.h"
#include "support/inforesponse.h"

using namespace std::string_literals;
using fakes::InfoResponse;

namespace {

const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Parses the datagram into a fresh server.
struct Parsed {
    TServerClass server{"127.0.0.2", "27733"};
    bool headerMatched = false;
    explicit Parsed(const std::string& datagram) {
        headerMatched = parseInfoResponse(bytesOf(datagram), static_cast<int>(datagram.size()), server);
    }
    std::vector<std::string> cvars() const { return server.Cvars.entries(); }
    std::vector<std::string> players() const { return server.Players.entries(); }
};

std::string player(const std::string& name, const std::string& data) { return name + "\xFF" + data; }

TEST(PacketReaderTest, StringsStopAtZeroOrAtTheEndAndAlwaysConsumeOneMore) {
    const std::string data = "ab\0c"s;
    PacketReader in(bytesOf(data), static_cast<int>(data.size()));
    in.count = 100;
    EXPECT_EQ(in.readString(), "ab");
    EXPECT_EQ(in.position(), 3);
    EXPECT_EQ(in.readString(), "c");  // no 00 before the end
    EXPECT_EQ(in.position(), 5);      // one past the end, as if the 00 were there
    EXPECT_EQ(in.readString(), "");   // beyond the end
    EXPECT_EQ(in.position(), 6);
    EXPECT_EQ(in.count, 94);
}

TEST(PacketReaderTest, FixedFieldsAreRadix255AndRefuseToRunPastTheEnd) {
    const struct {
        std::string bytes;
        std::int64_t value;
    } longs[] = {
        {"\x0A\x01\x00\x00"s, 265},
        {"\x00\x00\x00\xC8"s, 3'316'275'000},
        {"\xFF\xFF\xFF\xFF"s, 4'244'897'280},
        {"\x00\x00\x00\x00"s, 0},
    };
    for (const auto& c : longs) {
        PacketReader in(bytesOf(c.bytes), 4);
        EXPECT_EQ(in.readLong(), c.value);
    }

    const std::string three = "\x01\x32\x00\xFF"s;
    PacketReader in(bytesOf(three), 4);
    EXPECT_EQ(in.readThreeBytes(), "1-50-0");
    EXPECT_EQ(in.readByte(), "255");
    EXPECT_FALSE(in.readByte());
    PacketReader shortLong(bytesOf(three), 3);
    EXPECT_FALSE(shortLong.readLong());
    EXPECT_EQ(shortLong.position(), 0);
    shortLong.skip(1);
    EXPECT_FALSE(shortLong.readThreeBytes());
}

TEST(StripColorCodesTest, DropsEachCaretWithTheByteAfterIt) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"^1Red^7Team", "RedTeam"}, {"a^^b", "ab"}, {"end^", "end"}, {"^1^2", ""},
        {"plain", "plain"},         {"", ""},       {"^\xFFx", "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(StripColorCodes(c.in), c.out) << c.in;
}

TEST(ParseInfoResponseTest, SampleAnswerFillsBothListsInOrder) {
    Parsed p(InfoResponse::sample().bytes());
    ASSERT_TRUE(p.headerMatched);
    EXPECT_EQ(p.cvars(),
              (std::vector<std::string>{"si_name=^1Fake ^7Server", "si_maxPlayers=24", "bot_enable=0",
                                        "si_needPass=0", "si_map=maps/valley", "si_rules=sdGameRulesCampaign",
                                        "gamename=baseETQW-1", "si_version=ETQW 1.5 linux-x86"}));
    EXPECT_EQ(p.players(), (std::vector<std::string>{player("Alice", "1-50-0"), player("Bob", "2-75-1")}));
}

TEST(ParseInfoResponseTest, CountFieldDecidesWhereTheParseEnds) {
    InfoResponse base;
    base.cvar("a", "1").cvar("b", "2").player("P1", {1, 2, 3}).player("P2", {4, 5, 6});
    const std::size_t throughLast = base.bytesThroughLastPlayer();
    const struct {
        const char* what;
        std::uint64_t count;
        std::vector<std::string> cvars;
        std::vector<std::string> players;
    } cases[] = {
        {"zero: the first pair is still stored", 0, {"a=1"}, {}},
        {"ends on the last record: that record is not stored",
         throughLast,
         {"a=1", "b=2"},
         {player("P1", "1-2-3")}},
        {"one byte more keeps the last record",
         throughLast + 1,
         {"a=1", "b=2"},
         {player("P1", "1-2-3"), player("P2", "4-5-6")}},
        {"ends inside the second pair: that pair is stored anyway", 5, {"a=1", "b=2"}, {}},
        {"265 from 0A 01 00 00", 265, {"a=1", "b=2"}, {player("P1", "1-2-3"), player("P2", "4-5-6")}},
        {"3 316 275 000 from 00 00 00 C8",
         3'316'275'000,
         {"a=1", "b=2"},
         {player("P1", "1-2-3"), player("P2", "4-5-6")}},
    };
    for (const auto& c : cases) {
        InfoResponse r = base;
        r.setCount(c.count);
        Parsed p(r.bytes());
        EXPECT_TRUE(p.headerMatched) << c.what;
        EXPECT_EQ(p.cvars(), c.cvars) << c.what;
        EXPECT_EQ(p.players(), c.players) << c.what;
    }
    InfoResponse r = base;
    r.setCount(265);
    EXPECT_EQ(r.bytes().substr(27, 4), "\x0A\x01\x00\x00"s);
}

TEST(ParseInfoResponseTest, CutDatagramsKeepWhatCameBeforeTheCut) {
    InfoResponse r;
    r.cvar("key", "value").player("Ann", {7, 8, 9}).player("Bo", {1, 1, 1});
    const std::string whole = r.bytes();
    const std::size_t cvarsStart = 31;
    const std::size_t playersStart = cvarsStart + "key\0value\0\0\0\x01\x02"s.size();
    // Slot, name, the tag's place, an empty tag, the data.
    const std::size_t firstRecordEnd = playersStart + "\0Ann\0\0\0"s.size() + 3;
    const struct {
        const char* what;
        std::size_t length;
        std::vector<std::string> cvars;
        std::vector<std::string> players;
    } cases[] = {
        {"inside the count field", 29, {}, {}},
        {"inside a cvar value", cvarsStart + 6, {"key=va"}, {}},
        {"inside the first player's data", firstRecordEnd - 1, {"key=value"}, {}},
        {"right after the first player", firstRecordEnd, {"key=value"}, {player("Ann", "7-8-9")}},
        {"inside the second player's name", firstRecordEnd + 2, {"key=value"}, {player("Ann", "7-8-9")}},
    };
    for (const auto& c : cases) {
        Parsed p(fakes::cutAt(whole, c.length));
        EXPECT_TRUE(p.headerMatched) << c.what;
        EXPECT_EQ(p.cvars(), c.cvars) << c.what;
        EXPECT_EQ(p.players(), c.players) << c.what;
    }
}

TEST(ParseInfoResponseTest, ClanTagPlaceIsOneByteOnEitherSideOfTheName) {
    InfoResponse r;
    r.cvar("si_maxPlayers", "24")
        .player("Ann", {1, 2, 3}, 0, 1, "[A]")     // the tag after the name
        .player("l1quid", {4, 5, 6}, 1, 0, "[Q]")  // the tag before it
        .player("^3Bob", {7, 8, 9}, 2, 1, "[B]");
    InfoResponse firstTwo = r;
    firstTwo.players.pop_back();
    const std::size_t throughSecond = firstTwo.bytesThroughLastPlayer();
    const std::size_t bobsPlace = 31 + throughSecond + "\x02^3Bob\0"s.size();
    const std::vector<std::string> all = {player("Ann", "1-2-3"), player("l1quid", "4-5-6"),
                                          player("Bob", "7-8-9")};
    const struct {
        const char* what;
        std::optional<std::uint64_t> count;
        std::size_t cut;
        std::vector<std::string> players;
    } cases[] = {
        {"every name whole", std::nullopt, 0, all},
        {"count runs out on the tagged last record", r.bytesThroughLastPlayer(), 0, {all[0], all[1]}},
        {"one byte more keeps it", r.bytesThroughLastPlayer() + 1, 0, all},
        {"count runs out on the second record", throughSecond, 0, {all[0]}},
        {"cut before the last record's place byte", std::nullopt, bobsPlace, {all[0], all[1]}},
    };
    for (const auto& c : cases) {
        InfoResponse sent = r;
        if (c.count) sent.setCount(*c.count);
        const std::string bytes = sent.bytes();
        Parsed p(c.cut ? fakes::cutAt(bytes, c.cut) : bytes);
        EXPECT_EQ(p.cvars(), (std::vector<std::string>{"si_maxPlayers=24"})) << c.what;
        EXPECT_EQ(p.players(), c.players) << c.what;
    }
}

TEST(ParseInfoResponseTest, HeaderMustMatchByteForByte) {
    InfoResponse lower = InfoResponse::sample();
    lower.header = fakes::kLowerCaseHeader;
    InfoResponse other = InfoResponse::sample();
    other.header = fakes::kWrongHeader;
    for (const std::string& datagram : {lower.bytes(), other.bytes(), fakes::garbage(200), ""s}) {
        TServerClass server("127.0.0.2", "1");
        server.Cvars.append("old=1");
        server.Players.append(player("old", "1-1-1"));
        EXPECT_FALSE(parseInfoResponse(bytesOf(datagram), static_cast<int>(datagram.size()), server));
        EXPECT_EQ(server.Cvars.count(), 0);
        EXPECT_EQ(server.Players.count(), 0);
    }
    // The header alone, with or without its 00: parsed, and nothing in it.
    for (const std::string& datagram : {fakes::kInfoResponseHeader + '\0', fakes::kInfoResponseHeader}) {
        Parsed headerOnly(datagram);
        EXPECT_TRUE(headerOnly.headerMatched);
        EXPECT_TRUE(headerOnly.cvars().empty());
    }
}

TEST(ParseInfoResponseTest, RepeatedKeysAndPlayersMakeOneEntry) {
    InfoResponse r;
    r.cvar("si_map", "first")
        .cvar("gone", "x")
        .cvar("SI_MAP", "second")  // same name without regard to case: keeps the first's name and place
        .cvar("gone", "")          // a repeat with an empty value removes the key
        .cvar("empty", "")         // once with an empty value: listed empty
        .cvar("a=b", "c")          // cut at its first "="
        .player("^1Bob", {1, 1, 1})
        .player("bob", {2, 2, 2})
        .player("^1^2", {3, 3, 3})  // colour codes only: not stored
        .player("Eve", {4, 4, 4});
    Parsed p(r.bytes());
    EXPECT_EQ(p.cvars(), (std::vector<std::string>{"si_map=second", "empty=", "a=b=c"}));
    EXPECT_EQ(p.server.Cvars.value("A"), "b=c");
    EXPECT_EQ(p.players(), (std::vector<std::string>{player("Bob", "2-2-2"), player("Eve", "4-4-4")}));
    extractServerSummary(p.server);
    EXPECT_EQ(p.server.NumPlayers, "2");
}

TEST(ExtractServerSummaryTest, FieldsFollowTheirRules) {
    const struct {
        std::string key, value;
        std::string TServerClass::*field;
        std::string expected;
    } cases[] = {
        {"si_needPass", "1", &TServerClass::Passworded, "#"},
        {"si_needPass", "2", &TServerClass::Passworded, "#"},
        {"si_needPass", "0x10", &TServerClass::Passworded, "#"},
        {"si_needPass", "0", &TServerClass::Passworded, ""},
        {"si_needPass", "-1", &TServerClass::Passworded, ""},
        {"si_needPass", "yes", &TServerClass::Passworded, ""},
        {"other", "1", &TServerClass::Passworded, ""},
        {"si_map", "maps/valley", &TServerClass::Map, "valley"},
        {"si_map", "a/b/c", &TServerClass::Map, "b/c"},
        {"si_map", "valley", &TServerClass::Map, "valley"},
        {"si_map", std::string(10000, 'm'), &TServerClass::Map, std::string(9999, 'm')},
        {"si_rules", "sdGameRulesCampaign", &TServerClass::Rules, "Campaign"},
        {"si_rules", "SDGAMERULESStopWatch", &TServerClass::Rules, "StopWatch"},
        {"si_rules", "sdGameRules", &TServerClass::Rules, ""},
        {"si_rules", "Custom", &TServerClass::Rules, "Custom"},
        {"si_rules", "xsdGameRulesObjective", &TServerClass::Rules, "xsdGameRulesObjective"},
        {"si_name", "^1Red^7Team ", &TServerClass::Name, "RedTeam "},
        {"Si_MaxPlayers", "24", &TServerClass::MaxPlayers, "24"},
        {"bot_enable", "1", &TServerClass::BotEnable, "1"},
        {"gamename", "baseETQW-1", &TServerClass::GameName, "baseETQW-1"},
        {"si_version", "ETQW 1.5", &TServerClass::Version, "ETQW 1.5"},
    };
    for (const auto& c : cases) {
        TServerClass server("127.0.0.2", "1");
        server.Passworded = server.Map = server.Rules = server.Name = "stale";
        server.Cvars.append(c.key + "=" + c.value);
        extractServerSummary(server);
        EXPECT_EQ(server.*c.field, c.expected) << c.key << "=" << c.value;
    }
}

TEST(ExtractServerSummaryTest, PingIsTheGapBetweenQueryAndReplyAndEmptyListsClearTheFields) {
    TServerClass server("127.0.0.2", "1");
    server.Name = server.MaxPlayers = server.Map = "stale";
    server.LastQueryTime = 90'000'000;
    server.LastReplyTime = 90'000'057;
    extractServerSummary(server);
    EXPECT_EQ(server.Ping, 57);
    EXPECT_EQ(server.Name, "");
    EXPECT_EQ(server.MaxPlayers, "");
    EXPECT_EQ(server.Map, "");
    EXPECT_EQ(server.NumPlayers, "0");
    server.LastReplyTime = 89'999'990;  // a reply to an earlier query, taken absolute
    extractServerSummary(server);
    EXPECT_EQ(server.Ping, 10);
}

}  // namespace
