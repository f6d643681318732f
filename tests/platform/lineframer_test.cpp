#include "platform/lineframer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Take = plat::LineFramer::Take;

// Feeds the bytes in pieces of `step` and collects the lines and the number of dropped lines.
struct Framed {
    std::vector<std::string> lines;
    int dropped = 0;
};

Framed frame(const std::string& bytes, std::size_t step, std::size_t cap, bool atEnd) {
    plat::LineFramer framer(cap);
    Framed out;
    std::string piece;
    for (std::size_t i = 0; i <= bytes.size(); i += step) {
        framer.append(std::string_view(bytes).substr(i, step));
        const bool last = i + step >= bytes.size();
        for (Take t; (t = framer.next("\r\n", last && atEnd, piece)) != Take::None;) {
            if (t == Take::Line) out.lines.push_back(piece);
            if (t == Take::Dropped) ++out.dropped;
        }
        EXPECT_LE(framer.buffered(), cap + step);
    }
    return out;
}

TEST(LineFramer, OverLongLinesGoWholeWhereverTheBytesAreCut) {
    const std::size_t cap = 8;
    // "1234567\r\n" is 9 bytes with its end: one over the cap, its CR at the cap's last byte.
    const std::string bytes = "ab\r\n1234567\r\nlong line here\r\nok\r\n123456\r\ntail";
    for (std::size_t step = 1; step <= bytes.size(); ++step) {
        SCOPED_TRACE(step);
        const Framed clean = frame(bytes, step, cap, true);
        EXPECT_EQ(clean.lines, (std::vector<std::string>{"ab\r\n", "ok\r\n", "123456\r\n", "tail"}));
        EXPECT_EQ(clean.dropped, 2);
        const Framed cut = frame(bytes, step, cap, false);
        EXPECT_EQ(cut.lines, (std::vector<std::string>{"ab\r\n", "ok\r\n", "123456\r\n"}));
    }
}

TEST(LineFramer, TheLineEndMayChangeBetweenLinesAndEmptyMeansPieces) {
    plat::LineFramer framer(4);
    framer.append("a\r\nb\nlonger\n");
    std::string piece;
    EXPECT_EQ(framer.next("\r\n", false, piece), Take::Line);
    EXPECT_EQ(piece, "a\r\n");
    EXPECT_EQ(framer.next("\n", false, piece), Take::Line);
    EXPECT_EQ(piece, "b\n");
    EXPECT_EQ(framer.next("", false, piece), Take::Line);
    EXPECT_EQ(piece, "long");
    EXPECT_EQ(framer.next("", false, piece), Take::Line);
    EXPECT_EQ(piece, "er\n");
    EXPECT_EQ(framer.next("", true, piece), Take::None);
}

}  // namespace
