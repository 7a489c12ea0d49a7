#include "RunTables.h"

#include "ByteValues.h"
#include "Messages.h"
#include "PatternsFile.h"
#include "StreamInput.h"

namespace {

void decodeAll(const std::vector<std::string>& values, const char* option, bool hex,
               PackedStrings& into) {
    for (const std::string& value : values) {
        try {
            into.push_back(DecodeValue(value, hex));
        } catch (const BadValue& bad) {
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
        const std::vector<PatternPair> pairs = ReadPatternsFile(name, settings.hex, true);
        std::size_t patternBytes = 0;
        std::size_t replacementBytes = 0;
        for (const auto& [pattern, replacement] : pairs) {
            patternBytes += pattern.size();
            replacementBytes += replacement.size();
        }
        try {
            tables.patterns.reserve(pairs.size(), patternBytes);
            tables.replacements.reserve(pairs.size(), replacementBytes);
            for (const auto& [pattern, replacement] : pairs) {
                tables.patterns.push_back(pattern);
                tables.replacements.push_back(replacement);
            }
        } catch (const std::bad_alloc&) {
            throw PatternsOutOfMemory(name);
        }
    }
    decodeAll(settings.patterns, "--pattern", settings.hex, tables.patterns);
    decodeAll(settings.replacements, "--replacement", settings.hex, tables.replacements);
    return tables;
}
