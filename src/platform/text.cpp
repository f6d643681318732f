#include "platform/text.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

#include "platform/exceptions.h"

namespace plat {

namespace {

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename T>
bool parseInteger(std::string_view s, T& value) {
    using U = std::make_unsigned_t<T>;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && s[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < n && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == n) return false;
    const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    const unsigned base = hex ? 16 : 10;
    U magnitude = 0;
    for (; i < n; ++i) {
        const int d = digitValue(s[i], hex);
        if (d < 0) return false;
        if (magnitude > (limit - U(d)) / base) return false;
        magnitude = magnitude * base + U(d);
    }
    // Modular conversion (defined since C++20) gives the minimum for a magnitude of max + 1.
    value = negative ? T(U(0) - magnitude) : T(magnitude);
    return true;
}

bool isLowerAscii(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool isUpperAscii(unsigned char c) { return c >= 'A' && c <= 'Z'; }
unsigned char foldAscii(unsigned char c) { return isLowerAscii(c) ? c - 32 : c; }

int sign(int v) { return (v > 0) - (v < 0); }

int compareLength(size_t a, size_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Code points of 0x80-0x9F; 0 marks the five bytes code page 1252 leaves undefined.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t cp1252CodePoint(unsigned char b) {
    if (b < 0x80 || b >= 0xA0) return b;
    const char16_t cp = kHighControls[b - 0x80];
    return cp ? cp : b;
}

int cp1252Byte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    if (cp >= 0x80 && cp < 0xA0) return kHighControls[cp - 0x80] == 0 ? int(cp) : -1;
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == cp) return int(0x80 + i);
    }
    return -1;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

bool tryToInt(std::string_view s, int& value) {
    int32_t v = 0;
    if (!parseInteger(s, v)) return false;
    value = v;
    return true;
}

bool tryToInt64(std::string_view s, int64_t& value) { return parseInteger(s, value); }

int toIntDef(std::string_view s, int def) {
    int v = 0;
    return tryToInt(s, v) ? v : def;
}

int64_t toInt64Def(std::string_view s, int64_t def) {
    int64_t v = 0;
    return tryToInt64(s, v) ? v : def;
}

std::string intToStr(long long value) { return std::to_string(value); }

std::string trimLeft(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
    return std::string(s.substr(i));
}

std::string trimRight(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
    return std::string(s.substr(0, n));
}

std::string lineBreaksToBlanks(std::string s) {
    std::replace_if(
        s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return s;
}

std::string_view trimView(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
    size_t n = s.size();
    while (n > i && static_cast<unsigned char>(s[n - 1]) <= 32) --n;
    return s.substr(i, n - i);
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(foldAscii(static_cast<unsigned char>(c)));
    return out;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (isUpperAscii(static_cast<unsigned char>(c))) c = char(c + 32);
    }
    return out;
}

bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareText(a, b) == 0;
}

int compareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = int(foldAscii(static_cast<unsigned char>(a[i]))) -
                      int(foldAscii(static_cast<unsigned char>(b[i])));
        if (d != 0) return sign(d);
    }
    return compareLength(a.size(), b.size());
}

unsigned char ansiUpperChar(unsigned char c) {
    if (isLowerAscii(c)) return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    switch (c) {
        case 0x9A:
            return 0x8A;
        case 0x9C:
            return 0x8C;
        case 0x9E:
            return 0x8E;
        case 0xFF:
            return 0x9F;
        default:
            return c;
    }
}

std::string ansiUpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(ansiUpperChar(static_cast<unsigned char>(c)));
    return out;
}

int compareAnsiText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = int(ansiUpperChar(static_cast<unsigned char>(a[i]))) -
                      int(ansiUpperChar(static_cast<unsigned char>(b[i])));
        if (d != 0) return sign(d);
    }
    return compareLength(a.size(), b.size());
}

bool sameAnsiText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compareAnsiText(a, b) == 0;
}

int32_t checkedAdd(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
    return r;
}

int32_t checkedSub(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
    return r;
}

int32_t checkedMul(int32_t a, int32_t b) {
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow("Integer overflow");
    return r;
}

std::string cp1252ToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) appendUtf8(out, cp1252CodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            out += char(lead);
            ++i;
            continue;
        }
        // Expected length and the allowed range of the second byte (excludes overlongs, surrogates
        // and code points above U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            out += '?';
            ++i;
            continue;
        }
        char32_t cp = lead & (0x7F >> length);
        size_t taken = 1;
        for (; taken < length && i + taken < s.size(); ++taken) {
            const auto c = static_cast<unsigned char>(s[i + taken]);
            const unsigned char lo = taken == 1 ? low : 0x80;
            const unsigned char hi = taken == 1 ? high : 0xBF;
            if (c < lo || c > hi) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        i += taken;
        if (taken < length) {
            out += '?';
            continue;
        }
        const int b = cp1252Byte(cp);
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

}  // namespace plat
