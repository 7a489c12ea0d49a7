// However the tables hold their items, the run does what the literal model does: tables
// loaded in order (whose bytes the engine views where they lie), filled out of order (items
// moved within their block), and derived tables that answer for their items themselves
// (which the engine copies through their answers).
#include "ArrayObject.h"
#include "EngineRuns.h"
#include "ReplaceEngine.h"
#include "TableChecks.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Hold each item with its first byte changed, and answer with the item they were given;
// note whether each item's bytes were asked right after its length, in ascending order.
template <typename Array> class Shifted : public Array {
  public:
    void SetItem(int32_t index, const std::string& item) override {
        std::string stored = item;
        if (!stored.empty()) stored[0] = static_cast<char>(stored[0] ^ 0x55);
        Array::SetItem(index, stored);
    }
    int32_t GetItemLength(int32_t index) override {
        // The base class asks for lengths itself: only the engine's own calls count.
        if (!FInside) {
            FAsked = index;
            FNext = 0;
        }
        return Array::GetItemLength(index);
    }
    uint8_t GetItemByte(int32_t index, int32_t position) override {
        if (index != FAsked || position != FNext++) outOfOrder = true;
        FInside = true;
        const uint8_t byte = Array::GetItemByte(index, position);
        FInside = false;
        return position == 0 ? static_cast<uint8_t>(byte ^ 0x55) : byte;
    }
    bool outOfOrder = false;

  private:
    bool FInside = false;
    int32_t FAsked = -1;
    int32_t FNext = 0;
};

// Item index as the table answers for it, length and bytes.
std::string answered(TArrayObject& table, int32_t index) {
    std::string item(static_cast<std::size_t>(table.GetItemLength(index)), '\0');
    for (std::size_t p = 0; p < item.size(); ++p)
        item[p] = static_cast<char>(table.GetItemByte(index, static_cast<int32_t>(p)));
    return item;
}

enum class Held { InOrder, OutOfOrder, Derived };

// In order through the loading calls; out of order, last item first and the first one grown a
// byte at a time, so that items move within the block.
void fill(TArrayObject& table, const std::vector<std::string>& items, Held held) {
    const auto n = static_cast<int32_t>(items.size());
    table.SetCount(n);
    if (held != Held::OutOfOrder) {
        for (int32_t i = 0; i < n; ++i)
            table.SetItem(i, items[static_cast<std::size_t>(i)]);
        return;
    }
    for (int32_t i = n - 1; i >= 1; --i)
        table.SetItem(i, items[static_cast<std::size_t>(i)]);
    for (std::size_t p = 0; p < items[0].size(); ++p)
        table.SetItemByte(0, static_cast<int32_t>(p), static_cast<uint8_t>(items[0][p]));
}

struct TableCase {
    const char* name;
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    std::string input;
};

std::vector<TableCase> tableCases() {
    const std::string longest(longestPattern, 'L');
    std::string nul("a\0b", 3);
    std::vector<TableCase> cases = {
        {"one pattern", {"cat"}, {"dog"}, "a cat, a catalogue, concat"},
        {"empty replacements", {"ab", "b", "xyz"}, {"", "", ""}, "abba xyz abab b"},
        {"NUL bytes",
         {nul, std::string(1, '\0'), std::string("\0\0", 2)},
         {"N", "", "2"},
         std::string("a\0b\0\0\0a\0c", 9)},
        {"the longest pattern",
         {longest, "LL"},
         {"!", "2"},
         "x" + longest + "L" + longest.substr(1) + "y"},
    };
    // Many: shared prefixes, prefixes of each other, in an order that is not byte order.
    TableCase many{"many patterns", {}, {}, {}};
    // Appended, not "w" + a number: GCC 12 sees an overlap in that which is not there.
    for (int i = 2999; i >= 0; --i) {
        many.patterns.emplace_back("w").append(std::to_string(i));
        std::string& replacement = many.replacements.emplace_back();
        if (i % 3 != 0) replacement.append("<").append(std::to_string(i)).append(">");
    }
    for (int i = 0; i < 4000; i += 7)
        many.input.append("w").append(std::to_string(i * 37 % 5000)).append(i % 2 ? " " : "");
    cases.push_back(many);
    return cases;
}

TEST(PatternTables, EveryWayATableHoldsItsPatternsGivesTheModelsRun) {
    for (const TableCase& c : tableCases()) {
        SCOPED_TRACE(c.name);
        const RunObservation expected = RunReference(CaseOf(c.input, c.patterns, c.replacements));
        ASSERT_TRUE(expected.result.value_or(false));
        for (const Held held : {Held::InOrder, Held::OutOfOrder, Held::Derived}) {
            SCOPED_TRACE(static_cast<int>(held));
            TempDirectory dir;
            TByteArray plainPatterns;
            Shifted<TByteArray> shiftedPatterns;
            TByteArray& patterns = held == Held::Derived ? shiftedPatterns : plainPatterns;
            fill(patterns, c.patterns, held);
            TStringArray plainReplacements;
            Shifted<TStringArray> shiftedReplacements;
            TStringArray& replacements =
                held == Held::Derived ? shiftedReplacements : plainReplacements;
            fill(replacements, c.replacements, held);
            const ReplaceOutcome outcome =
                RunReplacement({}, nullptr, dir.Write("in", c.input), dir.Name("out"), patterns,
                               replacements, nullptr);
            ASSERT_EQ(outcome.kind, ReplaceOutcome::Kind::Completed);
            EXPECT_EQ(ReadWholeFile(dir.Name("out")), expected.output);
            EXPECT_FALSE(shiftedPatterns.outOfOrder);
            EXPECT_FALSE(shiftedReplacements.outOfOrder);
            // The run read the table and left it as it was.
            ASSERT_EQ(patterns.GetCount(), static_cast<int32_t>(c.patterns.size()));
            for (std::size_t i = 0; i < c.patterns.size(); ++i)
                ASSERT_EQ(answered(patterns, static_cast<int32_t>(i)), c.patterns[i]);
            for (std::size_t i = 0; i < c.replacements.size(); ++i)
                ASSERT_EQ(answered(replacements, static_cast<int32_t>(i)), c.replacements[i]);
        }
    }
}

} // namespace
