#pragma once
// The time of day in the user's long time format, as the log lines carry it.
#include <ctime>
#include <string>

namespace statuslog {

// The locale's time format (LC_TIME, nl_langinfo(T_FMT)) applied to time, converted from the locale's
// character set to code page 1252. "%H:%M:%S" in the C locale; "02:05:09 PM" in en_US.
std::string longTimeText(const std::tm& time);

// Text in a locale's character set (nl_langinfo(CODESET)) as code page 1252; what code page 1252
// cannot hold becomes '?'.
std::string localeTextToCp1252(const std::string& text, const char* codeset);

}  // namespace statuslog
