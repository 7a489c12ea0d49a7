#include "LineStore.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// An empty TMPDIR counts as unset.
std::string systemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

} // namespace

// The folder is captured by value and resolved only when the first block has to leave memory, so
// building a store opens no file and TMPDIR is read at that later time.
LineStore::LineStore(const std::string& folder)
    : LineStore(Limits{}, [folder](std::string& error) {
          return OpenScratchFile(folder.empty() ? systemTemporaryFolder() : folder, error);
      }) {}

LineStore::LineStore(Limits limits, OpenScratch openScratch)
    : limits(limits), openScratch(std::move(openScratch)) {
    Clear();
}

LineStore::~LineStore() = default;

// Drops every line held so far. The limits must be set before Clear(), which derives the row limit
// from them.
void LineStore::Configure(Limits newLimits, OpenScratch newOpenScratch) {
    limits = newLimits;
    openScratch = std::move(newOpenScratch);
    Clear();
}

void LineStore::Clear() {
    scratch.reset(); // an unnamed file: closing it frees its space
    head.clear();
    head.shrink_to_fit();
    tail.clear();
    nextToMove = 0;
    residentBytes = 0;
    tailBytes = 0;
    nextId = 0;
    incomplete = false;
    markerId = 0;
    firstTailId = 0;
    stopReason.clear();
    edited.clear();
    inputSize = 0;
    runPosition = 0;
    longestId = 0;
    longestLength = 0;
    headLongestId = 0;
    headLongestLength = 0;
    for (Decoded& entry : cache)
        entry = Decoded{};
    // The tail after a marker holds at most one line per byte of its budget and open block.
    const uint64_t tailRows = limits.tailBytes + limits.blockBytes + 2;
    // Leaves room for the marker and the largest tail within maxRows. With maxRows 1000, tailBytes
    // 600 and blockBytes 100, the marker comes after 298 lines; with maxRows at 702 or less the
    // limit is 0 and the very first line sets the marker.
    rowLimitId = limits.maxRows > tailRows ? limits.maxRows - tailRows : 0;
    // Neither buffer is carried over: NewOpenBlock() takes the spare without checking its size,
    // and Configure() may just have changed the limits.
    open.reset();
    spare.reset();
    openCapacity = 0;
    NewOpenBlock(StandardCapacity());
}

// Starts an empty block at nextId. An open buffer of the wanted size is overwritten in place, so
// its lines must have been moved out before.
void LineStore::NewOpenBlock(std::size_t capacity) {
    if (!open || openCapacity != capacity) {
        if (capacity == StandardCapacity() && spare) {
            open = std::move(spare);
        } else {
            open = std::make_unique<char[]>(capacity);
        }
        openCapacity = capacity;
    }
    openUsed = 0;
    openText = 0;
    openFirstId = nextId;
    openStarts.clear();
    openBase = 0;
}

void LineStore::Append(std::string_view line) {
    // The worst case: a tag, the longest possible length field and the text. The room has to be
    // certain here, because nothing below checks for the end of the buffer.
    const std::size_t need = 1 + maxNumberBytes + line.size();
    if (openUsed + need > openCapacity || nextId == rowLimitId) [[unlikely]]
        MakeRoom(need);
    StartLine();
    char* out = open.get() + openUsed;
    *out++ = static_cast<char>(textTag);
    out = PutNumber(out, line.size());
    // An empty view may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!line.empty()) std::memcpy(out, line.data(), line.size());
    EndLine(out + line.size(), line.size());
}

