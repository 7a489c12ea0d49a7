// The packed string list: every string back as it went in (NUL bytes and empty strings
// included), and the tables loaded from it as from a plain list.
#include "PackedStrings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PackedStrings, GivesBackEveryStringAndLoadsTheTablesAsAPlainList) {
    const std::vector<std::string> items = {"abc", "", std::string("a\0b", 3), "", "xyz", "q"};
    PackedStrings packed;
    packed.reserve(2, 3); // less than all: growth beyond the reserve keeps what is there
    for (const std::string& item : items)
        packed.push_back(item);
    ASSERT_EQ(packed.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(packed[i], items[i]) << i;
        EXPECT_EQ(packed.View(i).size(), items[i].size()) << i;
    }

    TByteArray fromPacked, fromVector;
    LoadPatternTable(fromPacked, packed);
    LoadPatternTable(fromVector, items);
    TStringArray replacements;
    replacements.LoadFromStrings(packed);
    ASSERT_EQ(fromPacked.GetCount(), fromVector.GetCount());
    ASSERT_EQ(replacements.GetCount(), fromVector.GetCount());
    for (int32_t i = 0; i < fromVector.GetCount(); ++i) {
        EXPECT_EQ(fromPacked.GetItem(i), fromVector.GetItem(i)) << i;
        EXPECT_EQ(replacements.GetItem(i), items[static_cast<std::size_t>(i)]) << i;
    }
}

} // namespace
