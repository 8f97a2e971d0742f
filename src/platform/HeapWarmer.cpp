/*
 * Holds heap blocks of kBlock bytes and, each Step, writes one byte to every 4096-byte page of the
 * next kStep bytes of the last block; the destructor frees them all.
 */
#include "platform/HeapWarmer.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

// The total is cut to whole steps, so every Step touches exactly kStep bytes; 5 MB gives 4 MB, and
// less than 2 MB gives nothing to do.
THeapWarmer::THeapWarmer(std::size_t bytes) : left_(bytes / kStep * kStep) {}

THeapWarmer::~THeapWarmer()
{
    // Last taken first, so that each joins the free room above it.
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) std::free(*it);
}

bool THeapWarmer::Step()
{
    if (left_ == 0) return false;
    // inBlock_ starts at kBlock, so the first Step takes a block; each block then lasts eight
    // steps.
    if (inBlock_ == kBlock) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        if (!block) {
            left_ = 0;
            return false;
        }
        blocks_.push_back(block);
        inBlock_ = 0;
    }
    volatile char* p = blocks_.back() + inBlock_;
    const std::size_t n = std::min(kStep, left_);
    for (std::size_t i = 0; i < n; i += 4096) p[i] = 0;
    inBlock_ += kStep;
    left_ -= n;
    touched_ += n;
    return left_ > 0;
}

}  // namespace platform
