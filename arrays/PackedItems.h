// The items of an array object packed one after the other in one block of bytes, with a few
// words per item beside it: a table of millions of short items costs little more than its
// bytes, where a separate allocation per item would cost several times them. An item that
// outgrows its room moves to the end of the block with room to double, so filling an item a
// byte at a time (or several at once, in turns) takes amortised constant time per byte; the
// block is compacted when the room given up by moves outgrows the items' own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PackedItems {
  public:
    std::size_t size() const { return FSlots.size(); }
    // New items are empty; items from count on are released.
    void resize(std::size_t count);
    int32_t Length(std::size_t index) const { return FSlots[index].length; }
    // Bytes added at the end are 0; the first min(old, new) bytes keep their values.
    void SetLength(std::size_t index, int32_t length);
    // Valid until the next SetLength or resize.
    uint8_t* Data(std::size_t index) { return FBytes.data() + FSlots[index].at; }
    const uint8_t* Data(std::size_t index) const { return FBytes.data() + FSlots[index].at; }
    void Assign(std::size_t index, const void* bytes, int32_t length);
    // The bytes of the block, in use or given up by moves.
    std::size_t BlockBytes() const { return FBytes.size(); }

  private:
    struct Slot {
        int64_t at = 0;
        int32_t length = 0;
        int32_t room = 0;
    };
    void CompactIfSparse();
    void GrowBlock(std::size_t size);

    std::vector<Slot> FSlots;
    std::vector<uint8_t> FBytes;
    int64_t FRoom = 0; // the rooms of all items: the bytes of the block in use
};
