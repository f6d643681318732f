#include "platform/inifile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr size_t npos = std::string::npos;

std::string_view trimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// The section name when the line is a section line.
bool sectionName(std::string_view line, std::string_view& name) {
    const std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() != '[') return false;
    const size_t close = t.find(']');
    if (close == std::string_view::npos) return false;
    name = trimBlanks(t.substr(1, close - 1));
    return true;
}

// Key and value when the line is a key line (not a comment, with a non-empty name before "=").
bool keyLine(std::string_view line, std::string_view& key, std::string_view& value) {
    const std::string_view t = trimBlanks(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trimBlanks(t.substr(0, eq));
    value = trimBlanks(t.substr(eq + 1));
    return !key.empty();
}

std::string oneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

}  // namespace

TIniFile::TIniFile(std::string path) : TIniFile(path, path) {}

TIniFile::TIniFile(std::string readPath, std::string writePath)
    : path_(std::move(readPath)), writePath_(std::move(writePath)) {
    // A missing file reads as empty. One that exists but cannot be read also reads as empty, and is
    // never written over: the settings in it would be lost.
    if (!plat::fileExists(path_)) return;
    try {
        lines_ = plat::splitLines(plat::readWholeFile(path_));
    } catch (const EInOutError&) {
        unreadable_ = true;
    }
}

bool TIniFile::findSection(std::string_view section, Range& range) const {
    const std::string_view wanted = trimBlanks(section);
    std::string_view name;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (!sectionName(lines_[i], name) || !plat::sameText(name, wanted)) continue;
        size_t end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end], name)) ++end;
        range = {i, end};
        return true;
    }
    return false;
}

size_t TIniFile::findKey(const Range& range, std::string_view key) const {
    const std::string_view wanted = trimBlanks(key);
    std::string_view name, value;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (keyLine(lines_[i], name, value) && plat::sameText(name, wanted)) return i;
    }
    return npos;
}

std::string TIniFile::readString(std::string_view section, std::string_view key, std::string_view def) const {
    Range range;
    if (!findSection(section, range)) return std::string(def);
    const size_t at = findKey(range, key);
    if (at == npos) return std::string(def);
    std::string_view name, value;
    keyLine(lines_[at], name, value);
    return std::string(value);
}

int TIniFile::readInteger(std::string_view section, std::string_view key, int def) const {
    Range range;
    if (!findSection(section, range)) return def;
    const size_t at = findKey(range, key);
    if (at == npos) return def;
    std::string_view name, value;
    keyLine(lines_[at], name, value);
    return plat::toIntDef(value, def);
}

std::vector<std::string> TIniFile::readSection(std::string_view section) const {
    std::vector<std::string> keys;
    Range range;
    if (!findSection(section, range)) return keys;
    std::string_view name, value;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        if (keyLine(lines_[i], name, value)) keys.emplace_back(name);
    }
    return keys;
}

bool TIniFile::sectionExists(std::string_view section) const {
    Range range;
    return findSection(section, range);
}

void TIniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyText = oneLine(trimBlanks(key));
    std::string line = keyText + "=" + oneLine(value);
    std::vector<std::string> lines = lines_;
    Range range;
    if (!findSection(section, range)) {
        lines.push_back("[" + oneLine(trimBlanks(section)) + "]");
        lines.push_back(std::move(line));
    } else if (const size_t at = findKey(range, keyText); at != npos) {
        // Only the value changes; the key keeps the spelling the file has.
        std::string_view name, v;
        keyLine(lines_[at], name, v);
        lines[at] = std::string(name) + "=" + oneLine(value);
    } else {
        size_t insertAt = range.header + 1;
        std::string_view name, v;
        for (size_t i = range.header + 1; i < range.end; ++i) {
            if (keyLine(lines_[i], name, v)) insertAt = i + 1;
        }
        lines.insert(lines.begin() + std::ptrdiff_t(insertAt), std::move(line));
    }
    save(lines);
    lines_ = std::move(lines);
}

void TIniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, plat::intToStr(value));
}

void TIniFile::eraseSection(std::string_view section) {
    Range range;
    if (!findSection(section, range)) return;
    std::vector<std::string> lines = lines_;
    lines.erase(lines.begin() + std::ptrdiff_t(range.header), lines.begin() + std::ptrdiff_t(range.end));
    save(lines);
    lines_ = std::move(lines);
}

void TIniFile::deleteKey(std::string_view section, std::string_view key) {
    Range range;
    if (!findSection(section, range)) return;
    const size_t at = findKey(range, key);
    if (at == npos) return;
    std::vector<std::string> lines = lines_;
    lines.erase(lines.begin() + std::ptrdiff_t(at));
    save(lines);
    lines_ = std::move(lines);
}

void TIniFile::save(const std::vector<std::string>& lines) const {
    if (unreadable_) throw EInOutError("Unable to write to " + writePath_);
    plat::replaceFile(writePath_, plat::joinLinesCrLf(lines));
}
