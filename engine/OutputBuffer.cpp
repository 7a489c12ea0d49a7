#include "OutputBuffer.h"

#include <cstring>

OutputBuffer::OutputBuffer(TFileStream& stream, int64_t capacity)
    : FStream(stream), FCapacity(capacity),
      FBuffer(new uint8_t[static_cast<std::size_t>(capacity + padding)]) {}

void OutputBuffer::AppendBeyondCapacity(const void* bytes, int64_t count) {
    WriteOut();
    if (count >= FCapacity) {
        WriteToStream(bytes, count);
        return;
    }
    std::memcpy(FBuffer.get(), bytes, static_cast<std::size_t>(count));
    FLength = count;
}

void OutputBuffer::WriteOut() {
    if (FLength == 0 || FBroken) return;
    WriteToStream(FBuffer.get(), FLength);
    FLength = 0;
}

void OutputBuffer::WriteToStream(const void* bytes, int64_t count) {
    FBroken = true; // until the write has succeeded
    FStream.Write(bytes, count);
    FBroken = false;
}
