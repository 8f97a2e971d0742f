// What a step of a job may take, and the texts that say it did not fit.
#pragma once

#include "platform/Memory.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace core {

// Without Zbyva the step counts what it makes against Rozpocet; with it,
// Zbyva tells what the process may still take as really measured
// (everything the job allocates included), and Rozpocet is the room there was
// at the start, which the messages name.
struct TPamet {
    std::uint64_t Rozpocet = std::numeric_limits<std::uint64_t>::max();  // bytes
    std::function<std::uint64_t()> Zbyva;
};

// Counts what the process really takes against the room the watch found;
// the watch must outlive the use of pamet.
void HlidejPamet(TPamet& pamet, const platform::TMemoryWatch& hlidac);

// a + b, no more than what 64 bits hold.
std::uint64_t Soucet(std::uint64_t a, std::uint64_t b);

// Whole megabytes: what is needed rounded up, what is there rounded down.
long long MBNahoru(std::uint64_t b);
long long MBDolu(std::uint64_t b);

// Every out-of-memory text begins so.
inline constexpr const char* ZacatekZpravyPameti = "Nedostatek paměti: ";

// An allocation failed in the middle of `co` (what the user asked for, in
// the accusative: "řezání", "generování G-kódu", ...): the text of the box
// that says so instead of the run time's own.
std::string ZpravaSelhaniPameti(const std::string& co);

// A step stopped because what it makes would not fit; the text names what
// could not be done.
class EPamet : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace core
