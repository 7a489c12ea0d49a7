#include "LineStore.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string systemTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

} // namespace

LineStore::LineStore(const std::string& folder)
    : LineStore(Limits{}, [folder](std::string& error) {
          return OpenScratchFile(folder.empty() ? systemTemporaryFolder() : folder, error);
      }) {}

LineStore::LineStore(Limits limits, OpenScratch openScratch)
    : limits(limits), openScratch(std::move(openScratch)) {
    Clear();
}

LineStore::~LineStore() = default;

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
    longestId = 0;
    longestLength = 0;
    headLongestId = 0;
    headLongestLength = 0;
    for (Decoded& entry : cache)
        entry = Decoded{};
    // The tail after a marker holds at most one line per byte of its budget and open block.
    const uint64_t tailRows = limits.tailBytes + limits.blockBytes + 2;
    rowLimitId = limits.maxRows > tailRows ? limits.maxRows - tailRows : 0;
    open.reset();
    spare.reset();
    openCapacity = 0;
    NewOpenBlock(StandardCapacity());
}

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
}

void LineStore::MakeRoom(std::size_t need) {
    if (nextId == rowLimitId && !incomplete)
        StopKeeping("the log holds at most " + std::to_string(limits.maxRows) + " lines");
    if (openUsed + need <= openCapacity) return;
    if (!openStarts.empty()) Seal();
    // A line longer than a block gets a block of its own.
    if (need > openCapacity) NewOpenBlock(need);
}

void LineStore::Seal() {
    if (openStarts.empty()) return;
    Block block{openFirstId, static_cast<uint32_t>(openStarts.size()),
                openUsed,    openText,
                0,           std::move(open),
                openCapacity};
    openCapacity = 0;
    NewOpenBlock(StandardCapacity());
    if (!incomplete) {
        residentBytes += block.capacity;
        head.push_back(std::move(block));
        while (!incomplete && residentBytes > limits.memoryBytes && nextToMove < head.size())
            MoveOldestToFile();
        return;
    }
    tailBytes += block.capacity;
    tail.push_back(std::move(block));
    bool longestGone = false;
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
    // newest, so the one found stays longest), the lines edited there and those of the open
    // block.
    longestId = headLongestId;
    longestLength = headLongestLength;
    for (Block& block : tail) {
        if (!block.longestKnown) {
            // Read once in the block's life, and only when a longest line went.
            uint64_t id = block.firstId;
            for (std::size_t at = 0; at < block.encodedBytes; ++id) {
                const std::string_view line = LineAt(block.bytes.get(), static_cast<uint32_t>(at));
                at = static_cast<std::size_t>(line.data() - block.bytes.get()) + line.size();
                if (line.size() >= block.longestLength) {
                    block.longestId = id;
                    block.longestLength = line.size();
                }
            }
            block.longestKnown = true;
        }
        if (block.longestLength >= longestLength) NoteLongest(block.longestId, block.longestLength);
    }
    for (std::size_t i = 0; i < openStarts.size(); ++i) {
        const std::size_t length = LineAt(open.get(), openStarts[i]).size();
        if (length >= longestLength) NoteLongest(openFirstId + i, length);
    }
    for (const auto& [id, line] : edited)
        if (id >= firstTailId && Kept(id) && line.size() > longestLength)
            NoteLongest(id, line.size());
}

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
    const uint64_t offset = scratch->Size();
    if (!scratch->Write(offset, block.bytes.get(), block.encodedBytes)) {
        StopKeeping("the log's temporary file " + scratch->Error());
        return;
    }
    block.fileOffset = offset;
    Forget(block);
    // The next open block reuses the buffer: a fresh one would cost the system a mapping and
    // page faults for every block of a long log.
    if (block.capacity == StandardCapacity() && !spare)
        spare = std::move(block.bytes);
    else
        block.bytes.reset();
    residentBytes -= block.capacity;
    ++nextToMove;
}

void LineStore::StopKeeping(std::string reason) {
    // Whatever is open belongs before the marker.
    incomplete = true;
    if (!openStarts.empty()) {
        Block block{openFirstId, static_cast<uint32_t>(openStarts.size()),
                    openUsed,    openText,
                    0,           std::move(open),
                    openCapacity};
        residentBytes += block.capacity;
        head.push_back(std::move(block));
        openCapacity = 0;
        NewOpenBlock(StandardCapacity());
    }
    markerId = nextId;
    firstTailId = nextId;
    headLongestId = longestId;
    headLongestLength = longestLength;
    openFirstId = nextId;
    stopReason = std::move(reason);
    rowLimitId = UINT64_MAX;
}

