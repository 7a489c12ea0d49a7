/*
 * Puts range checks and virtual calls in front of PackedItems, which holds the bytes of both array
 * classes. ValidIndex asks the virtual GetCount, and the byte accessors ask the virtual
 * GetItemLength, so an override can change which indexes and positions pass; the byte accessors
 * therefore compare with the stored length again before touching memory. The bulk loaders set the
 * count, reserve the total bytes and then store the items by rising index, the order in which an
 * empty table stays packed without gaps.
 */
#include "ArrayObject.h"

#include "Exceptions.h"

#include <algorithm>
#include <cstdint>

namespace {

// Being noreturn, this lets the base methods that have a result type end without a return
// statement.
[[noreturn]] void abstractCall() {
    throw EAbstractError("Abstract Error");
}

// Runs before the count is cast to size_t, where -1 would turn into an enormous size. Zero passes.
void checkCount(int32_t count) {
    if (count < 0) throw ERangeError("Range check error");
}

// Adapts a plain vector to the list interface, so both overloads share one algorithm.
class VectorList : public StringList {
  public:
    // Keeps a reference, not a copy, so the vector must outlive this object. The overloads below
    // build it as a temporary that lasts until the load they call has returned.
    explicit VectorList(const std::vector<std::string>& items) : FItems(items) {}
    int32_t Count() const override { return static_cast<int32_t>(FItems.size()); }
    std::string Get(int32_t index) const override { return FItems[index]; }
    int64_t TotalBytes() const override {
        int64_t total = 0;
        for (const std::string& item : FItems)
            total += static_cast<int64_t>(item.size());
        return total;
    }

  private:
    const std::vector<std::string>& FItems;
};

} // namespace

void TArrayObject::SetCount(int32_t) {
    abstractCall();
}
void TArrayObject::SetItemLength(int32_t, int32_t) {
    abstractCall();
}
int32_t TArrayObject::GetCount() {
    abstractCall();
}
int32_t TArrayObject::GetItemLength(int32_t) {
    abstractCall();
}
std::string TArrayObject::GetItem(int32_t) {
    abstractCall();
}
uint8_t TArrayObject::GetItemByte(int32_t, int32_t) {
    abstractCall();
}
void TArrayObject::SetItem(int32_t, const std::string&) {
    abstractCall();
}
void TArrayObject::SetItemByte(int32_t, int32_t, uint8_t) {
    abstractCall();
}

// --- TStringArray ---------------------------------------------------------------------------

bool TStringArray::ValidIndex(int32_t index) {
    // An override of GetCount moves this limit too, as the call is virtual.
    return index >= 0 && index < GetCount();
}

void TStringArray::SetCount(int32_t count) {
    checkCount(count);
    FItems.resize(static_cast<std::size_t>(count));
}

void TStringArray::SetItemLength(int32_t index, int32_t length) {
    if (!ValidIndex(index) || length < 0) return;
    FItems.SetLength(static_cast<std::size_t>(index), length);
}

int32_t TStringArray::GetCount() {
    return static_cast<int32_t>(FItems.size());
}

int32_t TStringArray::GetItemLength(int32_t index) {
    // -1 tells a bad index from an empty item, whose length is 0.
    if (!ValidIndex(index)) return -1;
    return FItems.Length(static_cast<std::size_t>(index));
}

std::string TStringArray::GetItem(int32_t index) {
    if (!ValidIndex(index)) return {};
    const auto i = static_cast<std::size_t>(index);
    return std::string(reinterpret_cast<const char*>(FItems.Data(i)),
                       static_cast<std::size_t>(FItems.Length(i)));
}

uint8_t TStringArray::GetItemByte(int32_t index, int32_t position) {
    if (!ValidIndex(index) || position < 0 || position >= GetItemLength(index)) return 0;
    const auto i = static_cast<std::size_t>(index);
    // GetItemLength may be overridden to report more than is stored; without this second test the
    // read could return a byte of the next item.
    return position < FItems.Length(i) ? FItems.Data(i)[position] : 0;
}

void TStringArray::SetItem(int32_t index, const std::string& item) {
    if (!ValidIndex(index)) return;
    // Assign sets the length and copies in one step, so an override of SetItemLength is not called
    // here, unlike in TByteArray::SetItem.
    FItems.Assign(static_cast<std::size_t>(index), item.data(), static_cast<int32_t>(item.size()));
}

