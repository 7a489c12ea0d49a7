// The pattern and replacement tables of one run, from the patterns files and the -p/-r
// values, decoded to bytes.
#pragma once

#include "CommandLine.h"
#include "PackedStrings.h"

#include <stdexcept>
#include <string>
#include <vector>

// Packed: a patterns file of millions of short pairs is held in little more than its bytes.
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