std::string LineStore::Marker() const {
    const uint64_t missing = LinesNotKept();
    if (missing == 0)
        return "--- From here on only the newest lines are kept: " + stopReason + " ---";
    return "--- " + std::to_string(missing) + (missing == 1 ? " line" : " lines") +
           " not kept here: " + stopReason + " ---";
}

std::size_t LineStore::Count() const {
    if (!incomplete) return static_cast<std::size_t>(nextId);
    return static_cast<std::size_t>(markerId + 1 + (nextId - firstTailId));
}

uint64_t LineStore::RowToId(std::size_t row) const {
    if (!incomplete || row < markerId) return row;
    return firstTailId + (row - markerId - 1);
}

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
    return std::string(Stored(id));
}

void LineStore::ReplaceById(uint64_t id, std::string_view line) {
    if (!Kept(id)) return;
    edited[id] = std::string(line);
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

const LineStore::Block* LineStore::SealedBlockOf(uint64_t id) const {
    if (id >= openFirstId) return nullptr;
    const auto byFirstId = [](uint64_t value, const Block& block) { return value < block.firstId; };
    if (!incomplete || id < markerId) {
        const auto after = std::upper_bound(head.begin(), head.end(), id, byFirstId);
        return after == head.begin() ? nullptr : &*(after - 1);
    }
    const auto after = std::upper_bound(tail.begin(), tail.end(), id, byFirstId);
    return after == tail.begin() ? nullptr : &*(after - 1);
}

std::string_view LineStore::LineAt(const char* data, uint32_t start) {
    const char* in = data + start;
    uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) break;
    }
    return std::string_view(in, static_cast<std::size_t>(length));
}

void LineStore::FindStarts(const char* data, std::size_t size, std::vector<uint32_t>& starts) {
    starts.clear();
    std::size_t at = 0;
    while (at < size) {
        starts.push_back(static_cast<uint32_t>(at));
        const std::string_view line = LineAt(data, static_cast<uint32_t>(at));
        at = static_cast<std::size_t>(line.data() - data) + line.size();
    }
}

void LineStore::Forget(const Block& block) {
    for (Decoded& entry : cache)
        if (entry.firstId == block.firstId) entry = Decoded{};
}

const LineStore::Decoded& LineStore::Decode(const Block& block) const {
    for (const Decoded& entry : cache)
        if (entry.firstId == block.firstId && entry.data != nullptr) return entry;
    Decoded& entry = cache[cacheNext];
    cacheNext = (cacheNext + 1) % cacheSize;
    entry.firstId = block.firstId;
    if (block.bytes) {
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

std::string_view LineStore::Stored(uint64_t id) const {
    const Block* block = SealedBlockOf(id);
    if (block == nullptr) return LineAt(open.get(), openStarts[id - openFirstId]);
    const Decoded& decoded = Decode(*block);
    const uint64_t index = id - block->firstId;
    if (index >= decoded.starts.size()) return {};
    return LineAt(decoded.data, decoded.starts[index]);
}

void LineStore::ForEach(uint64_t first, uint64_t last,
                        const std::function<void(std::string_view)>& visit) const {
    last = std::min(last, nextId);
    std::vector<char> buffer;
    uint64_t id = first;
    while (id < last) {
        if (!Kept(id)) {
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
        for (uint64_t lineId = blockFirst; at < size; ++lineId) {
            const std::string_view line = LineAt(data, static_cast<uint32_t>(at));
            at = static_cast<std::size_t>(line.data() - data) + line.size();
            if (lineId < id) continue;
            if (lineId >= last) break;
            if (!edited.empty()) {
                const auto found = edited.find(lineId);
                if (found != edited.end()) {
                    visit(found->second);
                    continue;
                }
            }
            visit(line);
        }
        id = block == nullptr ? last
                              : std::max(id + 1, blockFirst + static_cast<uint64_t>(block->lines));
    }
}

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
    if (openFirstId < last && openFirstId + openStarts.size() > first)
        ForEach(std::max(first, openFirstId), last,
                [&](std::string_view line) { bytes += line.size(); });
    // Whole blocks counted their stored lines; edited ones count as edited.
    for (const auto& [id, line] : edited) {
        if (id < first || id >= last || !Kept(id)) continue;
        const Block* block = SealedBlockOf(id);
        if (block == nullptr || block->firstId < first || block->firstId + block->lines > last)
            continue;
        bytes = bytes - Stored(id).size() + line.size();
    }
    return bytes;
}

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
