#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/freed_memory.h"

namespace {

// Whether every whole page inside [at, at + size) is still mapped and resident (an address, not
// a pointer: the block there has been freed).
bool pages_resident(uintptr_t at, size_t size) {
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (at + page - 1) / page * page;
    const uintptr_t end = (at + size) / page * page;
    std::vector<unsigned char> resident((end - first) / page);
    if (::mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return false;  // unmapped
    for (const unsigned char r : resident)
        if ((r & 1) == 0) return false;
    return true;
}

// A freed block stays with the process, written pages and all, whatever its size: a block of
// 1 MiB would otherwise be a mapping of its own (unmapped at its free), and one of 48 MiB is
// beyond the size up to which the allocator learns to keep blocks by itself.
TEST(FreedMemory, FreedBlocksStayMappedAndResident) {
    if (!vesk::platform::keep_freed_memory()) GTEST_SKIP() << "this allocator takes no such settings";
    for (const size_t size : {size_t{1} << 20, size_t{48} << 20}) {
        SCOPED_TRACE(size);
        const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        void* p = std::malloc(size);
        ASSERT_NE(p, nullptr);
        // Every page written (through volatile: a store right before the free is otherwise dropped).
        volatile char* bytes = static_cast<char*>(p);
        for (size_t i = 0; i < size; i += page) bytes[i] = 1;
        const auto address = reinterpret_cast<uintptr_t>(p);
        std::free(p);
        // The chunk's own header and the free list's links sit in its first page or two.
        const size_t skip = 2 * page;
        EXPECT_TRUE(pages_resident(address + skip, size - skip));
    }
}

}  // namespace
