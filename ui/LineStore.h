// Compact storage for the log's lines: the bytes of all lines side by side in large blocks
// and eight bytes of bookkeeping per line, so millions of lines cost little more than their
// text. Lines are appended; a line the user edits is kept aside, replacing the stored one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LineStore {
  public:
    std::size_t Count() const { return count; }
    void Append(std::string_view line);
    // Valid until the store changes.
    std::string_view Line(std::size_t index) const;
    void Replace(std::size_t index, std::string_view line);
    void Clear();

    // Index of a longest line (in bytes), for the width of the contents; 0 when empty.
    std::size_t LongestLine() const { return longest; }
    // Bytes held by the store, bookkeeping included.
    std::size_t MemoryUsed() const;

  private:
    struct Entry {
        uint32_t block;
        uint32_t offset;
    };
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t used;
        std::size_t capacity;
    };
    static constexpr std::size_t blockBytes = std::size_t{1} << 20;
    static constexpr std::size_t entriesPerPage = std::size_t{1} << 16;

    Entry& EntryAt(std::size_t index) {
        return pages[index / entriesPerPage][index % entriesPerPage];
    }
    const Entry& EntryAt(std::size_t index) const {
        return pages[index / entriesPerPage][index % entriesPerPage];
    }
    std::string_view Stored(std::size_t index) const;
    void NoteLength(std::size_t index, std::size_t length);

    std::vector<Block> blocks;
    // Entries live in fixed pages, so growing never copies what is already there.
    std::vector<std::unique_ptr<Entry[]>> pages;
    std::size_t count = 0;
    std::unordered_map<std::size_t, std::string> edited;
    std::size_t longest = 0;
    std::size_t longestLength = 0;
};
