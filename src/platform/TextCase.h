// Letter case of UTF-8 names (INI sections and keys, profile names).
#pragma once

#include <string>

namespace platform {

// The text with every letter of the Latin, Greek, Cyrillic and Armenian
// scripts replaced by its simple case fold; other characters and bytes that
// are no valid UTF-8 stay as they are.
std::string FoldCase(const std::string& s);

// Equal when the case folds are equal: "VÝCHOZÍ" matches "Výchozí".
bool SameText(const std::string& a, const std::string& b);

}  // namespace platform