void LineStore::AppendReplacements(const LogReplacement* replacements, std::size_t count) {
    const LogReplacement* next = replacements;
    const LogReplacement* const end = replacements + count;
    // The offsets of a dense run mostly share their number of digits: it is counted again
    // only for an offset outside [digitsFrom, digitsTo), the range of the last one counted.
    int64_t digitsFrom = 0, digitsTo = 0;
    std::size_t digits = 0;
    const auto countDigits = [&](int64_t position) {
        digits = DecimalLength(position);
        digitsFrom = digitsTo = 0;
        if (position < 0 || digits >= 19) return;
        digitsTo = 10;
        for (std::size_t i = 1; i < digits; ++i)
            digitsTo *= 10;
        digitsFrom = digits == 1 ? 0 : digitsTo / 10;
    };
    while (next != end) {
        // Lines that fit the open block as it stands, short of the row limit.
        const uint64_t room = std::min({static_cast<uint64_t>(end - next),
                                        uint64_t{(openCapacity - openUsed) / maxEventBytes},
                                        rowLimitId > nextId ? rowLimitId - nextId : 0});
        if (room == 0) {
            Append(LogEvent::Replacement(next->position, next->pattern));
            ++next;
            continue;
        }
        char* const data = open.get();
        char* const sealAt = data + limits.blockBytes;
        char* out = data + openUsed;
        const uint64_t firstId = openFirstId;
        uint64_t id = nextId;
        const uint64_t last = id + room;
        int64_t base = openBase;
        uint64_t text = openText;
        uint64_t longest = longestId;
        std::size_t longestBytes = longestLength;
        while (id < last) {
            const int32_t pattern = next->pattern;
            if (pattern < 0 || pattern >= firstPatternTagCount) [[unlikely]]
                break;
            if ((id - firstId) % groupLines == 0) {
                openStarts.push_back(static_cast<uint32_t>(out - data));
                base = 0;
            }
            const int64_t position = next->position;
            *out++ = static_cast<char>(firstPatternTag + pattern);
            out = PutNumber(out, Difference(position, base));
            base = position;
            if (position < digitsFrom || position >= digitsTo) [[unlikely]]
                countDigits(position);
            // Patterns with a tag have at most three digits.
            static_assert(firstPatternTagCount <= 1000);
            const std::size_t length = replacementTextLength + digits +
                                       (pattern < 10    ? 1
                                        : pattern < 100 ? 2
                                                        : 3);
            text += length;
            if (length > longestBytes) {
                longest = id;
                longestBytes = length;
            }
            ++id;
            ++next;
            if (out >= sealAt) break;
        }
        if (id != nextId) runPosition = next[-1].position;
        openUsed = static_cast<std::size_t>(out - data);
        openText = text;
        openBase = base;
        nextId = id;
        longestId = longest;
        longestLength = longestBytes;
        if (openUsed >= limits.blockBytes) {
            Seal();
        } else if (id < last) {
            // A pattern past the tags, which takes the general path.
            Append(LogEvent::Replacement(next->position, next->pattern));
            ++next;
        }
    }
}

// Stores an event as a tag and its numbers; the text is made again on reading. The tags and the
// order of the fields must match ReadEntry().
void LineStore::AppendOther(const LogEvent& event) {
    if (openUsed + maxEventBytes > openCapacity || nextId == rowLimitId) MakeRoom(maxEventBytes);
    StartLine();
    char* out = open.get() + openUsed;
    const auto put = [&out](int64_t value) { out = PutNumber(out, Difference(value, 0)); };
    switch (event.kind) {
    case LogEvent::Kind::Replacement:
        // A small pattern number is folded into the tag and needs no field of its own.
        if (event.pattern >= 0 && event.pattern < firstPatternTagCount) {
            *out++ = static_cast<char>(firstPatternTag + event.pattern);
        } else {
            *out++ = static_cast<char>(replacementTag);
            put(event.pattern);
        }
        // Stored as the step from the previous position, which keeps the numbers short: after
        // 1000, the positions 1010 and 1025 are written as 10 and 15. The base must advance here
        // just as it does in ReadEntry().
        out = PutNumber(out, Difference(event.position, openBase));
        openBase = event.position;
        runPosition = event.position;
        break;
    case LogEvent::Kind::BeforeRead:
    case LogEvent::Kind::AfterPass:
    case LogEvent::Kind::Aborted:
        *out++ = static_cast<char>(event.kind == LogEvent::Kind::BeforeRead  ? beforeReadTag
                                   : event.kind == LogEvent::Kind::AfterPass ? afterPassTag
                                                                             : abortedTag);
        put(event.position);
        put(event.inputSize);
        runPosition = event.position;
        break;
    case LogEvent::Kind::SummaryStart:
        *out++ = static_cast<char>(summaryStartTag);
        break;
    case LogEvent::Kind::SummaryHeading:
        *out++ = static_cast<char>(summaryHeadingTag);
        break;
    case LogEvent::Kind::SummaryCount:
        *out++ = static_cast<char>(summaryCountTag);
        put(event.pattern);
        put(event.count);
        runPosition = inputSize; // the summary follows the whole input
        break;
    case LogEvent::Kind::TraceSwitched:
        *out++ = static_cast<char>(traceSwitchedTag);
        break;
    }
    EndLine(out, LogTextLength(event));
}

