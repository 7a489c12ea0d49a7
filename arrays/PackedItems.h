// The items of an array object packed one after the other in one block of bytes: a table of
// millions of short items costs little more than its bytes, where a separate allocation per
// item would cost several times them.
//
// A table filled in index order (every change at its last item that holds bytes, or past it:
// how the tables are loaded from lists) keeps its items in index order with no gap, one start
// (8 bytes) an item. The first change anywhere else gives each item a slot (16 bytes) of its
// own, for good until the table is emptied: an item that outgrows its room moves to the end of
// the block with room to double, so filling an item a byte at a time (or several at once, in
// turns) takes amortised constant time per byte; the block is compacted when the room given
// up by moves outgrows the items' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PackedItems {
  public:
    std::size_t size() const { return FCount; }
    // New items are empty; items from count on are released.
    void resize(std::size_t count);
    int32_t Length(std::size_t index) const {
        if (FScattered) return FSlots[index].length;
        return index < FFilled ? static_cast<int32_t>(FStarts[index + 1] - FStarts[index]) : 0;
    }
    // Bytes added at the end are 0; the first min(old, new) bytes keep their values.
    void SetLength(std::size_t index, int32_t length);
    // Valid until the next SetLength or resize.
    uint8_t* Data(std::size_t index) { return FBytes.data() + At(index); }
    const uint8_t* Data(std::size_t index) const { return FBytes.data() + At(index); }
    void Assign(std::size_t index, const void* bytes, int32_t length);
    // Room for a block of bytes bytes in all: a table then filled in order to that size holds
    // no room unused beside its bytes (the block grows by a quarter otherwise).
    void ReserveBytes(int64_t bytes);
    // The bytes of the block, in use or given up by moves.
    std::size_t BlockBytes() const { return FBytes.size(); }

    // While the items lie in index order with no gap, every one of them holding bytes or not:
    // where each starts in Block() (size() + 1 starts, the last the end of the last item);
    // null otherwise. Valid until the next SetLength or resize.
    const int64_t* Starts() const;
    const uint8_t* Block() const { return FBytes.data(); }

  private:
    struct Slot {
        int64_t at = 0;
        int32_t length = 0;
        int32_t room = 0;
    };
    int64_t At(std::size_t index) const {
        if (FScattered) return FSlots[index].at;
        return index < FFilled ? FStarts[index] : static_cast<int64_t>(FBytes.size());
    }
    void Scatter();
    void SetScatteredLength(std::size_t index, int32_t length);
    void CompactIfSparse();
    void GrowBlock(std::size_t size);

    std::size_t FCount = 0;
    std::vector<uint8_t> FBytes;
    // In order: items [0, FFilled) start at FStarts (FFilled + 1 entries), the others are empty
    // at the block's end.
    bool FScattered = false;
    std::size_t FFilled = 0;
    std::vector<int64_t> FStarts{0};
    // Scattered: a slot each.
    std::vector<Slot> FSlots;
    int64_t FRoom = 0; // the rooms of all items: the bytes of the block in use
};
