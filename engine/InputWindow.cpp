#include "InputWindow.h"

#include <algorithm>
#include <cstring>

namespace {
// Vector loads may look a little past the last byte read.
constexpr int64_t padding = 64;
} // namespace

InputWindow::InputWindow(TFileStream& stream, int64_t size, int64_t capacity)
    : FStream(stream), FSize(size), FCapacity(capacity),
      FStorage(new uint8_t[static_cast<std::size_t>(capacity + padding + alignment)]),
      FBuffer(FStorage.get() +
              (alignment - reinterpret_cast<uintptr_t>(FStorage.get()) % alignment) % alignment) {
    // Only what a search may look at past the bytes read needs a value before the first read.
    std::memset(FBuffer, 0, padding);
}

void InputWindow::Refill(int64_t from, int64_t to) {
    // Keep what is still needed at the front, then fill the rest of the buffer.
    const int64_t keep = std::max<int64_t>(0, End() - from);
    if (keep > 0 && from > FStart)
        std::memmove(FBuffer, FBuffer + (from - FStart), static_cast<std::size_t>(keep));
    FStart = End() - keep;
    FLength = keep;
    const int64_t wanted = std::min(FCapacity - keep, FSize - End());
    const int64_t got = FStream.Read(FBuffer + keep, wanted);
    FLength += got;
    if (got < wanted || End() < to)
        throw FStream.ReadError("The file ended before its measured size");
    std::memset(FBuffer + FLength, 0, padding);
}