// The free space that spilling must leave on the disk, as the largest of three needs. A 100 GiB
// file system gives 10 GiB and a 5 GiB one gives 1 GiB, unless the output still needs more.
uint64_t LineStore::SpillReserve(uint64_t fileSystemBytes, uint64_t outputStillNeeded) {
    return std::max({uint64_t{1} << 30, fileSystemBytes / 10, outputStillNeeded});
}

// Ensures that need bytes fit in the open block. At the row limit it sets the marker first, which
// empties the open block and may already give the room; otherwise the block is sealed.
void LineStore::MakeRoom(std::size_t need) {
    if (nextId == rowLimitId && !incomplete)
        StopKeeping("the log holds at most " + std::to_string(limits.maxRows) + " lines");
    if (openUsed + need <= openCapacity) return;
    if (OpenLines() > 0) Seal();
    // A line longer than a block gets a block of its own.
    if (need > openCapacity) NewOpenBlock(need);
}

// Hands the open block to head, or to tail once the marker is set, and starts a new one. Does
// nothing for a block without lines, so no empty block is ever sealed here.
void LineStore::Seal() {
    if (OpenLines() == 0) return;
    Block block{
        openFirstId, static_cast<uint32_t>(OpenLines()), openUsed, openText, 0, std::move(open),
        openCapacity};
    openCapacity = 0;
    NewOpenBlock(StandardCapacity());
    if (!incomplete) {
        // Counts the capacity and not the bytes used, since the whole buffer stays allocated.
        residentBytes += block.capacity;
        head.push_back(std::move(block));
        // A move that fails sets incomplete and ends the loop; the blocks not yet moved then stay
        // in memory, even above the limit.
        while (!incomplete && residentBytes > limits.memoryBytes && nextToMove < head.size())
            MoveOldestToFile();
        return;
    }
    tailBytes += block.capacity;
    tail.push_back(std::move(block));
    bool longestGone = false;
    // At least one block stays, so the one just sealed survives even if it alone exceeds the
    // budget, and tail[1] below exists.
    while (tailBytes > limits.tailBytes && tail.size() > 1) {
        tailBytes -= tail.front().capacity;
        Forget(tail.front());
        firstTailId = tail[1].firstId;
        tail.pop_front();
        longestGone = longestGone || (longestId >= markerId && longestId < firstTailId);
    }
    if (longestGone) FindLongestKept();
}

void LineStore::FindLongestKept() {
    // Lines before the marker stay; of the tail, the newest longest line of each block (the
    // newest, so the one found stays longest), and those of the open block.
    longestId = headLongestId;
    longestLength = headLongestLength;
    const auto longestOf = [this](uint64_t first, uint64_t last, uint64_t& id,
                                  std::size_t& length) {
        // ForEach() passes no ids, so they are counted along. This works because each range asked
        // for lies within one kept block.
        uint64_t at = first;
        ForEach(first, last, [&](std::string_view line) {
            if (line.size() >= length) {
                id = at;
                length = line.size();
            }
            ++at;
        });
    };
    for (Block& block : tail) {
        // Read once in the block's life, and only when a longest line went.
        if (!block.longestKnown) {
            longestOf(block.firstId, block.firstId + block.lines, block.longestId,
                      block.longestLength);
            block.longestKnown = true;
        }
        if (block.longestLength >= longestLength) NoteLongest(block.longestId, block.longestLength);
    }
    uint64_t openId = 0;
    std::size_t openLength = 0;
    longestOf(openFirstId, nextId, openId, openLength);
    // Without lines in the open block the length is 0 and the id means nothing, so it must not be
    // noted.
    if (openLength >= longestLength && openLength > 0) NoteLongest(openId, openLength);
    // An edit since a block was read may have made one of its lines longer.
    for (const auto& [id, line] : edited)
        if (id >= firstTailId && Kept(id) && line.size() > longestLength)
            NoteLongest(id, line.size());
}

