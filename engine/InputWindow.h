// Buffered, forward-only access to the input for the engine: the bytes of the current pass
// and whatever follows them in the buffer, each byte read from the input exactly once.
//
// A file is read by the size it had at the start. A stream (StreamInput.h) is read as its
// bytes arrive, and so is a file that turns out to hold more than it reported; the bytes read
// so far are then all the engine knows of the input's size.
#pragma once

#include "FileStream.h"
#include "StreamInput.h"

#include <cstdint>
#include <memory>

class InputWindow {
  public:
    // size: the number of bytes the run handles (measured once, at the start).
    InputWindow(TFileStream& stream, int64_t size, int64_t capacity);
    // A stream; reserve: the room kept free past End() for Pad (less than capacity / 2).
    InputWindow(StreamReader& stream, int64_t capacity, int64_t reserve);

    // Makes the bytes [from, to) available; from never moves backwards between calls, and
    // to - from never exceeds the capacity. An input that ends before its measured size is
    // an EReadError. While flowing, only bytes already read can be asked for.
    void Ensure(int64_t from, int64_t to) {
        if (to > End()) Refill(from, to);
    }

    // The byte at Start(); the buffer stays readable 64 bytes past End(). The bytes stay where
    // they are until an Ensure that reaches past End(), a ReadReady or a MoreThanMeasured (the
    // engine writes long stretches to the output straight from here).
    const uint8_t* Data() const { return FBuffer; }
    int64_t Start() const { return FStart; }
    int64_t End() const { return FStart + FLength; }

    // Whether the input is read as its bytes arrive.
    bool Flowing() const { return FReader != nullptr; }
    // Flowing: whether the input has ended (End() is then its size).
    bool Ended() const { return FReader == nullptr || FReader->Ended(); }
    // Flowing: keeps [from, End()) and reads on, as many bytes as are ready, without waiting.
    void ReadReady(int64_t from);
    // Flowing: waits, at most milliseconds, until a byte is ready (see StreamReader::Wait).
    void Wait(int milliseconds) { FReader->Wait(milliseconds); }
    // Flowing: fills [End(), to) with zeros, to at most the reserve past End(); they stand for
    // bytes not yet read where a search needs bytes whose value cannot change its answer.
    void Pad(int64_t to);

    // Once every measured byte has been read: reads on past them (keeping [from, End())). A file
    // that gave more without having grown since the start reported a size that is not its
    // content: the bytes are kept, the window flows from now on (reserve as above), and the
    // result is true. Bytes appended since the start are left out (the run reads what was there
    // then); false.
    bool MoreThanMeasured(int64_t from, int64_t reserve);

  private:
    explicit InputWindow(int64_t capacity);
    void Refill(int64_t from, int64_t to);
    // Moves [from, End()) to the front of the buffer.
    void KeepFrom(int64_t from);

    TFileStream* FStream = nullptr;
    StreamReader* FReader = nullptr;
    std::unique_ptr<StreamReader> FFileReader; // a file read on as a stream
    int64_t FSize = 0;
    int64_t FCapacity;
    int64_t FReserve = 0;
    // The buffer starts on a 64-byte boundary: the search's vector loads are cheaper aligned.
    static constexpr uintptr_t alignment = 64;
    std::unique_ptr<uint8_t[]> FStorage;
    uint8_t* FBuffer;
    int64_t FStart = 0;
    int64_t FLength = 0;
};
