// How the process's heap hands out memory.
#pragma once

namespace platform {

// Lets the heap serve the big blocks of a session (the software renderer's
// buffers and bins, images) from memory backed by huge pages and keep what
// is freed for reuse: touching fresh memory page by page is what makes the
// first frame of a big model slow. Under an address-space limit the threads
// share one heap besides the main thread's, so that the limit is left to the
// work. Call once, first thing in the program; does nothing where the C
// library or the system cannot do it.
void PrepareHeap();

// Gives what the heap holds free back to the system, once the work that
// used it is done: its pages, wherever they lie in the heap.
void ReturnFreeMemory();

}  // namespace platform