// Writes the oldest head block still in memory to the scratch file, which is opened on first use.
// If any step fails, the block keeps its buffer and stays readable, and StopKeeping() sets the
// marker.
void LineStore::MoveOldestToFile() {
    if (!scratch) {
        std::string error;
        scratch = openScratch ? openScratch(error) : nullptr;
        if (!scratch) {
            StopKeeping("the log's temporary file " + error);
            return;
        }
    }
    Block& block = head[nextToMove];
    // If the free space cannot be told, the write is simply tried.
    if (const std::optional<ScratchFile::Room> room = scratch->FreeSpace()) {
        const uint64_t reserve = SpillReserve(room->totalBytes, OutputStillNeeded());
        // The first test guards the unsigned subtraction in the second, which would wrap to a huge
        // number when less than the reserve is free.
        if (room->freeBytes < reserve || room->freeBytes - reserve < block.encodedBytes) {
            StopKeeping("the log's temporary file would leave too little free space on its disk");
            return;
        }
    }
    const uint64_t offset = scratch->Size();
    if (!scratch->Write(offset, block.bytes.get(), block.encodedBytes)) {
        StopKeeping("the log's temporary file " + scratch->Error());
        return;
    }
    block.fileOffset = offset;
    // Must come before the buffer is given away: a cached entry may point straight into it, and
    // the spare is soon overwritten with new lines.
    Forget(block);
    // The next open block reuses the buffer: a fresh one would cost the system a mapping and
    // page faults for every block of a long log.
    if (block.capacity == StandardCapacity() && !spare)
        spare = std::move(block.bytes);
    else
        block.bytes.reset();
    residentBytes -= block.capacity;
    // Head blocks below nextToMove are now in the file, those from it on in memory.
    ++nextToMove;
}

// Sets the marker after the last line so far. Callers check incomplete first, so this happens at
// most once until the next Clear().
void LineStore::StopKeeping(std::string reason) {
    // Whatever is open belongs before the marker.
    incomplete = true;
    if (OpenLines() > 0) {
        Block block{
            openFirstId, static_cast<uint32_t>(OpenLines()), openUsed, openText, 0, std::move(open),
            openCapacity};
        residentBytes += block.capacity;
        head.push_back(std::move(block));
        openCapacity = 0;
        NewOpenBlock(StandardCapacity());
    }
    markerId = nextId;
    firstTailId = nextId;
    // Lines before the marker are never dropped, so their longest is remembered as the starting
    // point for FindLongestKept().
    headLongestId = longestId;
    headLongestLength = longestLength;
    openFirstId = nextId;
    stopReason = std::move(reason);
    // The row limit has done its work; an id can no longer reach it and set a second marker.
    rowLimitId = UINT64_MAX;
}

std::string LineStore::Marker() const {
    const uint64_t missing = LinesNotKept();
    if (missing == 0)
        return "--- From here on only the newest lines are kept: " + stopReason + " ---";
    return "--- " + std::to_string(missing) + (missing == 1 ? " line" : " lines") +
           " not kept here: " + stopReason + " ---";
}

// Rows before the marker, the marker itself, then the kept tail. With markerId 100, firstTailId
// 250 and nextId 300 that is 100 + 1 + 50 = 151 rows.
std::size_t LineStore::Count() const {
    if (!incomplete) return static_cast<std::size_t>(nextId);
    return static_cast<std::size_t>(markerId + 1 + (nextId - firstTailId));
}

// In the same example row 101 is id 250. The marker row has no id, so Line() and Replace() deal
// with it before they ask here.
uint64_t LineStore::RowToId(std::size_t row) const {
    if (!incomplete || row < markerId) return row;
    return firstTailId + (row - markerId - 1);
}

// A dropped id maps to the marker's row: with the numbers above, 180 gives row 100 and 250 gives
// row 101.
uint64_t LineStore::IdToRow(uint64_t id) const {
    if (!incomplete || id < markerId) return id;
    if (id < firstTailId) return markerId;
    return markerId + 1 + (id - firstTailId);
}

bool LineStore::Kept(uint64_t id) const {
    return id < nextId && (!incomplete || id < markerId || id >= firstTailId);
}

std::string LineStore::Line(std::size_t row) const {
    if (row >= Count()) return {};
    if (incomplete && row == markerId) return Marker();
    return LineById(RowToId(row));
}

