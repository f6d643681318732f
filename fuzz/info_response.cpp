// A game server's answer datagram, read the way the receive path reads it: the infoResponse parser
// fills the server's lists, then the summary fields are derived from them.
#include <cstdint>
#include <string>

#include "platform/text.h"
#include "query/infoparser.h"
#include "query/serverclass.h"
#include "support/fuzzcheck.h"

namespace {

// The receive buffer: no datagram handed to the parser is longer.
constexpr std::size_t MaxDatagram = 10241;
// "d0-d1-d2" of a player record.
constexpr std::size_t MaxPlayerData = 11;

// Every name leads to the first entry of that name (a name that holds the separator splits there,
// so names may repeat), and the entries hold no more than the datagram brought.
void checkList(const TNameValueList& list, std::size_t size) {
    std::size_t total = 0;
    for (int i = 0; i < list.count(); ++i) {
        const std::string name = list.nameOf(i);
        const int first = list.indexOfName(name);
        FUZZ_CHECK(first >= 0 && first <= i && plat::localeCompareText(list.nameOf(first), name) == 0);
        FUZZ_CHECK(list.entry(i).size() <= size + MaxPlayerData + 1);
        total += list.entry(i).size();
    }
    FUZZ_CHECK(total <= size + static_cast<std::size_t>(list.count()) * (MaxPlayerData + 1));
}

bool sameLists(const TServerClass& a, const TServerClass& b) {
    return a.Cvars.entries() == b.Cvars.entries() && a.Players.entries() == b.Players.entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > MaxDatagram) return -1;
    const int length = static_cast<int>(size);

    TServerClass server("127.0.0.1", "27733");
    const bool read = parseInfoResponse(data, length, server);
    if (!read) {
        FUZZ_CHECK(server.Cvars.count() == 0 && server.Players.count() == 0);
        return 0;
    }
    extractServerSummary(server);

    // A cvar takes at least one byte of the datagram, a player record at least four.
    FUZZ_CHECK(static_cast<std::size_t>(server.Cvars.count()) <= size);
    FUZZ_CHECK(static_cast<std::size_t>(server.Players.count()) <= size / 4);
    checkList(server.Cvars, size);
    checkList(server.Players, size);
    for (const std::string& entry : server.Players.entries())
        FUZZ_CHECK(entry.find('\xFF') != std::string::npos);
    for (const std::string& entry : server.Cvars.entries()) FUZZ_CHECK(entry.find('=') != std::string::npos);

    FUZZ_CHECK(server.Name.size() <= size && server.Map.size() <= size && server.Rules.size() <= size);
    FUZZ_CHECK(server.NumPlayers == plat::intToStr(server.Players.count()));
    FUZZ_CHECK(server.Passworded.empty() || server.Passworded == "#");

    // The next answer of the same server replaces everything the last one left.
    TServerClass fresh("127.0.0.1", "27733");
    parseInfoResponse(data, length, fresh);
    parseInfoResponse(data, length, server);
    FUZZ_CHECK(sameLists(server, fresh));
    return 0;
}
