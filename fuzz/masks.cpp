// A mask and a text (friend masks from friends.lst and the dialogs, names from the game servers):
// the input up to its first zero byte is the mask, the rest the text.
#include "platform/masks.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "support/fuzzcheck.h"

namespace {

std::string flipCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return text;
}

// The plain dynamic-programming match of "*" and "?", for masks without sets: the text's prefix of
// length j matches the mask's prefix of length i.
bool referenceMatch(const std::string& mask, const std::string& text) {
    std::vector<char> row(text.size() + 1, 0), next(text.size() + 1, 0);
    row[0] = 1;
    for (char m : mask) {
        next.assign(text.size() + 1, 0);
        for (std::size_t j = 0; j <= text.size(); ++j) {
            if (m == '*') {
                next[j] = row[j] || (j > 0 && next[j - 1]);
            } else if (j > 0 && row[j - 1]) {
                next[j] =
                    m == '?' || plat::sameText(std::string_view(&m, 1), std::string_view(&text[j - 1], 1));
            }
        }
        row.swap(next);
    }
    return row[text.size()];
}

bool compiles(const std::string& mask) {
    try {
        TMask{mask};
        return true;
    } catch (const EMaskException& e) {
        // The one error masks have: "'<mask>' is an invalid mask at (<n>)", n a "[" of the mask.
        const std::string head = "'" + mask + "' is an invalid mask at (";
        const std::string message = e.what();
        FUZZ_CHECK(message.compare(0, head.size(), head) == 0 && message.back() == ')');
        const int at = plat::toIntDef(message.substr(head.size(), message.size() - head.size() - 1), 0);
        FUZZ_CHECK(at >= 1 && static_cast<std::size_t>(at) <= mask.size() && mask[at - 1] == '[');
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string mask = input.substr(0, zero);
    const std::string text = zero == std::string::npos ? std::string() : input.substr(zero + 1);

    if (!compiles(mask)) return 0;
    const TMask compiled(mask);
    const bool matched = compiled.matches(text);
    FUZZ_CHECK(plat::matchesMask(text, mask) == matched);
    FUZZ_CHECK(compiled.matches(flipCase(text)) == matched);
    if (mask.find('[') == std::string::npos) FUZZ_CHECK(matched == referenceMatch(mask, text));
    // Without wildcards a mask is the text itself, a-z without regard to case.
    if (mask.find_first_of("*?[") == std::string::npos) FUZZ_CHECK(matched == plat::sameText(mask, text));
    // A star at either end can only widen what matches.
    if (matched) {
        FUZZ_CHECK(TMask("*" + mask).matches(text));
        FUZZ_CHECK(TMask(mask + "*").matches(text));
        FUZZ_CHECK(TMask("*" + mask).matches("x" + text));
        FUZZ_CHECK(TMask(mask + "*").matches(text + "x"));
    }
    return 0;
}
