// Heap memory made ready, while the program waits, for big blocks that are
// about to be asked for.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// Memory the process has never used costs a page fault and a zeroed page
// at its first touch; on some systems (virtual machines among them) that is
// about a millisecond per megabyte, more than reading a model into it. The
// warmer takes heap blocks and touches them a step at a time (while a dialog
// waits for the user, say), and frees them when it goes: the heap keeps them
// (see PrepareHeap), so that the next big blocks reuse touched memory; what
// they do not take goes back with platform::ReturnFreeMemory. Without such a
// heap it only costs its steps.
class THeapWarmer {
public:
    // Up to `bytes`, in blocks small enough to come from the heap itself.
    explicit THeapWarmer(std::size_t bytes);
    ~THeapWarmer();
    THeapWarmer(const THeapWarmer&) = delete;
    THeapWarmer& operator=(const THeapWarmer&) = delete;

    // Touches the next few pages; false once everything is touched (or a
    // block could not be had).
    bool Step();
    std::size_t Touched() const { return touched_; }

    static constexpr std::size_t kBlock = std::size_t(16) << 20;
    static constexpr std::size_t kStep = std::size_t(2) << 20;

private:
    std::vector<char*> blocks_;
    std::size_t left_;
    std::size_t touched_ = 0;
    std::size_t inBlock_ = kBlock;  // bytes of the last block touched
};

}  // namespace platform
