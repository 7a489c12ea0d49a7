// Indexed lists of byte items that carry the search patterns and the replacement texts from
// the window to the engine. Items are byte strings (any byte, NUL included) with value
// semantics. Every operation answers a bad index, position or length with a neutral result
// (-1 for a length, 0 for a byte, the empty string for an item) or by doing nothing.
#pragma once

#include "PackedItems.h"

#include <cstdint>
#include <string>
#include <vector>

// Read-only view of a list of strings, as LoadFromStrings consumes it (a memo's lines).
class StringList {
  public:
    virtual ~StringList() = default;
    virtual int32_t Count() const = 0;
    virtual std::string Get(int32_t index) const = 0;
    // The bytes of all the strings, where the list holds that figure; -1 otherwise. A table
    // loaded from the list then takes room for exactly those bytes, with none unused beside.
    virtual int64_t TotalBytes() const { return -1; }
};

// Every operation raises EAbstractError here; the two derived classes implement them all.
class TArrayObject {
  public:
    virtual ~TArrayObject() = default;
    // The only operation that changes the count; a negative count raises ERangeError.
    virtual void SetCount(int32_t count);
    virtual void SetItemLength(int32_t index, int32_t length);
    virtual int32_t GetCount();
    virtual int32_t GetItemLength(int32_t index);
    virtual std::string GetItem(int32_t index);
    virtual uint8_t GetItemByte(int32_t index, int32_t position);
    virtual void SetItem(int32_t index, const std::string& item);
    virtual void SetItemByte(int32_t index, int32_t position, uint8_t value);
};

class TStringArray : public TArrayObject {
  public:
    void SetCount(int32_t count) override;
    void SetItemLength(int32_t index, int32_t length) override;
    int32_t GetCount() override;
    int32_t GetItemLength(int32_t index) override;
    std::string GetItem(int32_t index) override;
    uint8_t GetItemByte(int32_t index, int32_t position) override;
    void SetItem(int32_t index, const std::string& item) override;
    void SetItemByte(int32_t index, int32_t position, uint8_t value) override;

    // An empty list leaves the array as it was; otherwise the array becomes the list.
    void LoadFromStrings(const StringList& list);
    void LoadFromStrings(const std::vector<std::string>& list);

    // The items where they lie: what GetItemLength and GetItemByte of this class answer, for a
    // reader that takes them without a copy. Valid until the array changes.
    const PackedItems& Items() const { return FItems; }

  private:
    bool ValidIndex(int32_t index);

    PackedItems FItems;
};

class TByteArray : public TArrayObject {
  public:
    void SetCount(int32_t count) override;
    void SetItemLength(int32_t index, int32_t length) override;
    int32_t GetCount() override;
    int32_t GetItemLength(int32_t index) override;
    std::string GetItem(int32_t index) override;
    uint8_t GetItemByte(int32_t index, int32_t position) override;
    void SetItem(int32_t index, const std::string& item) override;
    void SetItemByte(int32_t index, int32_t position, uint8_t value) override;

    // The items where they lie: what GetItemLength and GetItemByte of this class answer, for a
    // reader that takes them without a copy. Valid until the array changes.
    const PackedItems& Items() const { return FItems; }
    // Room for items of bytes bytes in all, for a table about to be filled in index order.
    void ReserveBytes(int64_t bytes) { FItems.ReserveBytes(bytes); }

  private:
    bool ValidIndex(int32_t index);

    PackedItems FItems;
};

// Fills table with items, one item each, in order, as the callers of the engine build their
// pattern tables.
void LoadPatternTable(TByteArray& table, const StringList& items);
void LoadPatternTable(TByteArray& table, const std::vector<std::string>& items);
