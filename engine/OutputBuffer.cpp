/*
 * Gathers output in memory and hands it to the stream in larger writes. Both overflow paths write
 * out the buffered bytes first, which keeps the output in order. A write that throws leaves
 * FBroken set, and WriteOut then does nothing.
 */
#include "OutputBuffer.h"

#include <algorithm>
#include <cstring>

OutputBuffer::OutputBuffer(TFileStream& stream, int64_t capacity)
    : FStream(stream), FCapacity(capacity),
      FDirectFrom(std::clamp<int64_t>(capacity / 4, 1, 65536)),
      FBuffer(new uint8_t[static_cast<std::size_t>(capacity + padding)]), FEnd(FBuffer.get()),
      FLimit(FBuffer.get() + capacity) {}

void OutputBuffer::AppendBeyondCapacity(const void* bytes, int64_t count) {
    WriteOut();
    // With a capacity of 100, 99 bytes are buffered and 100 go straight through.
    if (count >= FCapacity) {
        WriteToStream(bytes, count);
        return;
    }
    std::memcpy(FBuffer.get(), bytes, static_cast<std::size_t>(count));
    FEnd = FBuffer.get() + count;
}

void OutputBuffer::AppendDirect(const void* bytes, int64_t count) {
    WriteOut();
    WriteToStream(bytes, count);
}

void OutputBuffer::WriteOut() {
    const int64_t length = FEnd - FBuffer.get();
    if (length == 0 || FBroken) return;
    WriteToStream(FBuffer.get(), length);
    FEnd = FBuffer.get();
}

void OutputBuffer::WriteToStream(const void* bytes, int64_t count) {
    FBroken = true; // until the write has succeeded
    FStream.Write(bytes, count);
    FBroken = false;
}
