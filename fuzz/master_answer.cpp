// The master answer as a hostile service may send it: the bytes go through the line mode's framing
// and the answer reader in pieces of a size the input chooses, with a clean close or a reset at the
// end. Aborts when a bound or a framing rule is broken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lineframer.h"
#include "platform/wsocket.h"
#include "query/masteranswer.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using query::MasterAnswerReader;
    using Take = plat::LineFramer::Take;
    if (size == 0) return 0;
    // The first byte: the piece size the bytes arrive in, and whether the connection closes cleanly.
    const std::size_t step = 1 + (data[0] & 0x7F) * 97;
    const bool cleanEnd = (data[0] & 0x80) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    plat::LineFramer framer(TWSocket::MaxLineLength);
    MasterAnswerReader reader;
    std::vector<std::string> servers;
    std::size_t registered = 0;
    std::string line;
    std::uint64_t received = 0;
    bool stopped = false;
    for (std::size_t at = 0; at < bytes.size() && !stopped; at += step) {
        const std::string_view piece = bytes.substr(at, step);
        framer.append(piece);
        received += piece.size();
        const bool end = cleanEnd && at + step >= bytes.size();
        for (;;) {
            const std::string lineEnd = reader.lineEnd();
            check(lineEnd == "\r\n" || lineEnd == "\n");
            const Take take = framer.next(lineEnd, end, line);
            check(framer.buffered() <= framer.cap() + step);
            if (take == Take::None) break;
            if (take != Take::Line) {
                check(line.empty());
                if (reader.received(received) == MasterAnswerReader::Verdict::Stop) stopped = true;
                if (stopped) break;
                continue;
            }
            // A line never outgrows the cap, and only the very last one lacks its line end.
            check(!line.empty() && line.size() <= framer.cap());
            const bool ended = line.size() >= lineEnd.size() &&
                               std::string_view(line).substr(line.size() - lineEnd.size()) == lineEnd;
            check(ended || (end && framer.buffered() == 0));
            const auto verdict = reader.feed(line, received, servers);
            check(servers.size() <= 2);
            for (const std::string& server : servers) {
                check(!server.empty() && server.find(':') != std::string::npos);
                check(static_cast<unsigned char>(server.front()) > 32 &&
                      static_cast<unsigned char>(server.back()) > 32);
            }
            registered += servers.size();
            check(registered <= MasterAnswerReader::MaxServerLines);
            if (verdict == MasterAnswerReader::Verdict::Stop) {
                check(!reader.stopReason().empty());
                check(received > MasterAnswerReader::MaxAnswerBytes ||
                      registered == MasterAnswerReader::MaxServerLines);
                stopped = true;
                break;
            }
        }
    }
    check(registered == reader.serverLines());
    return 0;
}
