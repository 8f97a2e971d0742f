/*
 * Both FilterBoxText overloads forward to the Filter template, which walks code units and asks
 * InBoxCharSet or IsForbiddenFileChar about each one. A text box keeps its input unchanged, and a
 * file-name box drops only forbidden characters. The numeric kinds also keep a minus only at the
 * very start and turn the first ',' or '.' into the separator.
 */
#include "controls/TextFilter.h"

namespace controls {

namespace {

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char32_t c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Going through unsigned char makes UTF-8 bytes above 127 come out as 128..255, not negative
// codes.
char32_t Code(char c) { return static_cast<unsigned char>(c); }
char32_t Code(char16_t c) { return c; }

// Works on code units: the numeric kinds keep only ASCII and a file name
// refuses only ASCII, so UTF-8 bytes and UTF-16 units (surrogates included)
// give the same result as whole characters would.
template <class Ch>
std::basic_string<Ch> Filter(std::basic_string_view<Ch> text, TTypeEdit kind, bool enableMinus, Ch decSep)
{
    using Str = std::basic_string<Ch>;
    if (kind == TTypeEdit::teString) return Str(text);
    if (kind == TTypeEdit::teHex) enableMinus = false;

    Str r;
    r.reserve(text.size());
    if (kind == TTypeEdit::teFile) {
        for (Ch c : text)
            if (!IsForbiddenFileChar(Code(c), enableMinus)) r.push_back(c);
        return r;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = Code(text[i]);
        if (c > 255 || !InBoxCharSet(c, kind, enableMinus)) continue;
        if (c == '-') {
            // The position checked is that of the input, so "x-5" in an integer box gives "5": the
            // minus was not first, even though the 'x' is dropped.
            if (i == 0) r.push_back(text[i]);
        } else if (c == ',' || c == '.') {
            // Example with decSep ',': "1.2,3" gives "1", then ",", then "2"; the second separator
            // is dropped and "3" follows, giving "1,23".
            if (r.find(decSep) == Str::npos) r.push_back(decSep);
        } else {
            r.push_back(text[i]);
        }
    }
    return r;
}

}  // namespace

bool IsForbiddenFileChar(char32_t c, bool enableMinus)
{
    if (c == '-') return !enableMinus;
    return std::u32string_view(U" \"%'*,./:;<=>?\\|").find(c) != std::u32string_view::npos;
}

bool InBoxCharSet(char32_t c, TTypeEdit kind, bool enableMinus)
{
    switch (kind) {
    case TTypeEdit::teFloat: return IsDigit(c) || c == ',' || c == '.' || (enableMinus && c == '-');
    case TTypeEdit::teInteger: return IsDigit(c) || (enableMinus && c == '-');
    case TTypeEdit::teHex: return IsDigit(c) || IsHexLetter(c);
    case TTypeEdit::teFile: return !IsForbiddenFileChar(c, enableMinus);
    case TTypeEdit::teString: return true;
    }
    return true;
}

std::string FilterBoxText(const std::string& text, TTypeEdit kind, bool enableMinus, char decSep)
{
    return Filter<char>(text, kind, enableMinus, decSep);
}

std::u16string FilterBoxText(std::u16string_view text, TTypeEdit kind, bool enableMinus, char16_t decSep)
{
    return Filter<char16_t>(text, kind, enableMinus, decSep);
}

}  // namespace controls
