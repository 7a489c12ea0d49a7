// The pattern and replacement tables of one run, from the patterns files and the -p/-r
// values, decoded to bytes.
#pragma once

#include "CommandLine.h"
#include "PackedStrings.h"

#include <stdexcept>
#include <string>
#include <vector>

// Packed: a patterns file of millions of short pairs is held in its bytes and one word a
// string, read into the lists with no list of pairs beside them (up to twice that while they
// grow). The engine's tables are loaded from them to their exact size, the patterns' list
// given back before the replacements are loaded. The whole run, these lists given back and
// the engine's tables and search built, peaks at 7.7 bytes a pattern byte for 19 M pairs of
// 8-byte patterns (a 254 MB file), 8.4 for the same patterns with replacements as long (a
// 359 MB file, 8.0 past a fixed 64 MiB), 12.6 for 1 000 000 words of 3 to 20 letters (6.8
// past the 64 MiB) and 6.3 for 100 000 patterns of 1 000 bytes, with -q and no log
// (bench/table-memory.sh).
struct RunTables {
    PackedStrings patterns;
    PackedStrings replacements;
};

// A value on the command line that cannot be decoded; the message names it and the position.
class BadCommandLineValue : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Raises BadCommandLineValue, BadPatternsLine or PatternsFileError.
RunTables BuildRunTables(const CommandLine& settings);
