// Memory for a large table read at random (the search automaton's dense table): from
// several MiB on, on huge pages where the system offers them, so its reads miss the TLB less.
#pragma once

#include <cstddef>

// Null when the memory cannot be had; freed with FreeLargeTable only.
void* AllocateLargeTable(std::size_t bytes);
void FreeLargeTable(void* table) noexcept;
