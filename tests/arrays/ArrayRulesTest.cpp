// Rules both array classes share: the neutral answers to bad indexes and positions, the
// count changes, the range error on a negative count, and the abstract base. Each table runs
// once per class, through the base-class interface the engine reads the tables with.
#include "ArrayObject.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Count and items, to tell whether an operation changed anything.
std::vector<std::string> snapshot(TArrayObject& a) {
    // The length goes in front of the text, giving "7:Bonjour" and "0:" for the filled array. A
    // changed length therefore shows even when the text alone would not reveal it.
    std::vector<std::string> items;
    for (int32_t i = 0; i < a.GetCount(); ++i)
        items.push_back(std::to_string(a.GetItemLength(i)) + ":" + a.GetItem(i));
    return items;
}

// Two items: "Bonjour" and an empty one.
void fill(TArrayObject& a) {
    // Item 1 is left as SetCount made it, so the tests on an empty item also depend on growth
    // giving empty items.
    a.SetCount(2);
    a.SetItem(0, "Bonjour");
}

// GoogleTest builds a new fixture for each test, so changes made to these objects do not reach the
// next one. The base depends on T, which is why the tests must write this-> before its members.
template <typename T> class ArrayRules : public ::testing::Test {
  protected:
    T fresh;
    T filled;
    void SetUp() override { fill(filled); }
};

using ArrayClasses = ::testing::Types<TByteArray, TStringArray>;
// Instantiates every TYPED_TEST of this suite for both classes; another array class joins by being
// added to the list above.
TYPED_TEST_SUITE(ArrayRules, ArrayClasses);

struct Query {
    const char* name;
    bool onFilled; // false: on a new object
    // Answers are turned into text, so that counts, lengths, bytes and items fit one table.
    std::function<std::string(TArrayObject&)> ask;
    std::string expected;
};

std::string str(int32_t v) {
    return std::to_string(v);
}

// A missing item has length -1 and an existing empty one 0, while both give an empty string and
// byte 0. "Bonjour" fills positions 0 to 6, so 7 is the first bad position and 6 still answers
// 'r', compared as the text "114". A query added here must not change its array, since the rows
// share the two fixture objects.
const std::vector<Query> neutralQueries = {
    {"new object: count", false, [](TArrayObject& a) { return str(a.GetCount()); }, "0"},
    {"new object: length of 0", false, [](TArrayObject& a) { return str(a.GetItemLength(0)); },
     "-1"},
    {"new object: item 0", false, [](TArrayObject& a) { return a.GetItem(0); }, ""},
    {"new object: byte (0,0)", false, [](TArrayObject& a) { return str(a.GetItemByte(0, 0)); },
     "0"},
    {"length at index = count", true, [](TArrayObject& a) { return str(a.GetItemLength(2)); },
     "-1"},
    {"length at index -1", true, [](TArrayObject& a) { return str(a.GetItemLength(-1)); }, "-1"},
    {"length of an empty item is 0, not -1", true,
     [](TArrayObject& a) { return str(a.GetItemLength(1)); }, "0"},
    {"item at index = count", true, [](TArrayObject& a) { return a.GetItem(2); }, ""},
    {"item at index -1", true, [](TArrayObject& a) { return a.GetItem(-1); }, ""},
    {"byte at position = length", true, [](TArrayObject& a) { return str(a.GetItemByte(0, 7)); },
     "0"},
    {"byte at position -1", true, [](TArrayObject& a) { return str(a.GetItemByte(0, -1)); }, "0"},
    {"byte of an empty item", true, [](TArrayObject& a) { return str(a.GetItemByte(1, 0)); }, "0"},
    {"byte at index = count", true, [](TArrayObject& a) { return str(a.GetItemByte(2, 0)); }, "0"},
    {"byte at index -1", true, [](TArrayObject& a) { return str(a.GetItemByte(-1, 0)); }, "0"},
    {"last valid byte", true, [](TArrayObject& a) { return str(a.GetItemByte(0, 6)); }, str('r')},
};

TYPED_TEST(ArrayRules, BadIndexesAndPositionsGetNeutralAnswers) {
    for (const Query& q : neutralQueries) {
        // The base reference sends each call through the common interface, whichever class is
        // under test.
        TArrayObject& a = q.onFilled ? static_cast<TArrayObject&>(this->filled) : this->fresh;
        EXPECT_EQ(q.ask(a), q.expected) << q.name;
    }
}

