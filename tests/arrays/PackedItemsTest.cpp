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

// Where each item starts, while the items lie in index order with no gap; empty otherwise.
std::vector<std::string> inOrder(const PackedItems& items) {
    const int64_t* starts = items.Starts();
    if (starts == nullptr) return {};
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < items.size(); ++i)
        seen.emplace_back(reinterpret_cast<const char*>(items.Block()) + starts[i],
                          static_cast<std::size_t>(starts[i + 1] - starts[i]));
    return seen;
}

TEST(PackedItems, ATableFilledInOrderLiesInOneBlockUntilAnEarlierItemChanges) {
    // Items in order (empty ones and NUL bytes among them, the last one grown a byte at a
    // time), then an earlier item grown: every item keeps its bytes, in either form.
    PackedItems items;
    std::vector<std::string> model = {"ab", "", std::string("\0c\0", 3), "", "defg"};
    items.resize(model.size() + 2);
    model.resize(model.size() + 2);
    for (std::size_t i = 0; i + 2 < model.size(); ++i)
        items.Assign(i, model[i].data(), static_cast<int32_t>(model[i].size()));
    EXPECT_EQ(items.Starts(), nullptr) << "empty items past the last filled one";
    for (const char c : std::string("xyz")) {
        const int32_t length = items.Length(6);
        items.SetLength(6, length + 1);
        items.Data(6)[length] = static_cast<uint8_t>(c);
    }
    model[6] = "xyz";
    expectSame(items, model);
    EXPECT_EQ(inOrder(items), model);
    // The last item shrinks and an earlier one keeps its length: still in order.
    items.SetLength(6, 2);
    model[6] = "xy";
    items.SetLength(0, 2);
    EXPECT_EQ(inOrder(items), model);
    items.SetLength(1, 3);
    model[1] = std::string(3, '\0');
    expectSame(items, model);
    EXPECT_EQ(items.Starts(), nullptr);
    items.Assign(3, "q", 1);
    model[3].assign(1, 'q');
    expectSame(items, model);
    // Emptied, a table lies in order again.
    items.resize(0);
    items.resize(2);
    items.Assign(0, "a", 1);
    items.Assign(1, "b", 1);
    EXPECT_EQ(inOrder(items), (std::vector<std::string>{"a", "b"}));
}

TEST(PackedItems, TablesFilledMostlyInOrderHoldWhatAPlainListHolds) {
    // Filled item after item (whole, or the last one a byte at a time, with empty ones between),
    // now and then an earlier item changed or the count changed: after each change every item
    // is what a list of strings holds, and while the items lie in order their starts say so.
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        PackedItems items;
        std::vector<std::string> model;
        const std::size_t count = 1 + random() % 50;
        items.resize(count);
        model.resize(count);
        std::size_t next = 0;
        for (int step = 0; step < 200; ++step) {
            const int what = static_cast<int>(random() % 20);
            if (what == 0 && !model.empty()) {
                const std::size_t i = random() % model.size();
                std::string value(random() % 5, static_cast<char>(step));
                items.Assign(i, value.data(), static_cast<int32_t>(value.size()));
                model[i] = value;
            } else if (what == 1) {
                const std::size_t size = random() % 60;
                items.resize(size);
                model.resize(size);
                next = std::min(next, size);
            } else if (next < model.size()) {
                if (what < 8) {
                    const auto length = items.Length(next);
                    items.SetLength(next, length + 1);
                    items.Data(next)[length] = static_cast<uint8_t>(step);
                    model[next].push_back(static_cast<char>(step));
                } else {
                    next += random() % 3;
                    if (next >= model.size()) continue;
                    std::string value(random() % 4, '\0');
                    for (char& c : value)
                        c = static_cast<char>(random());
                    items.Assign(next, value.data(), static_cast<int32_t>(value.size()));
                    model[next] = value;
                }
            }
            expectSame(items, model);
            if (items.Starts() != nullptr) {
                ASSERT_EQ(inOrder(items), model);
            }
        }
    }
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
