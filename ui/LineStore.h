// Storage for the log's lines whose memory does not grow with the log. Lines are packed side
// by side into blocks; the newest blocks stay in memory up to a fixed budget and older ones
// move to a temporary file, so the memory held is the budget plus a few dozen bytes per block
// of about a hundred kilobytes, whatever the number of lines. Reading a line that moved to
// the file reads its block back, through a small cache.
//
// A line is kept as what it stands for: a run's event (LogEvent.h) as a tag byte and its
// numbers as variable-length integers, a replacement's offset as its difference to the
// previous replacement's within a group of 16 lines (a little over two bytes a line on dense
// text, as bench/ measures it); a line of text (the user's) as a tag, its length and its
// bytes. The texts of events are made when read. A block notes where each group starts: a
// line is found by reading at most 16.
//
// Lines are appended; a line the user edits is kept aside, replacing the stored one.
//
// When the temporary file cannot be made or written (a full disk, no temporary folder), when
// writing to it would leave its file system less free space than a reserve kept for the run's
// output (SpillReserve), or when the log reaches the most rows a view can show, the store
// stops keeping every line: the lines kept so far stay, one marker row after them says in
// plain words how many lines are missing there and why, and after it only the newest lines
// are kept, within a second small budget, so the end of a run (its summary) still shows.
//
// Every line has an id, its number in the order of appending since the last Clear. Rows are
// what a view shows: the kept lines in order, with the marker row among them once lines were
// dropped.
#pragma once

#include "LogEvent.h"
#include "RunDisplays.h"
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

    // A line of text.
    void Append(std::string_view line);
    // A run's event; a replacement is the one a dense run appends per occurrence.
    void Append(const LogEvent& event) {
        if (event.kind != LogEvent::Kind::Replacement || event.pattern < 0 ||
            event.pattern >= firstPatternTagCount) [[unlikely]] {
            AppendOther(event);
            return;
        }
        if (openUsed + maxEventBytes > openCapacity || nextId == rowLimitId) [[unlikely]]
            MakeRoom(maxEventBytes);
        StartLine();
        char* out = open.get() + openUsed;
        *out++ = static_cast<char>(firstPatternTag + event.pattern);
        out = PutNumber(out, Difference(event.position, openBase));
        openBase = event.position;
        runPosition = event.position;
        EndLine(out, LogTextLength(event));
    }

    // Replacements as the engine hands them over, in a block: the lines an Append of each
    // would give, with the open block's bookkeeping kept out of memory while they go in.
    void AppendReplacements(const LogReplacement* replacements, std::size_t count);

    // The run that fills the log reads an input of this many bytes: what it has still to
    // read after its latest event is, at least, what its output still needs of a disk.
    void ExpectInput(int64_t inputBytes) { inputSize = inputBytes; }
    // The free space the temporary file leaves on its file system, at least: the largest of
    // 1 GiB, a tenth of the file system and what the run's output still needs.
    static uint64_t SpillReserve(uint64_t fileSystemBytes, uint64_t outputStillNeeded);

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
    // Lines whose offsets are told as differences from one to the next; the first of a group
    // tells its own.
    static constexpr uint64_t groupLines = 16;
    // A number takes at most ten bytes, seven bits each.
    static constexpr std::size_t maxNumberBytes = 10;
    // A tag and two numbers.
    static constexpr std::size_t maxEventBytes = 1 + 2 * maxNumberBytes;
    // Tags: text, the other kinds of event, a replacement with its pattern as a number, and
    // from firstPatternTag on a replacement of pattern (tag - firstPatternTag).
    enum Tag : uint8_t {
        textTag,
        beforeReadTag,
        afterPassTag,
        abortedTag,
        summaryStartTag,
        summaryHeadingTag,
        summaryCountTag,
        traceSwitchedTag,
        replacementTag,
        firstPatternTag
    };
    static constexpr int32_t firstPatternTagCount = 256 - firstPatternTag;
    // Numbers are stored zigzagged (small negative ones stay short) in 7-bit groups.
    static uint64_t Difference(int64_t value, int64_t base) {
        const auto difference =
            static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(base));
        return (static_cast<uint64_t>(difference) << 1) ^ static_cast<uint64_t>(difference >> 63);
    }
    static char* PutNumber(char* out, uint64_t value) {
        while (value >= 0x80) {
            *out++ = static_cast<char>(value | 0x80);
            value >>= 7;
        }
        *out++ = static_cast<char>(value);
        return out;
    }
    // One stored line: a text, or an event whose text is made on demand.
    struct Entry {
        bool isText = false;
        std::string_view text;
        LogEvent event;
    };
    // Reads the line stored at start; base is the previous replacement's offset in the group
    // (0 at its first line), and becomes this one's.
    static Entry ReadEntry(const char* data, uint32_t start, int64_t& base, const char** end);
    static std::string EntryText(const Entry& entry);

    void StartLine() {
        if ((nextId - openFirstId) % groupLines == 0) {
            openStarts.push_back(static_cast<uint32_t>(openUsed));
            openBase = 0;
        }
    }
    uint64_t OpenLines() const { return nextId - openFirstId; }
    void EndLine(char* end, std::size_t textLength) {
        openUsed = static_cast<std::size_t>(end - open.get());
        openText += textLength;
        if (textLength > longestLength) NoteLongest(nextId, textLength);
        ++nextId;
        if (openUsed >= limits.blockBytes) Seal();
    }
    void AppendOther(const LogEvent& event);
    uint64_t OutputStillNeeded() const {
        return inputSize > runPosition ? static_cast<uint64_t>(inputSize - runPosition) : 0;
    }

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
    // A block's bytes with the start of each group of its lines.
    struct Decoded {
        uint64_t firstId = UINT64_MAX;
        std::vector<char> bytes; // for blocks read back from the file
        const char* data = nullptr;
        std::vector<uint32_t> starts;
    };

    std::size_t StandardCapacity() const { return limits.blockBytes + maxEventBytes; }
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
    std::string Stored(uint64_t id) const;
    const Decoded& Decode(const Block& block) const;
    // The block's bytes are about to move or go: the cache must not point at them.
    void Forget(const Block& block);
    static void FindStarts(const char* data, std::size_t size, std::vector<uint32_t>& starts);
    // Line index of a block whose groups start at starts.
    static std::string LineOfGroups(const char* data, const std::vector<uint32_t>& starts,
                                    uint64_t index);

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
    std::vector<uint32_t> openStarts; // of its groups
    int64_t openBase = 0;             // the offset of the open group's latest replacement

    uint64_t nextId = 0;
    uint64_t rowLimitId; // the id at which the rows would outgrow limits.maxRows
    bool incomplete = false;
    uint64_t markerId = 0;    // lines before the marker
    uint64_t firstTailId = 0; // oldest line kept after it
    std::string stopReason;
    int64_t inputSize = 0;   // of the run filling the log
    int64_t runPosition = 0; // the input offset of its latest event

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
