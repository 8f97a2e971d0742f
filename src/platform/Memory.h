// How much memory the process can still take, and how much a job has taken.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace platform {

inline constexpr std::uint64_t kUnlimitedMemory = std::numeric_limits<std::uint64_t>::max();

// What the process may still take, in the two measures a limit is set in.
struct TMemoryRoom {
    // Memory the system can give without swapping or passing a control
    // group's limit: reclaimable page cache counts as free.
    std::uint64_t Physical = kUnlimitedMemory;
    // Room under the address-space limit.
    std::uint64_t AddressSpace = kUnlimitedMemory;
    std::uint64_t Least() const { return Physical < AddressSpace ? Physical : AddressSpace; }
};

// What the process holds: memory of its own (anonymous and shared, not
// file pages the system can drop) and its mapped address space.
struct TMemoryUse {
    std::uint64_t Private = 0;
    std::uint64_t Mapped = 0;
};

// Where the readings come from.
struct TMemorySources {
    // A whole file of /proc or /sys, or nothing when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> Read;
    // The address-space limit (RLIMIT_AS).
    std::uint64_t AddressSpaceLimit = kUnlimitedMemory;
    // Mapped room the heap holds free now: a job fills it before the heap
    // maps more. Empty: none.
    std::function<std::uint64_t()> HeapFree;
    // The least a watch keeps back of a room that has twice as much, for
    // what the program needs besides the job (see TMemoryWatch::Left): of
    // memory, and of address space as room to map.
    std::uint64_t KeepBack = std::uint64_t(16) << 20;
    std::uint64_t KeepBackToMap = std::uint64_t(16) << 20;
};

// This process on this system.
TMemorySources SystemMemorySources();

// The system's available memory (MemAvailable); under control groups (v2, and
// v1's memory controller) the least of what each group from the process's
// own up to the top lets it take: its limit less what it holds that cannot be
// reclaimed. Under an address-space limit, the limit less what is mapped, the
// heap's free room not counted as taken. A reading that is missing sets no limit.
TMemoryRoom MemoryRoom(const TMemorySources& s);
TMemoryUse MemoryInUse(const TMemorySources& s);

// MemoryRoom(SystemMemorySources()).Least(); kUnlimitedMemory when nothing
// can be read.
std::uint64_t AvailableMemory();

// Follows what a job takes from the moment it is made, against the room
// there was then: in either measure, what the process holds beyond what it
// held at the start. Under an address-space limit the heap's free room at
// the start counts only as long as it stays free: what the job takes from
// it maps nothing, but is taken all the same.
class TMemoryWatch {
public:
    explicit TMemoryWatch(TMemorySources s = SystemMemorySources());
    // The least room at the start.
    std::uint64_t Room() const { return room_.Least(); }
    // What the job may still take now (0 when the room is spent): the room
    // at the start less what the process took since, and no more than the
    // system can give now; a little is kept back for the rest of the program.
    std::uint64_t Left() const;
    // What the process has taken since the start (its own memory).
    std::uint64_t Taken() const;

private:
    struct TSkupiny;
    TMemorySources s_;
    std::shared_ptr<const TSkupiny> skupiny_;  // the group folders, found once
    TMemoryUse start_;
    std::uint64_t heapFree_ = 0;  // at the start
    TMemoryRoom room_;
};

}  // namespace platform
