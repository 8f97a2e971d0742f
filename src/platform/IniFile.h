// INI settings files: sections of key=value lines. Section and key names match
// without regard to letter case (platform::FoldCase); values read back exactly
// as written. Lines may end in CR LF, LF or CR; a rewrite keeps each line's own.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A write that could not reach the file.
class EIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    // Reads the file once; a missing or unreadable file reads as empty.
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal integer; text that is no integer gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // An integer: 0 is False, any other True; no integer gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Each write replaces the value in place (or adds the key or section) and
    // rewrites the file at once, keeping every other line. Line breaks in a
    // value cannot be stored and become blanks. Throws EIniError on failure.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    // Section names in file order, as written there.
    std::vector<std::string> ReadSections() const;
    // Key names of a section in file order.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // A section counts when it holds at least one key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

private:
    struct Line {
        std::string text;     // the line as stored, without its line break
        std::string eol;      // its line break as read; empty on a last line without one
        int kind = 0;         // 0 other, 1 section header, 2 key
        std::string name;     // section or key name
        std::string folded;   // name's case fold, for matching
        std::string value;    // key value
    };
    static void Parse(Line& l);                                // kind, name and value from text
    void Insert(size_t at, std::string text);                  // a new line before index at
    int FindSection(const std::string& section) const;        // header line index or -1
    int FindKey(int header, const std::string& key) const;     // key line index or -1
    void Save() const;

    std::string path_;
    std::vector<Line> lines_;
    std::string eol_ = "\n";  // line end of new lines: the file's first, else LF
    bool bom_ = false;
};

}  // namespace platform