void TStringArray::SetItemByte(int32_t index, int32_t position, uint8_t value) {
    // INT32_MAX is refused because position + 1 below would overflow.
    if (!ValidIndex(index) || position < 0 || position == INT32_MAX) return;
    if (position >= GetItemLength(index)) SetItemLength(index, position + 1);
    // Items lie side by side: an override that did not grow the item must not reach the next.
    const auto i = static_cast<std::size_t>(index);
    if (position < FItems.Length(i)) FItems.Data(i)[position] = value;
}

void TStringArray::LoadFromStrings(const StringList& list) {
    const int32_t count = list.Count();
    if (count <= 0) return;
    SetCount(count);
    // Does nothing when the list reports -1 for its total. Over a table that already holds items,
    // the first one whose length changes before the last filled item makes PackedItems switch to
    // slots.
    FItems.ReserveBytes(list.TotalBytes());
    for (int32_t i = 0; i < count; ++i)
        SetItem(i, list.Get(i));
}

void TStringArray::LoadFromStrings(const std::vector<std::string>& list) {
    LoadFromStrings(VectorList(list));
}

// --- TByteArray -----------------------------------------------------------------------------

bool TByteArray::ValidIndex(int32_t index) {
    return index >= 0 && index < GetCount();
}

void TByteArray::SetCount(int32_t count) {
    checkCount(count);
    FItems.resize(static_cast<std::size_t>(count));
}

void TByteArray::SetItemLength(int32_t index, int32_t length) {
    if (!ValidIndex(index) || length < 0) return;
    FItems.SetLength(static_cast<std::size_t>(index), length);
}

int32_t TByteArray::GetCount() {
    return static_cast<int32_t>(FItems.size());
}

int32_t TByteArray::GetItemLength(int32_t index) {
    if (!ValidIndex(index)) return -1;
    return FItems.Length(static_cast<std::size_t>(index));
}

std::string TByteArray::GetItem(int32_t index) {
    // Tested against the storage itself, not through GetCount.
    if (index < 0 || static_cast<std::size_t>(index) >= FItems.size()) return {};
    const auto i = static_cast<std::size_t>(index);
    return std::string(reinterpret_cast<const char*>(FItems.Data(i)),
                       static_cast<std::size_t>(FItems.Length(i)));
}

uint8_t TByteArray::GetItemByte(int32_t index, int32_t position) {
    if (!ValidIndex(index) || position < 0 || position >= GetItemLength(index)) return 0;
    const auto i = static_cast<std::size_t>(index);
    return position < FItems.Length(i) ? FItems.Data(i)[position] : 0;
}

void TByteArray::SetItem(int32_t index, const std::string& item) {
    if (!ValidIndex(index)) return;
    const auto length = static_cast<int32_t>(item.size());
    // May enlarge or move the block, so the data pointer is taken only afterwards.
    SetItemLength(index, length);
    // An override of SetItemLength may have left another length: write what the item holds.
    const int32_t room = std::min(length, FItems.Length(static_cast<std::size_t>(index)));
    uint8_t* bytes = FItems.Data(static_cast<std::size_t>(index));
    for (int32_t p = 0; p < room; ++p)
        bytes[p] = static_cast<uint8_t>(item[p]);
}

void TByteArray::SetItemByte(int32_t index, int32_t position, uint8_t value) {
    if (!ValidIndex(index) || position < 0 || position == INT32_MAX) return;
    // Writing position 5 of a 2-byte item makes it 6 bytes long, with bytes 2 to 4 set to zero.
    if (position >= GetItemLength(index)) SetItemLength(index, position + 1);
    // Items lie side by side: an override that did not grow the item must not reach the next.
    const auto i = static_cast<std::size_t>(index);
    if (position < FItems.Length(i)) FItems.Data(i)[position] = value;
}

// Unlike LoadFromStrings, an empty list empties the table, and a negative count raises ERangeError
// from SetCount.
void LoadPatternTable(TByteArray& table, const StringList& items) {
    const int32_t count = items.Count();
    table.SetCount(count);
    table.ReserveBytes(items.TotalBytes());
    for (int32_t i = 0; i < count; ++i)
        table.SetItem(i, items.Get(i));
}

void LoadPatternTable(TByteArray& table, const std::vector<std::string>& items) {
    LoadPatternTable(table, VectorList(items));
}