void LineStore::Replace(std::size_t row, std::string_view line) {
    if (row >= Count() || (incomplete && row == markerId)) return;
    ReplaceById(RowToId(row), line);
}

std::string LineStore::LineById(uint64_t id) const {
    if (!Kept(id)) return {};
    if (!edited.empty()) {
        const auto found = edited.find(id);
        if (found != edited.end()) return found->second;
    }
    return Stored(id);
}

// Records the new text in the map and leaves the encoded entry alone, so this works equally for
// lines that are in the file. An id that is not kept is ignored.
void LineStore::ReplaceById(uint64_t id, std::string_view line) {
    if (!Kept(id)) return;
    edited[id] = std::string(line);
    // An edit before the marker must also raise the head's own record, or the next
    // FindLongestKept() would miss it.
    if (incomplete && id < markerId && line.size() > headLongestLength) {
        headLongestId = id;
        headLongestLength = line.size();
    }
    if (line.size() > longestLength) NoteLongest(id, line.size());
}

void LineStore::NoteLongest(uint64_t id, std::size_t length) {
    longestId = id;
    longestLength = length;
}

std::size_t LineStore::LongestLine() const {
    if (nextId == 0) return 0;
    return static_cast<std::size_t>(Kept(longestId) ? IdToRow(longestId) : markerId);
}

// Returns null for an id in the open block, which Stored() and ForEach() then read directly; they
// must therefore pass only kept ids.
const LineStore::Block* LineStore::SealedBlockOf(uint64_t id) const {
    if (id >= openFirstId) return nullptr;
    const auto byFirstId = [](uint64_t value, const Block& block) { return value < block.firstId; };
    if (!incomplete || id < markerId) {
        // Finds the first block that starts after the id; the one before it holds the id. With
        // blocks starting at 0, 40 and 90, id 57 stops at 90 and yields the block at 40.
        const auto after = std::upper_bound(head.begin(), head.end(), id, byFirstId);
        return after == head.begin() ? nullptr : &*(after - 1);
    }
    const auto after = std::upper_bound(tail.begin(), tail.end(), id, byFirstId);
    return after == tail.begin() ? nullptr : &*(after - 1);
}

// Decodes the entry at start, and sets end to the byte after it if asked. A text entry is a view
// into data, valid only as long as that buffer. base is moved on by replacement entries, so
// entries must be read in order from a point where it is known.
LineStore::Entry LineStore::ReadEntry(const char* data, uint32_t start, int64_t& base,
                                      const char** end) {
    const char* in = data + start;
    const auto number = [&in] {
        uint64_t value = 0;
        // Seven bits per byte, lowest first, with the top bit set while more follow: the bytes
        // 0xAC 0x02 give 44 + 2 * 128 = 300.
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*in++);
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if (byte < 0x80) break;
        }
        return value;
    };
    const auto signedNumber = [&number] {
        // The lowest bit holds the sign, so small negative numbers stay short too: 20 reads as 10
        // and 19 as -10.
        const uint64_t value = number();
        return static_cast<int64_t>((value >> 1) ^ (0 - (value & 1)));
    };
    const auto offset = [&] {
        const int64_t difference = signedNumber();
        // Added as unsigned, where overflow wraps instead of being undefined.
        base =
            static_cast<int64_t>(static_cast<uint64_t>(base) + static_cast<uint64_t>(difference));
        return base;
    };
    Entry entry;
    const auto tag = static_cast<unsigned char>(*in++);
    switch (tag) {
    case textTag: {
        const uint64_t length = number();
        entry.isText = true;
        entry.text = std::string_view(in, static_cast<std::size_t>(length));
        in += length;
        break;
    }
    case beforeReadTag:
    case afterPassTag:
    case abortedTag: {
        const int64_t position = signedNumber();
        const int64_t size = signedNumber();
        entry.event = tag == beforeReadTag  ? LogEvent::BeforeRead(position, size)
                      : tag == afterPassTag ? LogEvent::AfterPass(position, size)
                                            : LogEvent::Aborted(position, size);
        break;
    }
    case summaryStartTag:
        entry.event = LogEvent::SummaryStart();
        break;
    case summaryHeadingTag:
        entry.event = LogEvent::SummaryHeading();
        break;
    case summaryCountTag: {
        // Read in a statement of its own, because C++ does not fix the order in which arguments
        // are evaluated.
        const auto pattern = static_cast<int32_t>(signedNumber());
        entry.event = LogEvent::SummaryCount(pattern, signedNumber());
        break;
    }
    case traceSwitchedTag:
        entry.event = LogEvent::TraceSwitched();
        break;
    case replacementTag: {
        const auto pattern = static_cast<int32_t>(signedNumber());
        entry.event = LogEvent::Replacement(offset(), pattern);
        break;
    }
    default:
        entry.event = LogEvent::Replacement(offset(), static_cast<int32_t>(tag - firstPatternTag));
        break;
    }
    if (end != nullptr) *end = in;
    return entry;
}

