#include "base/freed_memory.h"

#include <cstdlib>

#include <malloc.h>

namespace vorna::base {

namespace {

// The C library's own upper limits: a block is mapped on its own from
// 32 MiB, and a heap keeps up to twice that free at its end for reuse.
constexpr int mapped_from = 32 << 20;
constexpr int end_kept_below = 64 << 20;
// Small enough that any free space at a heap's end goes back.
constexpr int end_given_back_from = 128 << 10;
// A block this large, freed, makes the library look at its heap's end.
constexpr std::size_t end_check_size = 64 << 10;

} // namespace

void return_freed_memory() {
    // Gives back the pages of the free blocks of every heap, and the end of
    // the first thread's heap.
    ::malloc_trim(0);
    // The heap of any other thread gives its end back only when a large
    // block is freed there and the end passes the trim limit; the library
    // raises that limit as it goes (to twice the largest mapped block freed
    // so far, 20 MiB after a folder of a hundred thousand items), so the
    // megabytes this thread freed at its heap's end would stay. Setting a
    // limit ends that raising: both are set at the library's own upper
    // values, so large temporaries keep reusing heap memory as before, and
    // the limit is lowered only while this thread frees one block.
    ::mallopt(M_MMAP_THRESHOLD, mapped_from);
    ::mallopt(M_TRIM_THRESHOLD, end_given_back_from);
    // Volatile: a block freed unused may be left out by the compiler.
    void* volatile block = std::malloc(end_check_size);
    std::free(block);
    ::mallopt(M_TRIM_THRESHOLD, end_kept_below);
}

} // namespace vorna::base