struct Mutation {
    const char* name;
    bool onFilled;
    std::function<void(TArrayObject&)> act;
};

// Bad writes are dropped silently, without an exception. SetItemByte at or past the end of an
// existing item is not in this table, because that write is valid and makes the item longer.
const std::vector<Mutation> ignoredMutations = {
    {"new object: SetItem(0)", false, [](TArrayObject& a) { a.SetItem(0, "Bonjour"); }},
    {"new object: SetItemByte(0, 0)", false, [](TArrayObject& a) { a.SetItemByte(0, 0, 'x'); }},
    {"new object: SetItemLength(0, 3)", false, [](TArrayObject& a) { a.SetItemLength(0, 3); }},
    {"SetItem at index = count", true, [](TArrayObject& a) { a.SetItem(2, "x"); }},
    {"SetItem at index -1", true, [](TArrayObject& a) { a.SetItem(-1, "x"); }},
    {"SetItemByte at index = count", true, [](TArrayObject& a) { a.SetItemByte(2, 0, 'x'); }},
    {"SetItemByte at index -1", true, [](TArrayObject& a) { a.SetItemByte(-1, 0, 'x'); }},
    {"SetItemByte at position -1", true, [](TArrayObject& a) { a.SetItemByte(0, -1, 'x'); }},
    {"SetItemLength at index = count", true, [](TArrayObject& a) { a.SetItemLength(2, 3); }},
    {"SetItemLength to -1", true, [](TArrayObject& a) { a.SetItemLength(0, -1); }},
};

TYPED_TEST(ArrayRules, BadIndexesAndPositionsChangeNothing) {
    for (const Mutation& m : ignoredMutations) {
        // Each row gets its own object, so a mutation that wrongly takes effect cannot disturb the
        // rows after it.
        TypeParam a;
        if (m.onFilled) fill(a);
        const auto before = snapshot(a);
        EXPECT_NO_THROW(m.act(a)) << m.name;
        EXPECT_EQ(snapshot(a), before) << m.name;
    }
}

TYPED_TEST(ArrayRules, NegativeCountRaisesRangeErrorAndKeepsTheItems) {
    const auto before = snapshot(this->filled);
    EXPECT_THROW(this->filled.SetCount(-1), ERangeError);
    // The count has to be refused before any item is released, or the error would leave a damaged
    // array.
    EXPECT_EQ(snapshot(this->filled), before);
    // The lowest value is tried as well, since negating it or subtracting from it would overflow.
    EXPECT_THROW(this->fresh.SetCount(INT32_MIN), ERangeError);
    EXPECT_EQ(this->fresh.GetCount(), 0);
}

TYPED_TEST(ArrayRules, ShrinkingReleasesItemsSoGrowingBackGivesEmptyOnes) {
    TypeParam& a = this->filled;
    // The item needs content first: if it were empty, an array that kept old bytes when shrinking
    // would pass unnoticed.
    a.SetItem(1, "chien");
    a.SetCount(1);
    // Index 1 is now outside the array, hence -1. After growing to 3 it exists again and is empty,
    // hence 0.
    EXPECT_EQ(a.GetItemLength(1), -1);
    a.SetCount(3);
    EXPECT_EQ(a.GetItem(0), "Bonjour");
    EXPECT_EQ(a.GetItemLength(1), 0);
    EXPECT_EQ(a.GetItem(1), "");
    EXPECT_EQ(a.GetItemLength(2), 0);
    a.SetCount(0);
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(a.GetItemLength(0), -1);
}

TYPED_TEST(ArrayRules, ItemLengthKeepsTheFrontAndEmptiesAtZero) {
    TypeParam& a = this->filled;
    a.SetItemLength(0, 3);
    EXPECT_EQ(a.GetItem(0), "Bon");
    a.SetItemLength(0, 5);
    // Growing from 3 to 5 adds two bytes whose values are left unchecked, as only the byte array
    // promises zeros there.
    EXPECT_EQ(a.GetItemLength(0), 5);
    EXPECT_EQ(a.GetItem(0).substr(0, 3), "Bon");
    a.SetItemLength(0, 0);
    EXPECT_EQ(a.GetItemLength(0), 0);
    EXPECT_EQ(a.GetItem(0), "");
}