std::string LineStore::EntryText(const Entry& entry) {
    return entry.isText ? std::string(entry.text) : LogText(entry.event);
}

// Notes the byte offset of every line that opens a group, so a lookup need not decode the block
// from its start. base runs on across groups here, which does no harm as only the entries' lengths
// are used.
void LineStore::FindStarts(const char* data, std::size_t size, std::vector<uint32_t>& starts) {
    starts.clear();
    std::size_t at = 0;
    int64_t base = 0;
    for (uint64_t index = 0; at < size; ++index) {
        if (index % groupLines == 0) starts.push_back(static_cast<uint32_t>(at));
        const char* end = nullptr;
        ReadEntry(data, static_cast<uint32_t>(at), base, &end);
        at = static_cast<std::size_t>(end - data);
    }
}

std::string LineStore::LineOfGroups(const char* data, const std::vector<uint32_t>& starts,
                                    uint64_t index) {
    const uint64_t group = index / groupLines;
    if (group >= starts.size()) return {};
    uint32_t at = starts[group];
    int64_t base = 0;
    for (uint64_t i = group * groupLines;; ++i) {
        const char* end = nullptr;
        const Entry entry = ReadEntry(data, at, base, &end);
        if (i == index) return EntryText(entry);
        at = static_cast<uint32_t>(end - data);
    }
}

// Call it before a block's buffer is released or handed on, as cached entries can point into it.
void LineStore::Forget(const Block& block) {
    for (Decoded& entry : cache)
        if (entry.firstId == block.firstId) entry = Decoded{};
}

// Returns the block's bytes and group starts, filling the cache slots in turn. The reference holds
// only until its slot is reused or forgotten. The cache changes although the method is const, so
// two threads must not call it at once.
const LineStore::Decoded& LineStore::Decode(const Block& block) const {
    // The test for data keeps a blank slot from passing for a block whose firstId happens to
    // match.
    for (const Decoded& entry : cache)
        if (entry.firstId == block.firstId && entry.data != nullptr) return entry;
    Decoded& entry = cache[cacheNext];
    cacheNext = (cacheNext + 1) % cacheSize;
    entry.firstId = block.firstId;
    if (block.bytes) {
        // The block is in memory and can be read in place, so the slot gives up any copy it held.
        entry.bytes.clear();
        entry.bytes.shrink_to_fit();
        entry.data = block.bytes.get();
    } else {
        entry.bytes.resize(block.encodedBytes);
        if (!scratch || !scratch->Read(block.fileOffset, entry.bytes.data(), block.encodedBytes)) {
            // Unreadable: its lines show empty rather than as garbage.
            std::fill(entry.bytes.begin(), entry.bytes.end(), '\0');
        }
        entry.data = entry.bytes.data();
    }
    FindStarts(entry.data, block.encodedBytes, entry.starts);
    return entry;
}

std::string LineStore::Stored(uint64_t id) const {
    const Block* block = SealedBlockOf(id);
    if (block == nullptr) return LineOfGroups(open.get(), openStarts, id - openFirstId);
    const uint64_t index = id - block->firstId;
    if (index >= block->lines) return {};
    const Decoded& decoded = Decode(*block);
    return LineOfGroups(decoded.data, decoded.starts, index);
}

