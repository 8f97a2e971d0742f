// File-system helpers and the folders the program looks in.
#pragma once

#include <string>

namespace platform {

// The user's application-data folder: $XDG_CONFIG_HOME, else $HOME/.config;
// empty when neither gives anything. No trailing separator.
std::string AppDataFolder();
// Folder of the running executable, ending with '/'.
std::string ExeFolder();

bool FileExists(const std::string& path);       // a regular file (or link to one)
bool DirectoryExists(const std::string& path);
// Creates the folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& path);

// The path made absolute against the current folder, links left as they are
// (".." stays, "." parts and doubled separators go); "" stays "".
std::string AbsolutePath(const std::string& path);

// Folder part without the trailing separator ("" for a bare name).
std::string ExtractFileDir(const std::string& path);
// Name part after the last separator.
std::string ExtractFileName(const std::string& path);
// Extension from the last '.' of the name part, dot included; "" without one.
std::string ExtractFileExt(const std::string& path);
// The path with its extension replaced (ext given with its dot, or "").
std::string ChangeFileExt(const std::string& path, const std::string& ext);

std::string LowerAscii(std::string s);
// Without characters of code 32 and below at either end.
std::string Trim(const std::string& s);

}  // namespace platform
