// Collects the engine's output and writes it to the output stream in large blocks; a long
// stretch that already lies in memory (the input's bytes between occurrences) goes to the
// stream from where it lies, without a copy here.
#pragma once

#include "FileStream.h"

#include <cstdint>
#include <cstring>
#include <memory>

class OutputBuffer {
  public:
    OutputBuffer(TFileStream& stream, int64_t capacity);

    // A source readable for this many bytes may use AppendPadded.
    static constexpr int64_t padding = 64;

    // Appends count bytes from a source readable for at least padding bytes: a short stretch
    // (most stretches between dense occurrences) is one fixed-size copy, not a call.
    void AppendPadded(const void* bytes, int64_t count) {
        if (count <= padding && count <= FLimit - FEnd) {
            std::memcpy(FEnd, bytes, padding);
            FEnd += count;
        } else {
            Append(bytes, count);
        }
    }

    // Two stretches in a row, both from padded sources (an occurrence's preceding bytes and
    // its replacement), with one test for room.
    void AppendPadded(const void* first, int64_t firstCount, const void* second,
                      int64_t secondCount) {
        uint8_t* end = FEnd;
        if (firstCount <= padding && secondCount <= padding &&
            firstCount + secondCount <= FLimit - end) {
            std::memcpy(end, first, padding);
            end += firstCount;
            std::memcpy(end, second, padding);
            FEnd = end + secondCount;
        } else {
            Append(first, firstCount);
            Append(second, secondCount);
        }
    }

    void Append(const void* bytes, int64_t count) {
        if (count <= FLimit - FEnd) {
            std::memcpy(FEnd, bytes, static_cast<std::size_t>(count));
            FEnd += count;
        } else {
            AppendBeyondCapacity(bytes, count);
        }
    }
    // Appends a stretch from the caller's memory: one of at least 64 KiB (or a quarter of the
    // capacity, if less) is written to the stream straight from there, after what was collected
    // before it; a shorter one is copied like any other.
    void AppendStretch(const void* bytes, int64_t count) {
        if (count >= FDirectFrom)
            AppendDirect(bytes, count);
        else
            Append(bytes, count);
    }

    // Writes everything collected so far; nothing once a write to the stream has failed.
    void WriteOut();

  private:
    void AppendBeyondCapacity(const void* bytes, int64_t count);
    void AppendDirect(const void* bytes, int64_t count);
    void WriteToStream(const void* bytes, int64_t count);

    TFileStream& FStream;
    int64_t FCapacity;
    int64_t FDirectFrom; // AppendStretch writes a stretch this long directly
    std::unique_ptr<uint8_t[]> FBuffer;
    uint8_t* FEnd;   // after the bytes collected
    uint8_t* FLimit; // FBuffer + FCapacity (the padding lies beyond)
    bool FBroken = false;
};
