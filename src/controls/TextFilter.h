// The text filter of the edit boxes, free of any toolkit so that headless
// code can apply exactly what a box would show.
#pragma once

#include <string>

namespace controls {

enum class TTypeEdit { teFloat, teInteger, teHex, teString, teFile };

// The text a box of this kind keeps of `text` (UTF-8 in, UTF-8 out).
// `decSep` is ',' or '.'.
std::string FilterBoxText(const std::string& text, TTypeEdit kind, bool enableMinus, char decSep);

}  // namespace controls
