/*
 * Turns the texts of the two layer-range boxes into layer numbers and fits them to the layer count
 * and the selected mode. UpravRozsah reads both texts through CisloVrstvy, pulls them into range,
 * then applies the mode's rule.
 */
#include "workbench/core/Vrstvy.h"

#include "platform/Format.h"

#include <algorithm>
#include <limits>

namespace core {

int CisloVrstvy(const std::string& Text)
{
    int v = 0;
    if (platform::TryTextToInt(Text, v)) return v;
    // The text is no integer. If it is all digits after at most one sign, it only overflowed, and
    // its sign picks INT_MIN or INT_MAX. Any other text gives 1, including an empty one or a lone
    // sign.
    std::string_view s = Text;
    const bool minus = !s.empty() && s.front() == '-';
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return 1;
    return minus ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

TRozsahVrstev UpravRozsah(const std::string& TextOd, const std::string& TextDo, int Posledni, TRezimVrstev Rezim,
                          TZdrojZmeny Zdroj)
{
    // The lower bound is tested first, so with Posledni below 1 the result is Posledni.
    auto pull = [Posledni](int v) {
        if (v < 1) v = 1;
        if (v > Posledni) v = Posledni;
        return v;
    };
    TRozsahVrstev r{pull(CisloVrstvy(TextOd)), pull(CisloVrstvy(TextDo))};
    if (Rezim == TRezimVrstev::Jeden) r.Do = r.Od;
    if (Rezim == TRezimVrstev::OdDo) {
        // Example: in range mode, Od typed as 7 with Do at 5 gives 5..5. The same texts sent by
        // Jiny stay 7..5.
        if (Zdroj == TZdrojZmeny::Od && r.Od > r.Do) r.Od = r.Do;
        if (Zdroj == TZdrojZmeny::Do && r.Do < r.Od) r.Do = r.Od;
    }
    return r;
}

}  // namespace core
