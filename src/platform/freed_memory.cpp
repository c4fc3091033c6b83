#include "platform/freed_memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesk::platform {

bool keep_freed_memory() {
#if defined(__GLIBC__)
    // The top of the heap is trimmed only beyond 1 GiB, no block is served by its own mapping
    // below 1 GiB (such a block is unmapped at its free), and the heap grows 256 MiB at a time
    // (address space; pages become resident only when written).
    constexpr int GIB = 1 << 30;
    const bool trim = mallopt(M_TRIM_THRESHOLD, GIB) == 1;
    const bool mapped = mallopt(M_MMAP_THRESHOLD, GIB) == 1;
    const bool pad = mallopt(M_TOP_PAD, 256 << 20) == 1;
    return trim && mapped && pad;
#else
    return false;
#endif
}

}  // namespace vesk::platform
