#include "statuslog/timestamp.h"

#include <iconv.h>
#include <langinfo.h>

#include <cstring>
#include <vector>

#include "platform/text.h"

namespace statuslog {
namespace {

// The text as UTF-8: read through iconv, unless it is UTF-8 or ASCII already; unchanged when iconv
// cannot read it.
std::string toUtf8(const std::string& text, const char* codeset) {
    if (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0) return text;
    iconv_t converter = iconv_open("UTF-8", codeset);
    if (converter == iconv_t(-1)) return text;
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* to = out.data();
    size_t outLeft = out.size();
    const bool converted = iconv(converter, &in, &inLeft, &to, &outLeft) != size_t(-1);
    iconv_close(converter);
    if (!converted) return text;
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string localeTextToCp1252(const std::string& text, const char* codeset) {
    return plat::utf8ToCp1252(toUtf8(text, codeset));
}

std::string longTimeText(const std::tm& time) {
    const char* format = nl_langinfo(T_FMT);
    if (!format || !*format) format = "%H:%M:%S";
    // Room for the longer forms of other locales (names of the day part, words between the numbers);
    // strftime gives 0 while the text does not fit.
    std::vector<char> buffer(64);
    size_t length = 0;
    while ((length = std::strftime(buffer.data(), buffer.size(), format, &time)) == 0 && buffer.size() < 1024)
        buffer.resize(buffer.size() * 2);
    return localeTextToCp1252(std::string(buffer.data(), length), nl_langinfo(CODESET));
}

}  // namespace statuslog
