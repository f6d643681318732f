#pragma once
// Text helpers for the code page 1252 byte strings the core uses everywhere. Every byte 0..255 may
// occur; nothing here stops at a zero byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Text to integer. Leading blanks (spaces) and one sign are allowed; "$", "x", "X", "0x" or "0X" after
// the sign introduce hexadecimal digits, otherwise the digits are decimal. Anything else (empty text,
// no digits, trailing bytes of any kind, a value outside the target range) is no number.
bool tryToInt(std::string_view s, int& value);
bool tryToInt64(std::string_view s, int64_t& value);
int toIntDef(std::string_view s, int def);
int64_t toInt64Def(std::string_view s, int64_t def);
std::string intToStr(long long value);

// Drop the bytes <= 32 (blanks and control bytes) from the ends.
std::string trim(std::string_view s);
std::string_view trimView(std::string_view s);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Every CR and LF becomes a blank, so the text stays one line wherever it is written.
std::string lineBreaksToBlanks(std::string s);

// ASCII-only case folding: only a-z / A-Z change, every other byte stays as it is.
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
// Equal when a-z are taken as A-Z.
bool sameText(std::string_view a, std::string_view b);
// Byte order with a-z folded to A-Z, unsigned bytes, a prefix before the longer text; <0, 0 or >0.
int compareText(std::string_view a, std::string_view b);

// Code page 1252 upper-casing: a-z, the accented letters 0xE0-0xFE (not 0xF7), and 0x9A, 0x9C, 0x9E,
// 0xFF to their capitals 0x8A, 0x8C, 0x8E, 0x9F. 0xDF and 0xB5 have no capital and stay.
std::string ansiUpperCase(std::string_view s);
unsigned char ansiUpperChar(unsigned char c);

// The order of sorted list controls (what the desktop platform's default string comparison gave
// the program): ICU's root collation of the texts converted from code page 1252. Blanks, punctuation
// and symbols come before digits, digits before letters; an accented letter sorts beside its base
// letter (e before \xE9 before f); case decides only between texts that are otherwise equal, the
// lower-case one first. Order only: equality tests of names keep sameText / sameAnsiText.
// Returns <0, 0 or >0; it is 0 only for identical texts (bytes decide what the collation leaves
// equal).
int localeCompare(std::string_view a, std::string_view b);
// The same order without regard to case, for sorted list boxes: 0 exactly when the texts are equal
// under code page 1252 upper-casing (sameAnsiText).
int localeCompareText(std::string_view a, std::string_view b);
// A byte string whose plain unsigned byte order (std::string::compare) is the localeCompare order,
// for sorts that would otherwise collate the same text many times.
std::string localeSortKey(std::string_view s);
// Byte order after code page 1252 upper-casing (ansiUpperChar), unsigned, a prefix first; and
// equality under it: the case-insensitive name lookups.
int compareAnsiText(std::string_view a, std::string_view b);
bool sameAnsiText(std::string_view a, std::string_view b);

// Signed 32-bit arithmetic that throws EIntOverflow("Integer overflow") instead of wrapping.
int32_t checkedAdd(int32_t a, int32_t b);
int32_t checkedSub(int32_t a, int32_t b);
int32_t checkedMul(int32_t a, int32_t b);

// Code page 1252 <-> UTF-8, for the view only. The five bytes that code page 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control code points of the same value, so every byte
// survives the round trip. Whatever cannot be expressed in code page 1252, and every malformed UTF-8
// sequence, becomes '?'.
std::string cp1252ToUtf8(std::string_view s);
std::string utf8ToCp1252(std::string_view s);

}  // namespace plat
