/*
 * Gathers a run's patterns and replacements into two parallel packed lists, where the same index
 * in both makes a pair. Pairs from the patterns files come first, in the order the files were
 * given, then the values from the command line. Both lists must therefore be filled in the same
 * order.
 */
#include "RunTables.h"

#include "ByteValues.h"
#include "Messages.h"
#include "PatternsFile.h"
#include "StreamInput.h"

namespace {

void decodeAll(const std::vector<std::string>& values, const char* option, bool hex,
               PackedStrings& into) {
    // The first value that fails to decode ends the whole build.
    for (const std::string& value : values) {
        try {
            into.push_back(DecodeValue(value, hex));
        } catch (const BadValue& bad) {
            // Position 0 adds no place to the message, while 3 adds " at position 3".
            const std::string where =
                bad.Position() > 0 ? " at position " + std::to_string(bad.Position()) : "";
            throw BadCommandLineValue(std::string(option) + " " + Quoted(value) + ": " +
                                      bad.what() + where);
        }
    }
}

} // namespace

RunTables BuildRunTables(const CommandLine& settings) {
    RunTables tables;
    for (const std::string& file : settings.patternFiles) {
        const std::string name = file == standardStreamName ? StandardInputName() : file;
        // Straight into the packed lists, with no list of pairs beside them: that would cost
        // several times the pairs' bytes for a file of millions of short ones.
        ReadPatternsFile(name, settings.hex, true,
                         [&](std::string_view pattern, std::string_view replacement) {
                             tables.patterns.push_back(pattern);
                             tables.replacements.push_back(replacement);
                         });
    }
    decodeAll(settings.patterns, "--pattern", settings.hex, tables.patterns);
    decodeAll(settings.replacements, "--replacement", settings.hex, tables.replacements);
    // Nothing is appended after this, so spare capacity from growth can go.
    tables.patterns.shrink_to_fit();
    tables.replacements.shrink_to_fit();
    return tables;
}
