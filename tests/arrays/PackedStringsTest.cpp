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

// Filled a string at a time past any reserve (a patterns file as it is read), then trimmed:
// every string stays, and the list still grows after the trim.
TEST(PackedStrings, GrowsAStringAtATimeAndKeepsEveryStringThroughTheTrim) {
    std::vector<std::string> items;
    PackedStrings packed;
    for (int i = 0; i < 5000; ++i) {
        items.push_back(i % 7 == 0 ? std::string() : std::string(i % 13, static_cast<char>(i)));
        packed.push_back(items.back());
    }
    packed.shrink_to_fit();
    items.emplace_back("after", 5);
    packed.push_back(items.back());
    ASSERT_EQ(packed.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        ASSERT_EQ(packed[i], items[i]) << i;
}

} // namespace
