// Storage for the log's lines whose memory does not grow with the log. Lines are packed side
// by side into blocks (each line a length and its bytes); the newest blocks stay in memory up
// to a fixed budget and older ones move to a temporary file, so the memory held is the budget
// plus a few dozen bytes per block of about a hundred kilobytes, whatever the number of lines.
// Reading a line that moved to the file reads its block back, through a small cache.
//
// Lines are appended; a line the user edits is kept aside, replacing the stored one.
//
// When the temporary file cannot be made or written (a full disk, no temporary folder), or the
// log reaches the most rows a view can show, the store stops keeping every line: the lines
// kept so far stay, one marker row after them says in plain words how many lines are missing
// there and why, and after it only the newest lines are kept, within a second small budget,
// so the end of a run (its summary) still shows.
//
// Every line has an id, its number in the order of appending since the last Clear. Rows are
// what a view shows: the kept lines in order, with the marker row among them once lines were
// dropped.
#pragma once

#include "ScratchFile.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LineStore {
  public:
    struct Limits {
        // Text of sealed blocks kept in memory before the oldest move to the temporary file.
        std::size_t memoryBytes = std::size_t{16} << 20;
        // A block is sealed once it holds this many bytes (a longer line gets one of its own).
        std::size_t blockBytes = std::size_t{128} << 10;
        // Newest lines kept after the marker once lines are no longer all kept.
        std::size_t tailBytes = std::size_t{1} << 20;
        // Rows at most, the marker included.
        std::size_t maxRows = INT_MAX - 1;
    };
    // Opens the temporary file; null, with the reason in error, when it cannot.
    using OpenScratch = std::function<std::unique_ptr<ScratchFile>(std::string& error)>;

    // The temporary file goes to folder (the system's temporary folder when empty).
    explicit LineStore(const std::string& folder = {});
    LineStore(Limits limits, OpenScratch openScratch);
    ~LineStore();
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // Lines appended since the last Clear, kept or not; the next line's id.
    uint64_t Appended() const { return nextId; }

    void Append(std::string_view line) {
        const std::size_t need = line.size() + maxLengthBytes;
        if (openUsed + need > openCapacity || nextId == rowLimitId) [[unlikely]]
            MakeRoom(need);
        openStarts.push_back(static_cast<uint32_t>(openUsed));
        char* out = open.get() + openUsed;
        uint64_t length = line.size();
        while (length >= 0x80) {
            *out++ = static_cast<char>(length | 0x80);
            length >>= 7;
        }
        *out++ = static_cast<char>(length);
        if (!line.empty()) std::memcpy(out, line.data(), line.size());
        openUsed = static_cast<std::size_t>(out - open.get()) + line.size();
        openText += line.size();
        if (line.size() > longestLength) NoteLongest(nextId, line.size());
        ++nextId;
        if (openUsed >= limits.blockBytes) Seal();
    }

    // The rows as a view shows them.
    std::size_t Count() const;
    std::string Line(std::size_t row) const;
    void Replace(std::size_t row, std::string_view line);

    // Whether every line appended is still kept; if not, the marker's row and text.
    bool Complete() const { return !incomplete; }
    std::size_t MarkerRow() const { return static_cast<std::size_t>(markerId); }
    std::string Marker() const;
    uint64_t LinesNotKept() const { return incomplete ? firstTailId - markerId : 0; }
    // Id of the oldest line kept after the marker (the next id while all lines are kept).
    uint64_t FirstTailId() const { return incomplete ? firstTailId : nextId; }

    // Lines by id; a line no longer kept reads as empty and takes no edit.
    bool Kept(uint64_t id) const;
    std::string LineById(uint64_t id) const;
    void ReplaceById(uint64_t id, std::string_view line);
    // Visits the lines with ids first to last - 1 in order, reading each block once; lines
    // no longer kept are left out.
    void ForEach(uint64_t first, uint64_t last,
                 const std::function<void(std::string_view)>& visit) const;
    // Bytes of text of those lines, without reading blocks back where it can.
    uint64_t TextBytes(uint64_t first, uint64_t last) const;

    void Clear();
    // Clear, then go on with other limits and another temporary file.
    void Configure(Limits newLimits, OpenScratch newOpenScratch);

    // Row of a longest line (in bytes), for the width of the contents; 0 when empty.
    std::size_t LongestLine() const;
    // Bytes of memory held by the store, bookkeeping included.
    std::size_t MemoryUsed() const;
    // Bytes in the temporary file.
    uint64_t ScratchBytes() const { return scratch ? scratch->Size() : 0; }

  private:
    // A length takes at most ten bytes, seven bits each.
    static constexpr std::size_t maxLengthBytes = 10;

    struct Block {
        uint64_t firstId;
        uint32_t lines;
        std::size_t encodedBytes;
        uint64_t textBytes;
        uint64_t fileOffset;           // where it is in the temporary file, once moved there
        std::unique_ptr<char[]> bytes; // null once moved to the temporary file
        std::size_t capacity;
        // The newest of its longest lines, for the blocks after the marker, once looked for.
        bool longestKnown = false;
        uint64_t longestId = 0;
        std::size_t longestLength = 0;
    };
    // A block's bytes with the start of each of its lines.
    struct Decoded {
        uint64_t firstId = UINT64_MAX;
        std::vector<char> bytes; // for blocks read back from the file
        const char* data = nullptr;
        std::vector<uint32_t> starts;
    };

    std::size_t StandardCapacity() const { return limits.blockBytes + maxLengthBytes; }
    void MakeRoom(std::size_t need);
    void Seal();
    void NewOpenBlock(std::size_t capacity);
    void MoveOldestToFile();
    void StopKeeping(std::string reason);
    void NoteLongest(uint64_t id, std::size_t length);
    // The longest line went with the oldest tail lines: the longest of those kept.
    void FindLongestKept();

    uint64_t RowToId(std::size_t row) const;
    uint64_t IdToRow(uint64_t id) const;
    // The sealed block holding id, or null when id is in the open block or not kept.
    const Block* SealedBlockOf(uint64_t id) const;
    std::string_view Stored(uint64_t id) const;
    const Decoded& Decode(const Block& block) const;
    // The block's bytes are about to move or go: the cache must not point at them.
    void Forget(const Block& block);
    static void FindStarts(const char* data, std::size_t size, std::vector<uint32_t>& starts);
    static std::string_view LineAt(const char* data, uint32_t start);

    Limits limits;
    OpenScratch openScratch;
    std::unique_ptr<ScratchFile> scratch;

    std::vector<Block> head; // sealed blocks of the lines before the marker (all, while complete)
    std::size_t nextToMove = 0; // oldest head block still in memory
    std::size_t residentBytes = 0;
    std::deque<Block> tail; // sealed blocks after the marker
    std::size_t tailBytes = 0;

    std::unique_ptr<char[]> open;
    std::unique_ptr<char[]> spare; // a buffer whose block moved to the temporary file
    std::size_t openUsed = 0;
    std::size_t openCapacity = 0;
    uint64_t openText = 0;
    uint64_t openFirstId = 0;
    std::vector<uint32_t> openStarts;

    uint64_t nextId = 0;
    uint64_t rowLimitId; // the id at which the rows would outgrow limits.maxRows
    bool incomplete = false;
    uint64_t markerId = 0;    // lines before the marker
    uint64_t firstTailId = 0; // oldest line kept after it
    std::string stopReason;

    std::unordered_map<uint64_t, std::string> edited;
    uint64_t longestId = 0;
    std::size_t longestLength = 0;
    // The longest of the lines before the marker, which are never dropped.
    uint64_t headLongestId = 0;
    std::size_t headLongestLength = 0;

    static constexpr std::size_t cacheSize = 4;
    mutable Decoded cache[cacheSize];
    mutable std::size_t cacheNext = 0;
};
