// The packed storage of the array objects: every item keeps its own bytes through growth,
// moves and compaction, and the block stays within a bound of the items' bytes.
#include "PackedItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string itemOf(const PackedItems& items, std::size_t i) {
    return std::string(reinterpret_cast<const char*>(items.Data(i)),
                       static_cast<std::size_t>(items.Length(i)));
}

void expectSame(const PackedItems& items, const std::vector<std::string>& model) {
    ASSERT_EQ(items.size(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(itemOf(items, i), model[i]) << "item " << i;
}

TEST(PackedItems, HoldsWhatAPlainListHoldsUnderRandomChanges) {
    // Growth in place and by moves, shrinking, new and released items, compaction: after each
    // change every item is what a list of strings holds after the same change.
    std::mt19937 random(7);
    PackedItems items;
    std::vector<std::string> model;
    for (int step = 0; step < 20000; ++step) {
        const int what = static_cast<int>(random() % 10);
        if (what == 0 || model.empty()) {
            const std::size_t count = random() % 40;
            items.resize(count);
            model.resize(count);
        } else {
            const std::size_t i = random() % model.size();
            if (what < 4) {
                const auto length = static_cast<int32_t>(random() % 300);
                items.SetLength(i, length);
                model[i].resize(static_cast<std::size_t>(length), '\0');
            } else if (what < 7) {
                std::string value(random() % 100, '\0');
                for (char& c : value)
                    c = static_cast<char>(random());
                items.Assign(i, value.data(), static_cast<int32_t>(value.size()));
                model[i] = value;
            } else {
                // One byte more at the end, as the window fills a pattern.
                const auto length = items.Length(i);
                items.SetLength(i, length + 1);
                items.Data(i)[length] = static_cast<uint8_t>(step);
                model[i].push_back(static_cast<char>(step));
            }
        }
        expectSame(items, model);
    }
}

TEST(PackedItems, ItemsGrownInTurnsKeepTheirBytes) {
    // Two, then many items filled a byte at a time in turns: each outgrows its room again and
    // again and moves with its bytes.
    for (const std::size_t count : {2u, 100u}) {
        SCOPED_TRACE(count);
        PackedItems items;
        items.resize(count);
        std::size_t total = 0;
        for (int32_t length = 1; length <= 5000; ++length)
            for (std::size_t i = 0; i < count; ++i) {
                items.SetLength(i, length);
                items.Data(i)[length - 1] = static_cast<uint8_t>(length + i);
                ++total;
            }
        for (std::size_t i = 0; i < count; ++i)
            for (int32_t p = 0; p < 5000; ++p)
                ASSERT_EQ(items.Data(i)[p], static_cast<uint8_t>(p + 1 + i));
        // Each item's room is at most twice its length, the room it gave up as much again.
        EXPECT_LE(items.BlockBytes(), 4 * total + 65536);
    }
}

TEST(PackedItems, TheRoomOfReleasedItemsIsTakenBack) {
    // An item released and a new one filled, over and over: without compaction the block
    // would hold every item ever filled.
    PackedItems items;
    const std::string value(1000, 'v');
    for (int round = 0; round < 10000; ++round) {
        items.resize(1);
        items.resize(2);
        items.Assign(1, value.data(), static_cast<int32_t>(value.size()));
    }
    EXPECT_EQ(itemOf(items, 1), value);
    EXPECT_LE(items.BlockBytes(), 2 * value.size() + 65536 + value.size());
}

TEST(PackedItems, NoItemsNoBlock) {
    PackedItems items;
    items.resize(3);
    items.Assign(1, "abc", 3);
    items.resize(0);
    EXPECT_EQ(items.size(), 0u);
    EXPECT_EQ(items.BlockBytes(), 0u);
}

} // namespace
