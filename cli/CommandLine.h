// The command line of bytereplace-cli, parsed by CLI11 into the settings of one run.
#pragma once

#include "RunLog.h"

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    std::string input;
    // Empty only with dryRun.
    std::string output;
    // As typed: escapes and hex are decoded by the caller.
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    std::vector<std::string> patternFiles;
    bool hex = false;
    // "-" for standard output; nullopt for no log.
    std::optional<std::string> log;
    LogFormat logFormat = LogFormat::Text;
    bool trace = false;
    bool dryRun = false;
    bool progress = true;
    bool quiet = false;
};

// Either the settings, or the exit status after the help, the version or a usage error was
// printed.
struct ParsedCommandLine {
    std::optional<CommandLine> settings;
    int exitStatus = 0;
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);
