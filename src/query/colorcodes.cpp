#include "query/colorcodes.h"

void StripColorCodes(std::string_view text, std::string& out) {
    out.resize(text.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^') {
            ++i;  // the code's own byte
            continue;
        }
        out[n++] = text[i];
    }
    out.resize(n);
}

std::string StripColorCodes(std::string_view text) {
    std::string out;
    StripColorCodes(text, out);
    return out;
}