TYPED_TEST(ArrayRules, SetItemByteInAscendingOrderBuildsAPattern) {
    TypeParam& a = this->fresh;
    a.SetCount(2);
    const std::string word = "Bonjour";
    // Each write lands exactly at the current length, so the item grows by one byte a step, from 0
    // to 7.
    for (int32_t p = 0; p < 7; ++p)
        a.SetItemByte(0, p, static_cast<uint8_t>(word[p]));
    EXPECT_EQ(a.GetItemLength(0), 7);
    EXPECT_EQ(a.GetItem(0), "Bonjour");
    EXPECT_EQ(a.GetItemLength(1), 0);
}

TYPED_TEST(ArrayRules, EveryByteValuePassesThroughAndIsCounted) {
    // The values run downwards, so position p holds 255 - p up to 255, and position 128 holds 127.
    // With the two zeros added below, the length is 256 + 2 = 258. Code that took a zero byte for
    // the end would report 255.
    std::string all;
    for (int v = 255; v >= 0; --v)
        all.push_back(static_cast<char>(v));
    // The explicit size is needed, because a string built from the bare literal would stop at its
    // first zero and add nothing.
    all += std::string("\0\0", 2);
    TypeParam& a = this->filled;
    a.SetItem(1, all);
    EXPECT_EQ(a.GetItemLength(1), 258);
    EXPECT_EQ(a.GetItem(1), all);
    // A byte read back as a signed char would give -1 here.
    EXPECT_EQ(a.GetItemByte(1, 0), 255);
    EXPECT_EQ(a.GetItemByte(1, 128), 127);
    EXPECT_EQ(a.GetItemByte(1, 257), 0);
    // Writes to the last existing position, so the length must stay at 258.
    a.SetItemByte(1, 257, 0x80);
    EXPECT_EQ(a.GetItemByte(1, 257), 0x80);
    EXPECT_EQ(a.GetItemLength(1), 258);
}

TYPED_TEST(ArrayRules, SetItemReplacesTheWholeItem) {
    TypeParam& a = this->filled;
    // A shorter text over a longer one: if only the front were overwritten, the item would read
    // "chijour".
    a.SetItem(0, "chi");
    EXPECT_EQ(a.GetItem(0), "chi");
    EXPECT_EQ(a.GetItemLength(0), 3);
    a.SetItem(0, "");
    EXPECT_EQ(a.GetItemLength(0), 0);
    EXPECT_EQ(a.GetItem(0), "");
    EXPECT_EQ(a.GetCount(), 2);
}

// Strings handed in or out share nothing observable with the item afterwards.
TYPED_TEST(ArrayRules, ItemsHaveValueSemantics) {
    TypeParam& a = this->filled;
    std::string given = "chien";
    a.SetItem(1, given);
    const std::string taken = a.GetItem(1);
    // Changes the item in place and then shortens it, leaving "Ch"; neither the string handed in
    // nor the one taken out may follow.
    a.SetItemByte(1, 0, 'C');
    a.SetItemLength(1, 2);
    EXPECT_EQ(given, "chien");
    EXPECT_EQ(taken, "chien");
    // Now the other direction: an item sharing storage with the caller's string would read "CH".
    given[1] = 'H';
    EXPECT_EQ(a.GetItem(1), "Ch");
    a.SetItem(1, "loup");
    EXPECT_EQ(taken, "chien");
}

using ArrayOperation = std::function<void(TArrayObject&)>;

TEST(ArrayObject, EveryOperationOfTheBareBaseIsAbstract) {
    const std::vector<std::pair<const char*, ArrayOperation>> operations = {
        {"SetCount", [](TArrayObject& a) { a.SetCount(1); }},
        {"SetItemLength", [](TArrayObject& a) { a.SetItemLength(0, 1); }},
        {"GetCount", [](TArrayObject& a) { a.GetCount(); }},
        {"GetItemLength", [](TArrayObject& a) { a.GetItemLength(0); }},
        {"GetItem", [](TArrayObject& a) { a.GetItem(0); }},
        {"GetItemByte", [](TArrayObject& a) { a.GetItemByte(0, 0); }},
        {"SetItem", [](TArrayObject& a) { a.SetItem(0, "x"); }},
        {"SetItemByte", [](TArrayObject& a) { a.SetItemByte(0, 0, 1); }},
    };
    // The base can be constructed, so its operations are not pure virtual; calling one fails at
    // run time instead.
    TArrayObject bare;
    for (const auto& [name, op] : operations)
        EXPECT_THROW(op(bare), EAbstractError) << name;
    // Also the negative count, which a derived class would answer with a range error.
    EXPECT_THROW(bare.SetCount(-1), EAbstractError);
}

} // namespace
