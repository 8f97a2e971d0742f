/*
 * Reads the whole file into one Line record per line, each parsed into kind, name and value; reads
 * find a key by scanning from its section's header to the next header, and each write edits or
 * inserts a Line and rewrites the file from all the records, so untouched lines, the byte order
 * mark and each line's ending come back byte for byte.
 */
#include "platform/IniFile.h"

#include "platform/Format.h"
#include "platform/TextCase.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string TrimWs(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

std::string NoBreaks(std::string s)
{
    for (auto& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path))
{
    std::ifstream in(path_, std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string all = ss.str();
    // The UTF-8 byte order mark is dropped from the text and remembered so that Save writes it
    // back.
    if (all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        bom_ = true;
        all.erase(0, 3);
    }
    // CR LF, LF and a lone CR all end a line; each line keeps its own ending.
    bool firstEol = true;
    size_t pos = 0;
    while (pos < all.size()) {
        size_t br = all.find_first_of("\r\n", pos);
        Line l;
        l.text = all.substr(pos, br == std::string::npos ? std::string::npos : br - pos);
        if (br == std::string::npos) {
            pos = all.size();
        } else {
            // CR LF counts as one ending; a CR followed by anything else, or last in the file, is
            // a lone CR of length 1.
            size_t len = all.compare(br, 2, "\r\n") == 0 ? 2 : 1;
            l.eol = all.substr(br, len);
            pos = br + len;
            if (firstEol) eol_ = l.eol;
            firstEol = false;
        }
        Parse(l);
        lines_.push_back(std::move(l));
    }
}

void TIniFile::Parse(Line& l)
{
    const std::string& text = l.text;
    size_t first = text.find_first_not_of(" \t");
    // A header needs '[' as its first non-blank and a ']' after it; the name is everything up to
    // the last ']', untrimmed, so "[a]b]" names "a]b".
    if (first != std::string::npos && text[first] == '[') {
        size_t close = text.rfind(']');
        if (close != std::string::npos && close > first) {
            l.kind = 1;
            l.name = text.substr(first + 1, close - first - 1);
        }
    } else if (first != std::string::npos && text[first] != ';' && text[first] != '#') {
        // The first '=' splits, so "a=b=c" is key "a" with value "b=c"; the value keeps its
        // blanks, so "k = 5" reads as " 5".
        size_t eq = text.find('=');
        if (eq != std::string::npos) {
            l.kind = 2;
            l.name = TrimWs(text.substr(0, eq));
            l.value = text.substr(eq + 1);
        }
    }
    l.folded = FoldCase(l.name);
}

int TIniFile::FindSection(const std::string& section) const
{
    const std::string folded = FoldCase(section);
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == 1 && lines_[i].folded == folded) return static_cast<int>(i);
    return -1;
}

int TIniFile::FindKey(int header, const std::string& key) const
{
    if (header < 0) return -1;
    const std::string folded = FoldCase(key);
    // The scan ends at the next header; a key repeated within the section gives its first line.
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && lines_[i].kind != 1; ++i)
        if (lines_[i].kind == 2 && lines_[i].folded == folded) return static_cast<int>(i);
    return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    int k = FindKey(FindSection(section), key);
    return k < 0 ? def : lines_[static_cast<size_t>(k)].value;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const
{
    int k = FindKey(FindSection(section), key);
    return k < 0 ? def : TextToIntDef(lines_[static_cast<size_t>(k)].value, def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string v = NoBreaks(value);
    int header = FindSection(section);
    if (header < 0) {
        // A blank line separates the new section, unless the file is empty or already ends in a
        // blank line.
        if (!lines_.empty() && !lines_.back().text.empty()) Insert(lines_.size(), "");
        std::string name = "[";
        name += NoBreaks(section);
        name += ']';
        Insert(lines_.size(), name);
        header = static_cast<int>(lines_.size()) - 1;
    }
    int k = FindKey(header, key);
    if (k >= 0) {
        // Only the value changes: blanks around the name and the line end stay.
        Line& l = lines_[static_cast<size_t>(k)];
        // A key line always holds '=', so the name part, blanks included, is kept and everything
        // after the first '=' is replaced.
        l.text = l.text.substr(0, l.text.find('=') + 1) + v;
        l.value = v;
    } else {
        // After the section's last non-blank line.
        size_t at = static_cast<size_t>(header) + 1;
        // Blank lines at the section's end stay after the new key: header 0, key 1, blank 2,
        // header 3 gives at = 2.
        for (size_t i = at; i < lines_.size() && lines_[i].kind != 1; ++i)
            if (!TrimWs(lines_[i].text).empty()) at = i + 1;
        Insert(at, NoBreaks(key) + "=" + v);
    }
    Save();
}

void TIniFile::Insert(size_t at, std::string text)
{
    // A last line without a line end gets one before anything follows it.
    if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = eol_;
    Line l;
    l.text = std::move(text);
    l.eol = eol_;
    Parse(l);
    lines_.insert(lines_.begin() + static_cast<long>(at), std::move(l));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::Save() const
{
    std::string all;
    if (bom_) all += "\xEF\xBB\xBF";
    for (const auto& l : lines_) {
        all += l.text;
        all += l.eol;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    if (out) out.write(all.data(), static_cast<std::streamsize>(all.size()));
    if (out) out.flush();
    // Failure to open, write or flush throws, naming the path.
    if (!out) throw EIniError("Nelze zapsat do souboru '" + path_ + "'.");
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> r;
    for (const auto& l : lines_)
        if (l.kind == 1) r.push_back(l.name);
    return r;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> r;
    int header = FindSection(section);
    if (header < 0) return r;
    for (size_t i = static_cast<size_t>(header) + 1; i < lines_.size() && lines_[i].kind != 1; ++i)
        if (lines_[i].kind == 2) r.push_back(lines_[i].name);
    return r;
}

bool TIniFile::SectionExists(const std::string& section) const
{
    // A header with no key lines gives false.
    return !ReadSection(section).empty();
}

}  // namespace platform
