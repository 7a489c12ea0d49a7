/*
 * Fills two parallel tables, where the replacement at an index belongs to the pattern at that same
 * index.
 */
#include "WindowTables.h"

#include <string>
#include <vector>

void FillWindowTables(TByteArray& patterns, TStringArray& replacements) {
    patterns.SetCount(2);
    patterns.SetItem(0, "Bonjour");
    patterns.SetItem(1, "chien");
    replacements.LoadFromStrings(std::vector<std::string>{"Salut les coains", "loup"});
}
