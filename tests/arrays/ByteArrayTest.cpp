// What only the byte array promises: bytes added by growth are 0, and its operations reach
// each other through the virtual slots (all but GetItem, which reads its storage directly).
#include "ArrayObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TByteArray, GrowthFillsWithZeroBytes) {
    struct Case {
        const char* name;
        std::string start;
        int32_t position; // SetItemByte at this position, value 'v'
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty item, position 3", "", 3, std::string("\0\0\0v", 4)},
        {"just past the end", "ab", 2, "abv"},
        {"gap after the end", "ab", 4, std::string("ab\0\0v", 5)},
        {"inside keeps the length", "abc", 1, "avc"},
    };
    for (const Case& c : cases) {
        TByteArray a;
        a.SetCount(1);
        a.SetItem(0, c.start);
        a.SetItemByte(0, c.position, 'v');
        EXPECT_EQ(a.GetItem(0), c.expected) << c.name;
        EXPECT_EQ(a.GetItemLength(0), static_cast<int32_t>(c.expected.size())) << c.name;
    }

    TByteArray a;
    a.SetCount(1);
    a.SetItem(0, "xyz");
    a.SetItemLength(0, 1);
    a.SetItemLength(0, 4);
    EXPECT_EQ(a.GetItem(0), std::string("x\0\0\0", 4)) << "bytes cut off do not come back";
}

// Overrides that a derived class might make, to see which operations go through which.
class NarrowedByteArray : public TByteArray {
  public:
    int32_t visibleCount = 0;
    int32_t shownLength = -2; // when not -2, the length every item reports
    int lengthChanges = 0;

    int32_t GetCount() override { return visibleCount; }
    int32_t GetItemLength(int32_t index) override {
        return shownLength != -2 ? shownLength : TByteArray::GetItemLength(index);
    }
    void SetItemLength(int32_t index, int32_t length) override {
        ++lengthChanges;
        TByteArray::SetItemLength(index, length);
    }
};

TEST(TByteArray, OperationsUseEachOtherThroughTheVirtualSlots) {
    NarrowedByteArray a;
    a.SetCount(2);
    a.visibleCount = 2;
    a.SetItem(0, "Bonjour");
    EXPECT_EQ(a.lengthChanges, 1) << "SetItem sets the length through SetItemLength";
    a.SetItemByte(1, 2, 'x');
    EXPECT_EQ(a.lengthChanges, 2) << "SetItemByte grows through SetItemLength";

    // The index test goes through GetCount ...
    a.visibleCount = 1;
    EXPECT_EQ(a.GetItemLength(1), -1);
    EXPECT_EQ(a.GetItemByte(1, 2), 0);
    a.SetItem(1, "lost");
    a.SetItemByte(1, 0, 'y');
    // ... except in GetItem, which looks at the stored items.
    EXPECT_EQ(a.GetItem(1), std::string("\0\0x", 3));

    // The position test goes through GetItemLength.
    a.visibleCount = 2;
    a.shownLength = 3;
    EXPECT_EQ(a.GetItemByte(0, 2), 'n');
    EXPECT_EQ(a.GetItemByte(0, 3), 0);
}

} // namespace
