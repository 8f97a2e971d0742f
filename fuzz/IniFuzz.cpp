// The INI facility: whatever the file holds, writing one key changes that
// key only; every other key of every section reads back as before.
#include "FuzzTargets.h"

#include "platform/IniFile.h"
#include "platform/TextCase.h"

#include <map>
#include <utility>

namespace fuzz {

namespace {

using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;

// What a reader sees: the first section of each name, the first key of each
// name in it.
Snapshot Read(const platform::TIniFile& ini)
{
    Snapshot s;
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section))
            s.emplace(std::make_pair(platform::FoldCase(section), platform::FoldCase(key)),
                      ini.ReadString(section, key, ""));
    return s;
}

}  // namespace

int Ini(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    // The last two bytes choose the write; the rest is the file.
    const uint8_t pick = data[size - 2], valueByte = data[size - 1];
    size -= 2;
    const std::string path = WorkDir() + "/Param.cfg";
    WriteFile(path, data, size);
    const std::string before = ReadFile(path);

    platform::TIniFile ini(path);
    Snapshot snap = Read(ini);
    std::string section = "Nový", key = "Klíč";
    if (!snap.empty() && pick % 4 != 0) {
        auto it = snap.begin();
        std::advance(it, static_cast<long>(pick % snap.size()));
        // Names as the file writes them, so the write takes the first match.
        for (const std::string& s : ini.ReadSections())
            if (platform::FoldCase(s) == it->first.first) { section = s; break; }
        if (pick % 4 != 1)
            for (const std::string& k : ini.ReadSection(section))
                if (platform::FoldCase(k) == it->first.second) { key = k; break; }
    }
    const std::string value = "x=" + std::to_string(valueByte) + " ;[]\xC3\xA1";
    const bool existed = ini.ValueExists(section, key);
    const std::string old = ini.ReadString(section, key, "");
    ini.WriteString(section, key, value);
    FUZZ_CHECK(ini.ReadString(section, key, "?") == value, "the written value reads back at once");

    platform::TIniFile again(path);
    snap[{platform::FoldCase(section), platform::FoldCase(key)}] = value;
    FUZZ_CHECK(Read(again) == snap, "every other key reads back unchanged");
    // A changed value leaves every other byte alone.
    if (existed)
        FUZZ_CHECK(ReadFile(path).size() == before.size() - old.size() + value.size(), "only the value's bytes change");
    return 0;
}

}  // namespace fuzz

MORVELAN_FUZZ_TARGET(Ini)
