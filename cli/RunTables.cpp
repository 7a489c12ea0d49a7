#include "RunTables.h"

#include "ByteValues.h"
#include "Messages.h"
#include "PatternsFile.h"
#include "StreamInput.h"

namespace {

constexpr std::size_t windowSize = 32768;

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

std::string TablesProblem(const RunTables& tables) {
    if (tables.patterns.empty()) return "no pattern";
    if (tables.patterns.size() != tables.replacements.size())
        return "patterns: " + std::to_string(tables.patterns.size()) +
               ", replacements: " + std::to_string(tables.replacements.size()) +
               "; each pattern needs one replacement";
    for (std::size_t i = 0; i < tables.patterns.size(); ++i) {
        const std::size_t length = tables.patterns.View(i).size();
        if (length == 0) return "pattern " + std::to_string(i) + " is empty";
        if (length >= windowSize)
            return "pattern " + std::to_string(i) + " has " + std::to_string(length) +
                   " bytes; at most " + std::to_string(windowSize - 1) + " fit";
    }
    return {};
}
