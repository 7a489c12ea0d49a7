#include "InputWindow.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Vector loads may look a little past the last byte read.
constexpr int64_t padding = 64;
} // namespace

InputWindow::InputWindow(int64_t capacity)
    : FCapacity(capacity),
      FStorage(new uint8_t[static_cast<std::size_t>(capacity + padding + alignment)]),
      FBuffer(FStorage.get() +
              (alignment - reinterpret_cast<uintptr_t>(FStorage.get()) % alignment) % alignment) {
    // Only what a search may look at past the bytes read needs a value before the first read.
    std::memset(FBuffer, 0, padding);
}

InputWindow::InputWindow(TFileStream& stream, int64_t size, int64_t capacity)
    : InputWindow(capacity) {
    FStream = &stream;
    FSize = size;
}

InputWindow::InputWindow(StreamReader& stream, int64_t capacity, int64_t reserve)
    : InputWindow(capacity) {
    FReader = &stream;
    FReserve = reserve;
}

void InputWindow::KeepFrom(int64_t from) {
    const int64_t keep = std::max<int64_t>(0, End() - from);
    if (keep > 0 && from > FStart)
        std::memmove(FBuffer, FBuffer + (from - FStart), static_cast<std::size_t>(keep));
    FStart = End() - keep;
    FLength = keep;
}

void InputWindow::Refill(int64_t from, int64_t to) {
    // A flowing window is only ever asked for bytes it has read.
    if (FReader != nullptr) throw std::logic_error("InputWindow: bytes not read yet");
    // Keep what is still needed at the front, then fill the rest of the buffer.
    KeepFrom(from);
    const int64_t keep = FLength;
    const int64_t wanted = std::min(FCapacity - keep, FSize - End());
    const int64_t got = FStream->Read(FBuffer + keep, wanted);
    FLength += got;
    if (got < wanted || End() < to)
        throw FStream->ReadError("The file ended before its measured size");
    std::memset(FBuffer + FLength, 0, padding);
}

void InputWindow::ReadReady(int64_t from) {
    // The room past the bytes read is kept for at least the reserve and a read of its size.
    if (FCapacity - FReserve - FLength < FReserve) KeepFrom(from);
    FLength += FReader->ReadReady(FBuffer + FLength, FCapacity - FReserve - FLength);
    std::memset(FBuffer + FLength, 0, padding);
}

void InputWindow::Pad(int64_t to) {
    std::memset(FBuffer + FLength, 0, static_cast<std::size_t>(to - End() + padding));
}

bool InputWindow::MoreThanMeasured(int64_t from, int64_t reserve) {
    if (FReader != nullptr) return false;
    if (End() < FSize) Refill(from, FSize);
    KeepFrom(from);
    FReserve = reserve;
    const int64_t room = FCapacity - FReserve - FLength;
    const int64_t got = FStream->Read(FBuffer + FLength, room);
    if (got == 0) return false;
    // A file that grew: what was appended is not this run's.
    if (FStream->Size() > FSize) {
        std::memset(FBuffer + FLength, 0, padding);
        return false;
    }
    FLength += got;
    std::memset(FBuffer + FLength, 0, padding);
    FFileReader = std::make_unique<StreamReader>(*FStream);
    FReader = FFileReader.get();
    if (got < room) ReadReady(from); // takes the end, which the short read has shown
    return true;
}
