#include "PackedItems.h"

#include <algorithm>
#include <cstring>

namespace {
// Moves leave holes in the block; it is compacted only past this many unused bytes, so small
// tables never pay for it.
constexpr int64_t slackBytes = 65536;
} // namespace

void PackedItems::resize(std::size_t count) {
    if (count == 0) {
        FCount = 0;
        FScattered = false;
        FFilled = 0;
        std::vector<int64_t>{0}.swap(FStarts);
        std::vector<Slot>().swap(FSlots);
        std::vector<uint8_t>().swap(FBytes);
        FRoom = 0;
        return;
    }
    if (!FScattered) {
        if (count < FFilled) {
            FFilled = count;
            FStarts.resize(count + 1);
            FBytes.resize(static_cast<std::size_t>(FStarts[count]));
        } else if (count + 1 > FStarts.capacity()) {
            // Room for a start each, so that filling the new items in order moves no start;
            // doubled at least, so a table grown an item at a time is not copied each time.
            FStarts.reserve(std::max(count + 1, 2 * FStarts.capacity()));
        }
        FCount = count;
        return;
    }
    for (std::size_t i = count; i < FSlots.size(); ++i)
        FRoom -= FSlots[i].room;
    const auto end = static_cast<int64_t>(FBytes.size());
    FSlots.resize(count, Slot{end, 0, 0});
    FCount = count;
    CompactIfSparse();
}

const int64_t* PackedItems::Starts() const {
    if (FScattered) return nullptr;
    // Empty items past the last filled one start and end where it ends: only when there are
    // none does the list of starts cover every item.
    return FFilled == FCount ? FStarts.data() : nullptr;
}

void PackedItems::SetLength(std::size_t index, int32_t length) {
    if (!FScattered) {
        if (index + 1 < FFilled) {
            if (length == Length(index)) return;
            Scatter();
        } else {
            if (index >= FFilled) {
                if (length == 0) return;
                // The empty items up to this one take their starts, at the block's end.
                FStarts.resize(index + 2, FStarts[FFilled]);
                FFilled = index + 1;
            }
            // The last item that holds bytes changes where it is.
            GrowBlock(static_cast<std::size_t>(FStarts[index] + length));
            FStarts[index + 1] = FStarts[index] + length;
            return;
        }
    }
    SetScatteredLength(index, length);
}

void PackedItems::Scatter() {
    FSlots.resize(FCount);
    const auto end = static_cast<int64_t>(FBytes.size());
    FRoom = 0;
    for (std::size_t i = 0; i < FCount; ++i) {
        if (i < FFilled) {
            const auto length = static_cast<int32_t>(FStarts[i + 1] - FStarts[i]);
            FSlots[i] = Slot{FStarts[i], length, length};
            FRoom += length;
        } else {
            FSlots[i] = Slot{end, 0, 0};
        }
    }
    FScattered = true;
    FFilled = 0;
    std::vector<int64_t>{0}.swap(FStarts);
}

void PackedItems::SetScatteredLength(std::size_t index, int32_t length) {
    Slot& slot = FSlots[index];
    if (length <= slot.room) {
        if (length > slot.length)
            std::memset(FBytes.data() + slot.at + slot.length, 0,
                        static_cast<std::size_t>(length - slot.length));
        slot.length = length;
        return;
    }
    const auto end = static_cast<int64_t>(FBytes.size());
    if (slot.at + slot.room == end) {
        // The last item of the block grows where it is (the block's own growth is amortised).
        if (slot.room > slot.length)
            std::memset(FBytes.data() + slot.at + slot.length, 0,
                        static_cast<std::size_t>(slot.room - slot.length));
        GrowBlock(static_cast<std::size_t>(slot.at + length));
        FRoom += length - slot.room;
        slot.room = length;
        slot.length = length;
        return;
    }
    const int32_t room =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{2} * slot.length, length, INT32_MAX));
    GrowBlock(static_cast<std::size_t>(end + room));
    if (slot.length > 0)
        std::memcpy(FBytes.data() + end, FBytes.data() + slot.at,
                    static_cast<std::size_t>(slot.length));
    FRoom += room - slot.room;
    slot.at = end;
    slot.room = room;
    slot.length = length;
    CompactIfSparse();
}

void PackedItems::GrowBlock(std::size_t size) {
    // By a quarter, not twice: a table filled item after item leaves less unused at its end,
    // and the copies stay amortised constant per byte.
    if (size > FBytes.capacity())
        FBytes.reserve(std::max(size, FBytes.capacity() + FBytes.capacity() / 4));
    FBytes.resize(size, 0);
}

void PackedItems::ReserveBytes(int64_t bytes) {
    if (bytes > static_cast<int64_t>(FBytes.capacity()))
        FBytes.reserve(static_cast<std::size_t>(bytes));
}

void PackedItems::Assign(std::size_t index, const void* bytes, int32_t length) {
    SetLength(index, length);
    if (length > 0) std::memcpy(Data(index), bytes, static_cast<std::size_t>(length));
}

void PackedItems::CompactIfSparse() {
    if (static_cast<int64_t>(FBytes.size()) <= 2 * FRoom + slackBytes) return;
    int64_t total = 0;
    for (const Slot& slot : FSlots)
        total += slot.length;
    std::vector<uint8_t> packed(static_cast<std::size_t>(total));
    int64_t at = 0;
    for (Slot& slot : FSlots) {
        if (slot.length > 0)
            std::memcpy(packed.data() + at, FBytes.data() + slot.at,
                        static_cast<std::size_t>(slot.length));
        slot.at = at;
        slot.room = slot.length;
        at += slot.length;
    }
    FBytes.swap(packed);
    FRoom = total;
}
