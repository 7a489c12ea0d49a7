#include "LargeTable.h"

#include <algorithm>

#include <malloc.h>

// Large pages need a privilege desktop users do not hold: plain pages, on a 64-byte line.
void* AllocateLargeTable(std::size_t bytes) {
    return ::_aligned_malloc(std::max<std::size_t>(bytes, 1), 64);
}

void FreeLargeTable(void* table) noexcept {
    ::_aligned_free(table);
}
