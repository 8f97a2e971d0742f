// How much memory the process can still take.
#pragma once

#include <cstdint>

namespace platform {

// Bytes the process may still allocate without pushing the system into swap
// or past its own limits: the system's available memory (MemAvailable, else
// the free physical pages), lowered by the process's address-space limit and
// its control group's memory limit where those are set. UINT64_MAX when
// nothing can be read.
std::uint64_t AvailableMemory();

}  // namespace platform
