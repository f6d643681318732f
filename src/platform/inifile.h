#pragma once
// A profile (INI) text file. The file is read once when the object is made (a missing or unreadable
// file reads as empty, and reading never creates it); every write rewrites the whole file through a
// temporary file of its own beside it (replaceFile), synced and renamed over the old one, so the file
// on disk is always either the old or the new text.
//
// Conventions: a section line is "[name]" (blanks before "[" allowed), a key line "key=value" with
// the key before the first "="; section and key names are matched ignoring ASCII case, the first
// match wins; spaces and tabs around names and values are not part of them; lines starting with ";"
// are comments. Lines before the first section, comments, blank lines and junk are kept as they are.
// Lines are read with CR LF, LF or CR endings and written with CR LF. Bytes are kept (code page 1252).
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string path);
    // Read from one file, written to another (the files folder's read and write places).
    TIniFile(std::string readPath, std::string writePath);

    const std::string& fileName() const { return path_; }

    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // The value as plat::toIntDef reads it (decimal with a sign, or hexadecimal after "$", "x" or "0x",
    // within signed 32 bits); a missing key, an empty value or any other text gives def.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // The key names of the section in file order; empty when there is no such section.
    std::vector<std::string> readSection(std::string_view section) const;
    bool sectionExists(std::string_view section) const;

    // A new key goes after the last key line of its section, a new section at the end of the file;
    // an existing key gets its value replaced in place (its line keeps the key as the file spells it,
    // the rest of the line is rewritten). Line breaks in names or values would break
    // the file's structure, so each CR or LF in them is written as a blank.
    // A refused write throws EInOutError("Unable to write to <path>"); file and object stay as they were.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Removes the section line and every line up to the next section.
    void eraseSection(std::string_view section);
    void deleteKey(std::string_view section, std::string_view key);

    // The file exists but could not be read: it reads as empty and every write is refused.
    bool unreadable() const { return unreadable_; }

private:
    struct Range {
        size_t header;  // index of the section line
        size_t end;     // one past its last line (the next section line or the end)
    };
    bool findSection(std::string_view section, Range& range) const;
    // Index of the key line in the section, or npos.
    size_t findKey(const Range& range, std::string_view key) const;
    void save(const std::vector<std::string>& lines) const;

    std::string path_;
    std::string writePath_;
    // The file exists but could not be read.
    bool unreadable_ = false;
    std::vector<std::string> lines_;
};
