// SPDX-License-Identifier: MIT
#include "Allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {

void SetAllocatorThresholds()
{
#if defined(__GLIBC__)
    // Buffers below 32 MiB come from the heap; up to 64 MiB of free memory at
    // the top of a heap stays with the process.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace korvane
