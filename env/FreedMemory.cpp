#include "env/FreedMemory.h"

#include <malloc.h>

namespace lum {

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // The allocator's own largest mapping threshold, and twice it kept at
    // the top of a heap, as its rule for the two sets them when it grows them.
    constexpr int kLargest = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargest);
    mallopt(M_TRIM_THRESHOLD, 2 * kLargest);
#endif
}

} // namespace lum
