#pragma once
// The settings key: 56 random non-zero bytes in a key file beside the ini file, made on first use.
// Every reader and writer of the ini file takes its key from here, so a password written by one reads
// back in the other. The key is never logged or shown.
#include <cstddef>
#include <functional>
#include <string>

#include "settings/encryptedvalue.h"

inline constexpr const char* SettingsKeyFileName = "kalvoren.key";

// Fills the buffer with random bytes; throws EInOutError when no random source answers.
using RandomSource = std::function<void(unsigned char* buffer, std::size_t length)>;

// The system's random source (getrandom, or /dev/urandom where that is missing).
void systemRandomBytes(unsigned char* buffer, std::size_t length);

// 56 bytes of 1 to 255 from the source. Zero bytes are drawn again, which keeps the other 255 values
// equally likely.
CipherKeyArray makeSettingsKey(const RandomSource& source);

// Reads folder/kalvoren.key, or creates it (owner-only, written whole under a temporary name and then
// linked into place, so a crash leaves no half key and a key made meanwhile by another process wins).
// A key file that does not hold exactly 56 non-zero bytes, or that is not a regular file of the user's
// own without group or other permissions (readKeyFile), is never read further or overwritten, since the
// password stored under it would be lost with it: it raises EInOutError with a line that says how to
// mend it, as does a file that cannot be read or made.
CipherKeyArray loadOrCreateSettingsKey(const std::string& folder,
                                       const RandomSource& source = systemRandomBytes);
