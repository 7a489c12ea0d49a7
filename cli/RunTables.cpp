#include "RunTables.h"

#include "ByteValues.h"
#include "Messages.h"
#include "PatternsFile.h"
#include "StreamInput.h"

namespace {

constexpr std::size_t windowSize = 32768;

void decodeAll(const std::vector<std::string>& values, const char* option, bool hex,
               std::vector<std::string>& into) {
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
        std::vector<PatternPair> pairs = ReadPatternsFile(name, settings.hex, true);
        try {
            tables.patterns.reserve(tables.patterns.size() + pairs.size());
            tables.replacements.reserve(tables.replacements.size() + pairs.size());
        } catch (const std::bad_alloc&) {
            throw PatternsOutOfMemory(name);
        }
        for (auto& [pattern, replacement] : pairs) {
            tables.patterns.push_back(std::move(pattern));
            tables.replacements.push_back(std::move(replacement));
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
        if (tables.patterns[i].empty()) return "pattern " + std::to_string(i) + " is empty";
        if (tables.patterns[i].size() >= windowSize)
            return "pattern " + std::to_string(i) + " has " +
                   std::to_string(tables.patterns[i].size()) + " bytes; at most " +
                   std::to_string(windowSize - 1) + " fit";
    }
    return {};
}
