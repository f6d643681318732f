#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "platform/exceptions.h"

namespace {

using namespace std::string_literals;

TEST(ToIntDef, Table) {
    constexpr int def = -99;
    struct Case {
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {" 12", 12},
        {"   12", 12},
        {"-5", -5},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"0X10", 16},
        {"-$10", -16},
        {" +x0a", 10},
        {"0012", 12},
        {"000000000000000000000000012", 12},
        {"0", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"$7FFFFFFF", INT_MAX},
        {"-$80000000", INT_MIN},
        // Not numbers: the default.
        {"", def},
        {" ", def},
        {"12a", def},
        {"12 ", def},
        {"1 2", def},
        {"- 5", def},
        {"+-5", def},
        {"-", def},
        {"$", def},
        {"0x", def},
        {"$g", def},
        {"0x-1", def},
        {"1e3", def},
        {"\t5", def},
        {"12\0"s, def},
        {"2147483648", def},
        {"-2147483649", def},
        {"$80000000", def},
        {"99999999999999999999999", def},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::toIntDef(c.text, def), c.expected) << '"' << c.text << '"';
        int value = 12345;
        EXPECT_EQ(plat::tryToInt(c.text, value), c.expected != def) << '"' << c.text << '"';
        if (c.expected != def) {
            EXPECT_EQ(value, c.expected) << '"' << c.text << '"';
        }
    }
}