// Visits the kept lines with ids from first up to but not including last, edited texts in place of
// stored ones; the marker is not visited. Each view is valid only during its call, and visit must
// not change the store, since that could free the bytes being read.
void LineStore::ForEach(uint64_t first, uint64_t last,
                        const std::function<void(std::string_view)>& visit) const {
    last = std::min(last, nextId);
    std::vector<char> buffer;
    std::string text;
    uint64_t id = first;
    while (id < last) {
        if (!Kept(id)) {
            // Jumps over the dropped lines: with the marker at 100 and the tail from 250, a walk
            // from 95 goes on from 99 to 250.
            id = incomplete && id < firstTailId ? firstTailId : last;
            continue;
        }
        const Block* block = SealedBlockOf(id);
        const char* data;
        std::size_t size;
        uint64_t blockFirst;
        if (block == nullptr) {
            data = open.get();
            size = openUsed;
            blockFirst = openFirstId;
        } else {
            blockFirst = block->firstId;
            size = block->encodedBytes;
            if (block->bytes) {
                data = block->bytes.get();
            } else {
                // Read sequentially, past the cache, so a long walk does not evict what the
                // view shows.
                buffer.resize(size);
                if (!scratch || !scratch->Read(block->fileOffset, buffer.data(), size))
                    std::fill(buffer.begin(), buffer.end(), '\0');
                data = buffer.data();
            }
        }
        std::size_t at = 0;
        int64_t base = 0;
        for (uint64_t lineId = blockFirst; at < size; ++lineId) {
            if ((lineId - blockFirst) % groupLines == 0) base = 0;
            const char* end = nullptr;
            const Entry entry = ReadEntry(data, static_cast<uint32_t>(at), base, &end);
            at = static_cast<std::size_t>(end - data);
            // Lines before the wanted one still have to be decoded, for their length and for the
            // base of the positions after them.
            if (lineId < id) continue;
            if (lineId >= last) break;
            if (!edited.empty()) {
                const auto found = edited.find(lineId);
                if (found != edited.end()) {
                    visit(found->second);
                    continue;
                }
            }
            if (entry.isText) {
                visit(entry.text);
            } else {
                text.clear();
                AppendLogText(entry.event, text);
                visit(text);
            }
        }
        // At least id + 1, so the walk always moves on.
        id = block == nullptr ? last
                              : std::max(id + 1, blockFirst + static_cast<uint64_t>(block->lines));
    }
}

// Sums the text lengths of the kept lines in the range. Blocks wholly inside it use their stored
// total and need no reading; only those cut by its ends, and the open block, are walked.
uint64_t LineStore::TextBytes(uint64_t first, uint64_t last) const {
    last = std::min(last, nextId);
    uint64_t bytes = 0;
    const auto wholeBlocks = [&](const auto& blocks) {
        for (const Block& block : blocks) {
            const uint64_t end = block.firstId + block.lines;
            if (block.firstId >= first && end <= last) {
                bytes += block.textBytes;
            } else if (end > first && block.firstId < last) {
                ForEach(std::max(first, block.firstId), std::min(last, end),
                        [&](std::string_view line) { bytes += line.size(); });
            }
        }
    };
    wholeBlocks(head);
    wholeBlocks(tail);
    if (openFirstId < last && nextId > first)
        ForEach(std::max(first, openFirstId), last,
                [&](std::string_view line) { bytes += line.size(); });
    // Whole blocks counted their stored lines; edited ones count as edited.
    for (const auto& [id, line] : edited) {
        if (id < first || id >= last || !Kept(id)) continue;
        // Only wholly counted blocks need correcting, as ForEach() already measured the edited
        // text in the others.
        const Block* block = SealedBlockOf(id);
        if (block == nullptr || block->firstId < first || block->firstId + block->lines > last)
            continue;
        // Swaps the stored length for the edited one: a line of 12 bytes changed to 20 adds 8.
        bytes = bytes - Stored(id).size() + line.size();
    }
    return bytes;
}

// Head blocks in the file count only with their Block record, since their capacity left
// residentBytes when they were moved.
std::size_t LineStore::MemoryUsed() const {
    std::size_t bytes = sizeof(*this) + head.capacity() * sizeof(Block) + residentBytes +
                        tail.size() * sizeof(Block) + tailBytes + openCapacity +
                        (spare ? StandardCapacity() : 0) + openStarts.capacity() * sizeof(uint32_t);
    for (const Decoded& entry : cache)
        bytes += entry.bytes.capacity() + entry.starts.capacity() * sizeof(uint32_t);
    for (const auto& [id, line] : edited)
        bytes += sizeof(id) + line.capacity() + 32;
    return bytes;
}
