/*
 * Helpers for memory budgets: binding a TPamet to a memory watch, addition that stops at the
 * 64-bit maximum, megabyte rounding, and the failure text.
 */
#include "workbench/core/Pamet.h"

namespace core {

void HlidejPamet(TPamet& pamet, const platform::TMemoryWatch& hlidac)
{
    pamet.Rozpocet = hlidac.Room();
    pamet.Zbyva = [&hlidac] { return hlidac.Left(); };
}

std::uint64_t Soucet(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Example: 1048577 bytes (1 MiB + 1) gives 2 rounded up and 1 rounded down.
long long MBNahoru(std::uint64_t b) { return static_cast<long long>((b >> 20) + ((b & ((1u << 20) - 1)) != 0)); }
long long MBDolu(std::uint64_t b) { return static_cast<long long>(b >> 20); }

std::string ZpravaSelhaniPameti(const std::string& co)
{
    return std::string(ZacatekZpravyPameti) + "nelze dokončit " + co + ".";
}

}  // namespace core
