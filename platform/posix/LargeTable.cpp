/*
 * Gets big tables on 2 MiB boundaries, where Linux can back them with huge pages, and small ones
 * from malloc; both kinds are released by the same free.
 */
#include "LargeTable.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* AllocateLargeTable(std::size_t bytes) {
    constexpr std::size_t hugePage = std::size_t(2) << 20;
    if (bytes < hugePage) return std::malloc(std::max<std::size_t>(bytes, 1));
    // aligned_alloc is given a multiple of the alignment: 3 MiB becomes 4 MiB.
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* table = std::aligned_alloc(hugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (table) ::madvise(table, rounded, MADV_HUGEPAGE);
#endif
    return table;
}

void FreeLargeTable(void* table) noexcept {
    std::free(table);
}
