// Buffered, forward-only access to the input for the engine: the bytes of the current pass
// and whatever follows them in the buffer, each byte read from the file exactly once.
#pragma once

#include "FileStream.h"

#include <cstdint>
#include <memory>

class InputWindow {
  public:
    // size: the number of bytes the run handles (measured once, at the start).
    InputWindow(TFileStream& stream, int64_t size, int64_t capacity);

    // Makes the bytes [from, to) available; from never moves backwards between calls, and
    // to - from never exceeds the capacity. An input that ends before its measured size is
    // an EReadError.
    void Ensure(int64_t from, int64_t to) {
        if (to > End()) Refill(from, to);
    }

    // The byte at Start(); the buffer stays readable 64 bytes past End(). The bytes stay where
    // they are until an Ensure that reaches past End() (the engine writes long stretches to the
    // output straight from here).
    const uint8_t* Data() const { return FBuffer; }
    int64_t Start() const { return FStart; }
    int64_t End() const { return FStart + FLength; }

  private:
    void Refill(int64_t from, int64_t to);

    TFileStream& FStream;
    int64_t FSize;
    int64_t FCapacity;
    // The buffer starts on a 64-byte boundary: the search's vector loads are cheaper aligned.
    static constexpr uintptr_t alignment = 64;
    std::unique_ptr<uint8_t[]> FStorage;
    uint8_t* FBuffer;
    int64_t FStart = 0;
    int64_t FLength = 0;
};
