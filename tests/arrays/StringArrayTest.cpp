// What only the string array promises: LoadFromStrings and its rules, and operations that
// reach each other through the virtual slots.
#include "ArrayObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> itemsOf(TStringArray& a) {
    std::vector<std::string> items;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        items.push_back(a.GetItem(i));
    return items;
}

TEST(TStringArray, LoadFromStrings) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::vector<std::string> list;
        std::vector<std::string> after;
    };
    // An empty list is ignored and does not clear the array, while a list with lines sets the
    // count to its own size, whether that shrinks or grows the array. An empty line still makes an
    // item.
    const std::vector<Case> cases = {
        {"empty list keeps a filled array", {"a", "b", "c"}, {}, {"a", "b", "c"}},
        {"empty list on a new array", {}, {}, {}},
        {"two lines over three items",
         {"a", "b", "c"},
         {"Salut les coains", "loup"},
         {"Salut les coains", "loup"}},
        {"more lines than items", {"a"}, {"x", "", "z"}, {"x", "", "z"}},
        {"empty and binary lines kept exactly",
         {},
         {"", std::string("\0\xff", 2)},
         {"", std::string("\0\xff", 2)}},
    };
    for (const Case& c : cases) {
        TStringArray a;
        // The starting content goes through the same function, so an empty one leaves the array
        // new.
        a.LoadFromStrings(c.before);
        a.LoadFromStrings(c.list);
        EXPECT_EQ(itemsOf(a), c.after) << c.name;
        // An empty result has no item 0 whose length could be compared.
        if (!c.after.empty()) {
            EXPECT_EQ(a.GetItemLength(0), int32_t(c.after[0].size())) << c.name;
        }
    }
}

// A memo's lines seen through the list interface; counts how often the count is asked.
class CountingList : public StringList {
  public:
    explicit CountingList(std::vector<std::string> lines) : FLines(std::move(lines)) {}
    // Mutable because Count is const in the interface and still has to record the call.
    mutable int countCalls = 0;
    int32_t Count() const override {
        ++countCalls;
        return static_cast<int32_t>(FLines.size());
    }
    // The checked access throws on a bad index, so a loader reading past the last line fails the
    // test.
    std::string Get(int32_t index) const override { return FLines.at(index); }

  private:
    std::vector<std::string> FLines;
};

// Records the virtual operations LoadFromStrings and SetItemByte go through.
class TracingStringArray : public TStringArray {
  public:
    // Each override notes the call and then forwards it to the real class, so the array behaves
    // normally while the order of calls is kept.
    std::vector<std::string> calls;
    void SetCount(int32_t count) override {
        calls.push_back("SetCount " + std::to_string(count));
        TStringArray::SetCount(count);
    }
    void SetItem(int32_t index, const std::string& item) override {
        calls.push_back("SetItem " + std::to_string(index) + " " + item);
        TStringArray::SetItem(index, item);
    }
    void SetItemLength(int32_t index, int32_t length) override {
        calls.push_back("SetItemLength " + std::to_string(index) + " " + std::to_string(length));
        TStringArray::SetItemLength(index, length);
    }
};

TEST(TStringArray, LoadFromStringsReadsTheCountOnceAndFillsThroughTheVirtualSlots) {
    CountingList list({"Salut les coains", "loup"});
    TracingStringArray a;
    a.LoadFromStrings(list);
    // The loader must keep the count it read, not ask again on each pass.
    EXPECT_EQ(list.countCalls, 1);
    const std::vector<std::string> expected = {"SetCount 2", "SetItem 0 Salut les coains",
                                               "SetItem 1 loup"};
    EXPECT_EQ(a.calls, expected);

    // Drops the calls made by loading, so that the next comparison sees SetItemByte alone.
    a.calls.clear();
    // "loup" has 4 bytes, so writing at position 5 needs a length of 5 + 1 = 6. Position 4 is a
    // gap whose value is left unchecked.
    a.SetItemByte(1, 5, 'x');
    EXPECT_EQ(a.calls, std::vector<std::string>{"SetItemLength 1 6"});
    EXPECT_EQ(a.GetItemLength(1), 6);
    EXPECT_EQ(a.GetItem(1).substr(0, 4), "loup");
    EXPECT_EQ(a.GetItemByte(1, 5), 'x');
}

// Copy-on-write is allowed between an item and a caller's string, but never observable.
TEST(TStringArray, SharedTextIsCopiedBeforeAByteChanges) {
    TStringArray a;
    a.SetCount(2);
    // Long enough not to fit inside the string object itself, so the text lies in separate storage
    // that could be shared.
    const std::string original(1000, 'c');
    a.SetItem(0, original);
    const std::string out1 = a.GetItem(0);
    // Two copies are held while the item changes, so a write that detached only one of them would
    // be caught.
    const std::string out2 = a.GetItem(0);
    // The first and last bytes are written, and the checks below also read an untouched neighbour.
    a.SetItemByte(0, 0, 'X');
    a.SetItemByte(0, 999, 'Y');
    EXPECT_EQ(out1, original);
    EXPECT_EQ(out2, original);
    EXPECT_EQ(a.GetItemByte(0, 0), 'X');
    EXPECT_EQ(a.GetItemByte(0, 999), 'Y');
    EXPECT_EQ(a.GetItemByte(0, 1), 'c');
    EXPECT_EQ(a.GetItem(1), "") << "no change leaks into another item";
}

} // namespace
