/*
 * Opens files for the data-file classes and keeps the registry of mesh formats. Extensions pass
 * through Lower both when added and when searched, so lookups ignore case and a leading dot.
 * FindFromFileName cuts the extension off a path and hands it to FindExt, which scans the newest
 * entries first.
 */
#include "scene/VectorFile.h"

#include <fstream>

namespace scene {

namespace {
std::string Lower(std::string s)
{
    // Only one leading dot is dropped and only ASCII A to Z are lowered, so ".STL" gives "stl".
    if (!s.empty() && s[0] == '.') s.erase(0, 1);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

void TDataFile::LoadFromFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EVectorFileError("Cannot open file: " + fileName);
    LoadFromStream(in);
}

void TDataFile::SaveToFile(const std::string& fileName)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw EVectorFileError("Cannot create file: " + fileName);
    SaveToStream(out);
    // Flushing before the check makes buffered write errors show in the stream state.
    out.flush();
    if (!out) throw EVectorFileError("Cannot write file: " + fileName);
}

void TVectorFileFormatsList::Add(const std::string& extension, const std::string& description,
                                 TDataFileCapabilities capabilities, TVectorFileFactory create)
{
    m_Items.push_back({Lower(extension), description, capabilities, std::move(create)});
}

const TVectorFileFormat* TVectorFileFormatsList::FindExt(const std::string& extension,
                                                         TDataFileCapabilities needed) const
{
    const std::string ext = Lower(extension);
    // Scanning from the end lets a later Add for the same extension win; needed 0 matches every
    // entry.
    for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
        if (it->Extension == ext && (it->Capabilities & needed) == needed) return &*it;
    return nullptr;
}

const TVectorFileFormat* TVectorFileFormatsList::FindFromFileName(const std::string& fileName,
                                                                  TDataFileCapabilities needed) const
{
    auto slash = fileName.find_last_of("/\\");
    auto dot = fileName.find_last_of('.');
    // A dot before the last separator lies in a folder name, as in "a.b/model", so there is no
    // extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    return FindExt(fileName.substr(dot + 1), needed);
}

TVectorFileFormatsList& GetVectorFileFormats()
{
    static TVectorFileFormatsList list;
    return list;
}

}  // namespace scene
