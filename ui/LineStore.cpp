#include "LineStore.h"

#include <algorithm>
#include <cstring>

void LineStore::Append(std::string_view line) {
    if (blocks.empty() || blocks.back().capacity - blocks.back().used < line.size()) {
        // A line larger than a block gets a block of its own.
        const std::size_t capacity = std::max(blockBytes, line.size());
        blocks.push_back(Block{std::make_unique<char[]>(capacity), 0, capacity});
    }
    Block& block = blocks.back();
    if (count % entriesPerPage == 0) pages.push_back(std::make_unique<Entry[]>(entriesPerPage));
    EntryAt(count) =
        Entry{static_cast<uint32_t>(blocks.size() - 1), static_cast<uint32_t>(block.used)};
    if (!line.empty()) std::memcpy(block.bytes.get() + block.used, line.data(), line.size());
    block.used += line.size();
    NoteLength(count, line.size());
    ++count;
}

std::string_view LineStore::Stored(std::size_t index) const {
    const Entry& entry = EntryAt(index);
    const Block& block = blocks[entry.block];
    std::size_t end = block.used;
    if (index + 1 < count) {
        const Entry& next = EntryAt(index + 1);
        if (next.block == entry.block) end = next.offset;
    }
    return std::string_view(block.bytes.get() + entry.offset, end - entry.offset);
}

std::string_view LineStore::Line(std::size_t index) const {
    if (index >= count) return {};
    if (!edited.empty()) {
        const auto found = edited.find(index);
        if (found != edited.end()) return found->second;
    }
    return Stored(index);
}

void LineStore::Replace(std::size_t index, std::string_view line) {
    if (index >= count) return;
    edited[index] = std::string(line);
    NoteLength(index, line.size());
}

void LineStore::Clear() {
    blocks.clear();
    pages.clear();
    edited.clear();
    count = 0;
    longest = 0;
    longestLength = 0;
}

std::size_t LineStore::MemoryUsed() const {
    std::size_t bytes = pages.size() * entriesPerPage * sizeof(Entry);
    for (const Block& block : blocks)
        bytes += block.capacity;
    for (const auto& [index, line] : edited)
        bytes += sizeof(index) + line.capacity() + 32;
    return bytes;
}

void LineStore::NoteLength(std::size_t index, std::size_t length) {
    if (length > longestLength || count == 0) {
        longest = index;
        longestLength = length;
    }
}
