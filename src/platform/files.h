#pragma once
// Whole-file reading and atomic replacement, and the line splitting of the program's text files.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

bool fileExists(const std::string& path);

// Reads the whole file. Throws EInOutError when it exists but cannot be read.
std::string readWholeFile(const std::string& path);

// The temporary file of a replacement is the file's name, "." and this many characters.
constexpr std::size_t TempSuffixLength = 12;

// Replaces the file with data atomically: a temporary file of this write's own in the same folder
// (made with O_EXCL), written and synced, then renamed over the old one; two writers of one file
// each land whole or fail cleanly, so a crash leaves either the old file or the new one, never half of
// one. Keeps the old file's permission bits; a new file gets `newMode` less the umask. Throws
// EInOutError(failureMessage, or "Unable to write to " + path when empty) and leaves the old file.
void replaceFile(const std::string& path, std::string_view data, unsigned newMode = 0666,
                 const std::string& failureMessage = {});

// Text lines: CR LF, a lone CR or a lone LF ends a line; a last line without a line end counts.
std::vector<std::string> splitLines(std::string_view text);

// The lines each followed by CR LF.
std::string joinLinesCrLf(const std::vector<std::string>& lines);

}  // namespace plat