TEST(ToIntDef, SixtyFourBitRange) {
    EXPECT_EQ(plat::toInt64Def("9223372036854775807", 0), INT64_MAX);
    EXPECT_EQ(plat::toInt64Def("-9223372036854775808", 0), INT64_MIN);
    EXPECT_EQ(plat::toInt64Def("$7FFFFFFFFFFFFFFF", 0), INT64_MAX);
    EXPECT_EQ(plat::toInt64Def("2147483648", 0), 2147483648LL);
    EXPECT_EQ(plat::toInt64Def("9223372036854775808", -1), -1);
    EXPECT_EQ(plat::toInt64Def("-9223372036854775809", -1), -1);
    EXPECT_EQ(plat::intToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(plat::intToStr(-5), "-5");
}

TEST(Trim, DropsBytesUpToBlankAtTheEndsOnly) {
    struct Case {
        std::string text, both, left, right;
    };
    const Case cases[] = {
        {"  a b \t\r\n", "a b", "a b \t\r\n", "  a b"},
        {"\x01x\x1f", "x", "x\x1f", "\x01x"},
        {"\0a\0"s, "a", "a\0"s, "\0a"s},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::trim(c.text), c.both);
        EXPECT_EQ(plat::trimLeft(c.text), c.left);
        EXPECT_EQ(plat::trimRight(c.text), c.right);
    }
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(plat::upperAscii("aZ\xE9\xC9{`@ 1\x9A"), "AZ\xE9\xC9{`@ 1\x9A");
    EXPECT_EQ(plat::lowerAscii("aZ\xE9\xC9[^@ 1\x8A"), "az\xE9\xC9[^@ 1\x8A");

    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"ABC", "abc", true}, {"", "", true},          {"a\0B"s, "A\0b"s, true}, {"a\0b"s, "a\0c"s, false},
        {"ab", "abc", false}, {"\xE9", "\xC9", false}, {"[", "{", false},        {"@", "`", false},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::sameText(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(CompareText, OrderTable) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"", "", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"_", "a", 1},  // 0x5F after 'A' (0x41): folding is to upper case
        {"[", "a", 1},
        {"\xE9", "\xC9", 1},  // accented letters are not folded
        {"\x80", "z", 1},     // bytes are unsigned
        {"Zeta", "alpha", 1},
        {"x\0a"s, "x\0b"s, -1},
        {"\xA4*", "\xA4\xA4", -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(plat::compareText(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(plat::compareText(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
    }
}

TEST(AnsiUpperCase, CodePage1252Letters) {
    struct Case {
        unsigned char in, out;
    };
    const Case cases[] = {
        {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {'`', '`'},   {0xE0, 0xC0}, {0xE9, 0xC9},
        {0xFE, 0xDE}, {0xF7, 0xF7}, {0xDF, 0xDF}, {0xB5, 0xB5}, {0xC0, 0xC0}, {0x9A, 0x8A}, {0x9C, 0x8C},
        {0x9E, 0x8E}, {0xFF, 0x9F}, {0x8A, 0x8A}, {0x9F, 0x9F}, {0x00, 0x00}, {0xD7, 0xD7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ansiUpperChar(c.in), c.out) << int(c.in);
        EXPECT_EQ(plat::ansiUpperCase(std::string(1, char(c.in))), std::string(1, char(c.out)));
    }
    // Upper-casing twice changes nothing more, for every byte.
    for (int b = 0; b < 256; ++b) {
        const unsigned char u = plat::ansiUpperChar(static_cast<unsigned char>(b));
        EXPECT_EQ(plat::ansiUpperChar(u), u) << b;
    }
    EXPECT_EQ(plat::ansiUpperCase("caf\xE9 \xFF!"), "CAF\xC9 \x9F!");
}

// Names in the list order: blanks, punctuation and symbols, then digits (text, not numbers), then
// letters; accented letters beside their base letter; case only when nothing else differs.
const std::vector<std::string> kNamesInListOrder = {
    "",         " x",    "_x",      "!bang", "?TAG?Joe?", "[TAG]Joe", "*x*", "#1",
    "\xA4",  // currency sign
    "$x",       "007",   "10 boys", "2fort", "a",         "A",        "ab",  "aB", "Ab", "e", "E",
    "\xE9",  // e acute
    "\xC9",     "emile", "Emile",
    "\xE9mile",  // the accent counts before the case: Emile, then emile with an accent
    "\xC9mile", "f",     "s",
    "\x9A",  // s caron
    "\x8A",     "t",     "z",       "zed",   "Zed",
};

TEST(LocaleCompare, OrdersATableOfNames) {
    std::vector<std::string> shuffled = kNamesInListOrder;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(2026));
    std::stable_sort(shuffled.begin(), shuffled.end(), [](const std::string& x, const std::string& y) {
        return plat::localeCompare(x, y) < 0;
    });
    EXPECT_EQ(shuffled, kNamesInListOrder);
    // A strict order: only identical texts compare equal, also where the collation sees no difference
    // (a control byte is ignorable to it).
    const std::vector<std::string>& names = kNamesInListOrder;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_LT(plat::localeCompare(names[i], names[i + 1]), 0) << i;
        EXPECT_GT(plat::localeCompare(names[i + 1], names[i]), 0) << i;
        EXPECT_EQ(plat::localeCompare(names[i], names[i]), 0) << i;
    }
    EXPECT_NE(plat::localeCompare("a\x01", "a"), 0);
}

TEST(LocaleCompare, SortKeysOrderAsTheComparison) {
    std::vector<std::string> names = kNamesInListOrder;
    names.insert(names.end(), {"a\x01",
                               "\x01"
                               "a",
                               "ab\x01", std::string("a\0", 2), "\xFF\xFF"});
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const std::string& a : names)
        for (const std::string& b : names)
            EXPECT_EQ(sign(plat::localeSortKey(a).compare(plat::localeSortKey(b))),
                      sign(plat::localeCompare(a, b)))
                << a << " / " << b;
}

TEST(LocaleCompareText, OrdersWithoutCaseAndIsZeroOnlyForCodePageCaseEquals) {
    struct Case {
        std::string a, b;
        int sign;
    };
    const Case cases[] = {
        {"abc", "ABC", 0},
        {"\xE9", "\xC9", 0},
        {"\x9A", "\x8A", 0},
        {"\xFF", "\x9F", 0},
        {"Name", "nAmE", 0},
        {"\xDF", "\xDF", 0},
        {"a", "B", -1},
        {"ab", "a", 1},
        {"[TAG]Joe", "Zed", -1},
        {"_x", "a", -1},
        {"9", "a", -1},
        {"e", "\xE9", -1},
        {"\xC9mile", "f", -1},
        {"Zed", "\xC9mile", 1},
        {"*x*", "?x?", 1},
        {"Bob", "alice", 1},
        // Texts the collation sees as equal are still told apart, in a fixed order.
        {"ss", "\xDF", -1},
        {"a", "\xAA", -1},
        {"\x01"
         "a",
         "a", -1},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(plat::localeCompareText(c.a, c.b)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(plat::localeCompareText(c.b, c.a)), -c.sign) << c.b << " / " << c.a;
        // Equality is code page 1252 case folding, whatever the order says.
        EXPECT_EQ(plat::sameAnsiText(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
    }
    EXPECT_FALSE(plat::sameAnsiText("ab", "a"));
    EXPECT_EQ(plat::compareAnsiText("\xE9t\xE9", "\xC9T\xC9"), 0);
    EXPECT_LT(plat::compareAnsiText("Zed", "\xE9"), 0);  // bytes after folding: the old list order
}

TEST(CheckedArithmetic, ThrowsAtTheEdges) {
    enum Op { Add, Sub, Mul };
    struct Case {
        Op op;
        int32_t a, b;
        bool overflows;
        int32_t result;
    };
    const Case cases[] = {
        {Add, INT_MAX, 0, false, INT_MAX},
        {Add, INT_MAX, 1, true, 0},
        {Add, INT_MIN, -1, true, 0},
        {Add, INT_MIN, INT_MAX, false, -1},
        {Sub, INT_MIN, 1, true, 0},
        {Sub, 0, INT_MIN, true, 0},
        {Sub, -1, INT_MIN, false, INT_MAX},
        {Sub, INT_MAX, -1, true, 0},
        {Mul, 35791, 60000, false, 2147460000},
        {Mul, 35792, 60000, true, 0},
        {Mul, -35791, 60000, false, -2147460000},
        {Mul, -35792, 60000, true, 0},
        {Mul, 2147483, 1000, false, 2147483000},
        {Mul, 2147484, 1000, true, 0},
        {Mul, -1, INT_MIN, true, 0},
        {Mul, INT_MIN, 1, false, INT_MIN},
    };
    for (const Case& c : cases) {
        auto run = [&] {
            switch (c.op) {
                case Add:
                    return plat::checkedAdd(c.a, c.b);
                case Sub:
                    return plat::checkedSub(c.a, c.b);
                default:
                    return plat::checkedMul(c.a, c.b);
            }
        };
        if (!c.overflows) {
            EXPECT_EQ(run(), c.result) << c.op << ' ' << c.a << ' ' << c.b;
            continue;
        }
        try {
            run();
            ADD_FAILURE() << "no overflow for " << c.op << ' ' << c.a << ' ' << c.b;
        } catch (const EIntOverflow& e) {
            EXPECT_STREQ(e.what(), "Integer overflow");
            EXPECT_STREQ(e.className(), "EIntOverflow");
        }
    }
}

TEST(Cp1252, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const std::string utf8 = plat::cp1252ToUtf8(all);
    EXPECT_EQ(plat::utf8ToCp1252(utf8), all);
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, char(b));
        EXPECT_EQ(plat::utf8ToCp1252(plat::cp1252ToUtf8(one)), one) << b;
    }
}

TEST(Cp1252, KnownCodePoints) {
    struct Case {
        std::string cp1252, utf8;
    };
    const Case cases[] = {
        {"A", "A"},
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\x9F", "\xC5\xB8"},      // Y with diaeresis
        {"\x8A", "\xC5\xA0"},      // S with caron
        {"\x99", "\xE2\x84\xA2"},  // trade mark
        {"\xE9", "\xC3\xA9"},
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},
        {"\x81", "\xC2\x81"},  // undefined in the code page: kept as the control code point
        {"\0"s, "\0"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(plat::utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, UnmappableAndMalformedUtf8BecomeQuestionMarks) {
    struct Case {
        std::string utf8, cp1252;
    };
    const Case cases[] = {
        {"\xE6\x97\xA5", "?"},        // CJK ideograph
        {"\xF0\x9F\x98\x80x", "?x"},  // emoji
        {"\xC2\x80", "?"},            // U+0080 is not the euro byte
        {"a\xC3", "a?"},              // cut-off sequence
        {"\xC3(", "?("},
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"a\xFF"
         "b",
         "a?b"},
        {"\x80", "?"},  // lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(plat::utf8ToCp1252(c.utf8), c.cp1252);
}

}  // namespace
