// The list controls' text order: ICU's root collator over the code page 1252 texts.
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"

namespace plat {

namespace {

// Root collation as it comes (punctuation and symbols not ignorable, so they sort before digits and
// letters), lower case first. Tertiary: case counts only after letters and accents; secondary: it
// never counts.
UCollator* openCollator(UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("", &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, strength, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    ucol_setAttribute(collator, UCOL_CASE_FIRST, UCOL_LOWER_FIRST, &status);
    if (U_FAILURE(status)) {
        // Without its collation data ICU is not installed properly; no list could be ordered.
        std::fprintf(stderr, "ICU root collator: %s\n", u_errorName(status));
        std::abort();
    }
    return collator;
}

// Created once for the whole run; comparing never changes them.
const UCollator* fullCollator() {
    static UCollator* const collator = openCollator(UCOL_TERTIARY);
    return collator;
}

const UCollator* caseBlindCollator() {
    static UCollator* const collator = openCollator(UCOL_SECONDARY);
    return collator;
}

// Each code page 1252 byte is one UTF-16 unit; the table is built from the code page's UTF-8 form.
const std::array<UChar, 256>& utf16Units() {
    static const std::array<UChar, 256> units = [] {
        std::array<UChar, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const std::string utf8 = cp1252ToUtf8(std::string(1, char(b)));
            UErrorCode status = U_ZERO_ERROR;
            int32_t length = 0;
            u_strFromUTF8(&table[b], 1, &length, utf8.data(), int32_t(utf8.size()), &status);
        }
        return table;
    }();
    return units;
}

// Reused buffers: a sort converts thousands of texts and should not allocate for each.
const std::u16string& toUtf16(std::string_view s, std::u16string& buffer) {
    const auto& units = utf16Units();
    buffer.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i) buffer[i] = units[static_cast<unsigned char>(s[i])];
    return buffer;
}

int collate(const UCollator* collator, std::string_view a, std::string_view b) {
    thread_local std::u16string ua, ub;
    toUtf16(a, ua);
    toUtf16(b, ub);
    return ucol_strcoll(collator, ua.data(), int32_t(ua.size()), ub.data(), int32_t(ub.size()));
}

int compareBytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return (c > 0) - (c < 0);
}

}  // namespace

int localeCompare(std::string_view a, std::string_view b) {
    if (const int order = collate(fullCollator(), a, b)) return order;
    return compareBytes(a, b);
}

int localeCompareText(std::string_view a, std::string_view b) {
    if (const int order = collate(caseBlindCollator(), a, b)) return order;
    return compareAnsiText(a, b);
}

std::string localeSortKey(std::string_view s) {
    thread_local std::u16string units;
    toUtf16(s, units);
    std::string key(s.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t length = ucol_getSortKey(fullCollator(), units.data(), int32_t(units.size()),
                                               reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (length <= int32_t(key.size())) {
            // The collation key ends with its 0 byte and holds no other; the text itself follows, so
            // texts the collation leaves equal are ordered by their bytes, as localeCompare does.
            key.resize(size_t(length));
            key.append(s);
            return key;
        }
        key.resize(size_t(length));
    }
}

}  // namespace plat
