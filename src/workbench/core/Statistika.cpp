/*
 * Sums the head paths into the dialog's figures: every entry's length, the count and node total of
 * G == 1 entries, and the highest layer; TextDelky turns millimetres into metres.
 */
#include "workbench/core/Statistika.h"

#include "platform/Format.h"

namespace core {

TStatistika Statistika(const std::vector<TDraha>& Lines)
{
    TStatistika s;
    for (const TDraha& d : Lines) {
        s.Delka += d.Delka;
        if (d.G == 1) {
            ++s.Polygony;
            s.Body += static_cast<long long>(d.Uzly.size());
        }
        if (d.Vrstva > s.Vrstvy) s.Vrstvy = d.Vrstva;
    }
    return s;
}

std::string TextDelky(double DelkaMm)
{
    return platform::Format("%1.3f m", DelkaMm / 1000);
}

}  // namespace core
