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

// The order of sorted list controls (what Win32 lstrcmpA gave the program):
//  1. the texts compared byte by byte after code page 1252 upper-casing (ansiUpperChar), unsigned,
//     a prefix before the longer text;
//  2. on a tie, at the first position where the two differ only in case, the lower-case one first.
// Bytes are not weighted further (punctuation keeps its code page position). Returns <0, 0 or >0;
// it is 0 only for identical texts.
int localeCompare(std::string_view a, std::string_view b);
// Step 1 alone: the case-insensitive order of sorted list boxes and case-insensitive name lookups.
int localeCompareText(std::string_view a, std::string_view b);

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
