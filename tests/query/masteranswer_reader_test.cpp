// The master answer's reading on bytes alone: the line mode's framing, then the reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lineframer.h"
#include "platform/wsocket.h"
#include "query/masteranswer.h"

namespace {

using query::MasterAnswerReader;

// The server lines the reader registers from the bytes, delivered in pieces of `step`.
std::vector<std::string> read(const std::string& bytes, std::size_t step = 4096, bool cleanEnd = true) {
    plat::LineFramer framer(TWSocket::MaxLineLength);
    MasterAnswerReader reader;
    std::vector<std::string> registered;
    std::vector<std::string> servers;
    std::string line;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        framer.append(std::string_view(bytes).substr(at, step));
        const bool end = cleanEnd && at + step >= bytes.size();
        while (framer.next(reader.lineEnd(), end, line) == plat::LineFramer::Take::Line) {
            if (reader.feed(line, at + step, servers) == MasterAnswerReader::Verdict::Stop) return registered;
            registered.insert(registered.end(), servers.begin(), servers.end());
        }
    }
    return registered;
}

std::string chunk(const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zX", data.size());
    return size + std::string("\r\n") + data + "\r\n";
}

const std::string Header = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
const std::vector<std::string> Servers = {"127.0.0.2:27733", "127.0.0.3:27734", "10.1.2.3:1"};

TEST(MasterAnswerReader, EveryServerOnceWhereverTwoChunkBoundariesFall) {
    const std::string body = Servers[0] + "\n" + Servers[1] + "\r\n" + Servers[2] + "\n";
    for (std::size_t a = 1; a < body.size(); ++a) {
        for (std::size_t b = a; b < body.size(); ++b) {
            SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
            std::string answer = Header + chunk(body.substr(0, a));
            if (b > a) answer += chunk(body.substr(a, b - a));
            answer += chunk(body.substr(b)) + "0\r\n\r\n";
            ASSERT_EQ(read(answer), Servers);
            ASSERT_EQ(read(answer, 1), Servers);
        }
    }
}

TEST(MasterAnswerReader, ALastLineEndedOnlyByTheLastChunkCounts) {
    EXPECT_EQ(read(Header + chunk(Servers[0] + "\n" + Servers[1]) + "0\r\n\r\nTrailer: 1.2.3.4:5\r\n"),
              std::vector<std::string>(Servers.begin(), Servers.begin() + 2));
}

TEST(MasterAnswerReader, BrokenFramingIsReadLineByLineFromThere) {
    // The chunk says 5 bytes, but a whole line and no CR LF follow.
    EXPECT_EQ(read(Header + "5\r\n" + Servers[0] + "\n" + Servers[1] + "\n0\r\n\r\n"),
              std::vector<std::string>(Servers.begin(), Servers.begin() + 2));
    // No size line after a chunk: the line held back and the rest go as lines.
    EXPECT_EQ(read(Header + chunk("127.0.0.2:277") + "zz\n" + Servers[1] + "\n"),
              (std::vector<std::string>{"127.0.0.2:277", Servers[1]}));
}

TEST(MasterAnswerReader, APlainBodyKeepsItsLineByLineReading) {
    const std::string plain = "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n" + Servers[0] + "\n " +
                              Servers[1] + " \r\nno server here\n0\n" + Servers[2];
    EXPECT_EQ(read(plain), Servers);
    EXPECT_EQ(read(plain, 4096, false), std::vector<std::string>(Servers.begin(), Servers.begin() + 2));
}

TEST(MasterAnswerReader, StopsPastItsBoundsKeepingWhatCame) {
    std::string many = "HTTP/1.1 200 OK\r\n\r\n";
    for (std::size_t i = 0; i <= MasterAnswerReader::MaxServerLines; ++i)
        many += "1.2.3.4:" + std::to_string(i) + "\n";
    const std::vector<std::string> got = read(many, 1 << 20);
    EXPECT_EQ(got.size(), MasterAnswerReader::MaxServerLines);
    EXPECT_EQ(got.back(), "1.2.3.4:" + std::to_string(MasterAnswerReader::MaxServerLines - 1));

    MasterAnswerReader reader;
    EXPECT_EQ(reader.received(MasterAnswerReader::MaxAnswerBytes), MasterAnswerReader::Verdict::Continue);
    EXPECT_EQ(reader.received(MasterAnswerReader::MaxAnswerBytes + 1), MasterAnswerReader::Verdict::Stop);
    EXPECT_EQ(reader.stopReason(), "Master list cut: more than 8388608 bytes received");
}

}  // namespace
