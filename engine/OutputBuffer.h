// Collects the engine's output and writes it to the output stream in large blocks.
#pragma once

#include "FileStream.h"

#include <cstdint>
#include <cstring>
#include <memory>

class OutputBuffer {
  public:
    OutputBuffer(TFileStream& stream, int64_t capacity);

    // A source readable for this many bytes may use AppendPadded.
    static constexpr int64_t padding = 32;

    // Appends count bytes from a source readable for at least padding bytes: a short stretch
    // (most stretches between dense occurrences) is one fixed-size copy, not a call.
    void AppendPadded(const void* bytes, int64_t count) {
        if (count <= padding && FLength + count <= FCapacity) {
            std::memcpy(FBuffer.get() + FLength, bytes, padding);
            FLength += count;
        } else {
            Append(bytes, count);
        }
    }

    void Append(const void* bytes, int64_t count) {
        if (FLength + count <= FCapacity) {
            std::memcpy(FBuffer.get() + FLength, bytes, static_cast<std::size_t>(count));
            FLength += count;
        } else {
            AppendBeyondCapacity(bytes, count);
        }
    }
    // Writes everything collected so far; nothing once a write to the stream has failed.
    void WriteOut();

  private:
    void AppendBeyondCapacity(const void* bytes, int64_t count);
    void WriteToStream(const void* bytes, int64_t count);

    TFileStream& FStream;
    int64_t FCapacity;
    std::unique_ptr<uint8_t[]> FBuffer;
    int64_t FLength = 0;
    bool FBroken = false;
};
