// Figures of the head paths of the last slicing, for the statistics dialog.
#pragma once

#include "workbench/core/Drahy.h"

#include <string>
#include <vector>

namespace core {

struct TStatistika {
    int Vrstvy = 0;          // the highest layer number
    long long Polygony = 0;  // entries that extrude
    long long Body = 0;      // their nodes together
    double Delka = 0;        // all entries' lengths in mm, travels included
};

TStatistika Statistika(const std::vector<TDraha>& Lines);
// The total length in metres: "%1.3f m" with "." whatever the locale.
std::string TextDelky(double DelkaMm);

}  // namespace core
