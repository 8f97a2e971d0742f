// The text filter of the edit boxes, free of any toolkit so that headless
// code can apply exactly what a box would show.
#pragma once

#include <string>
#include <string_view>

namespace controls {

enum class TTypeEdit { teFloat, teInteger, teHex, teString, teFile };

// The text a box of this kind keeps of `text` (UTF-8 in, UTF-8 out).
// `decSep` is ',' or '.'.
std::string FilterBoxText(const std::string& text, TTypeEdit kind, bool enableMinus, char decSep);

// The same filter on UTF-16 text, as the edit box holds it. `decSep` may be
// any character: the system locale's separator need not be ',' or '.'.
std::u16string FilterBoxText(std::u16string_view text, TTypeEdit kind, bool enableMinus, char16_t decSep);

// Whether a file-name box refuses the character (only codes 32..127 can be).
bool IsForbiddenFileChar(char32_t c, bool enableMinus);

// Whether the character belongs to what a box of this kind accepts: the
// digits and signs of the numeric kinds, anything not forbidden in a file
// name, anything at all in a text box. A hexadecimal box never takes "-".
bool InBoxCharSet(char32_t c, TTypeEdit kind, bool enableMinus);

}  // namespace controls
