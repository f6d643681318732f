// A settings file as it is found on disk: the bytes are written to a scratch file and read by
// TIniFile, then every section and key the lines name is looked up.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/inifile.h"
#include "platform/text.h"
#include "support/fuzzcheck.h"

namespace {

// Bounds the lookups of one input; each is a linear scan of the file.
constexpr std::size_t MaxLookups = 64;
// No value read from a line holds a line end.
const std::string Missing = "\n";

const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string t = std::string(dir && *dir ? dir : "/tmp") + "/veskarn-fuzz-ini-XXXXXX";
        const int fd = mkstemp(t.data());
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(scratchPath().c_str()); });
        return t;
    }();
    return path;
}

void writeScratch(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(scratchPath().c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

// The names a line may stand for, found the plain way: the text between "[" and "]", the text
// before "=". The reader decides which of them are real.
void candidates(const std::string& line, std::vector<std::string>& sections, std::vector<std::string>& keys) {
    const std::size_t open = line.find('[');
    const std::size_t close = line.find(']');
    if (open != std::string::npos && close != std::string::npos && open < close)
        sections.push_back(line.substr(open + 1, close - open - 1));
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) keys.push_back(line.substr(0, eq));
}

struct Entry {
    std::string section, key, value;
};

// Names as the reader compares them: without the spaces and tabs at either end, a-z as A-Z.
bool sameName(std::string_view a, std::string_view b) {
    const auto blanks = [](std::string_view s) {
        const std::size_t first = s.find_first_not_of(" \t");
        return first == std::string_view::npos ? std::string_view()
                                               : s.substr(first, s.find_last_not_of(" \t") - first + 1);
    };
    return plat::sameText(blanks(a), blanks(b));
}

// A value written in place changes that key alone, and the file written reads back the same.
void checkWrite(const std::vector<Entry>& entries, std::size_t which) {
    const std::string written = " new\rvalue\n";
    const std::string reads = "new value";
    const Entry& target = entries[which];
    TIniFile ini(scratchPath());
    ini.writeString(target.section, target.key, written);
    const TIniFile reread(scratchPath());
    for (const Entry& e : entries) {
        const bool same = sameName(e.section, target.section) && sameName(e.key, target.key);
        const std::string expected = same ? reads : e.value;
        FUZZ_CHECK(ini.readString(e.section, e.key, Missing) == expected);
        FUZZ_CHECK(reread.readString(e.section, e.key, Missing) == expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeScratch(data, size);
    const TIniFile ini(scratchPath());
    FUZZ_CHECK(!ini.unreadable());

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = plat::splitLines(bytes);
    std::vector<std::string> sections, keys;
    for (const std::string& line : lines) candidates(line, sections, keys);
    sections.push_back("");

    // The reader's line splitting survives the writer's line ends.
    FUZZ_CHECK(plat::splitLines(plat::joinLinesCrLf(lines)) == lines);

    std::vector<Entry> entries;
    std::size_t lookups = 0;
    for (const std::string& section : sections) {
        if (++lookups > MaxLookups) break;
        const std::vector<std::string> listed = ini.readSection(section);
        FUZZ_CHECK(listed.size() <= lines.size());
        FUZZ_CHECK(listed.empty() || ini.sectionExists(section));
        // Names match without regard to ASCII case.
        FUZZ_CHECK(ini.sectionExists(section) == ini.sectionExists(plat::upperAscii(section)));
        for (const std::string& key : listed) {
            if (++lookups > MaxLookups) break;
            FUZZ_CHECK(!key.empty() && bytes.find(key) != std::string::npos);
            const std::string value = ini.readString(section, key, Missing);
            FUZZ_CHECK(value != Missing && bytes.find(value) != std::string::npos);
            FUZZ_CHECK(ini.readString(plat::lowerAscii(section), plat::upperAscii(key), Missing) == value);
            FUZZ_CHECK(ini.readInteger(section, key, 7) == plat::toIntDef(value, 7));
            entries.push_back({section, key, value});
        }
        for (const std::string& key : keys) {
            if (++lookups > MaxLookups) break;
            const std::string value = ini.readString(section, key, Missing);
            FUZZ_CHECK(value == Missing || bytes.find(value) != std::string::npos);
        }
    }
    if (!entries.empty()) checkWrite(entries, bytes.size() % entries.size());
    return 0;
}
