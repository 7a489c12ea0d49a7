// The command line of bytereplace-cli, parsed by CLI11 into the settings of one run.
//
// Values follow one rule: an option's value is the next argument, or is attached (--pattern=V,
// -pV); a next argument that starts with '-' is never taken as a value but refused with the
// spelling that was meant (--pattern=-x), and an attached value may be empty (--replacement=).
#pragma once

#include "MatchModes.h"
#include "RunLog.h"

#include <optional>
#include <string>
#include <vector>

// The name that stands for standard input as INPUT and for standard output as OUTPUT.
inline const std::string standardStreamName = "-";

struct CommandLine {
    // "-" for standard input.
    std::string input;
    // "-" for standard output; empty only with dryRun.
    std::string output;
    // With inPlace: every FILE, input is the first one and output stays empty.
    std::vector<std::string> files;
    bool inPlace = false;
    // With inPlace: a FILE that is a folder is walked for its regular files (FolderFiles.h),
    // hidden ones too with hidden, those the globs take (NameGlobs.h).
    bool recursive = false;
    bool hidden = false;
    std::vector<std::string> globs;
    // With inPlace: the original of FILE is kept as FILE + backupSuffix; empty: not kept.
    std::string backupSuffix;
    // As typed: escapes and hex are decoded by the caller.
    std::vector<std::string> patterns;
    std::vector<std::string> replacements;
    std::vector<std::string> patternFiles;
    bool hex = false;
    // -I and -w.
    MatchModes modes;
    // "-" for standard output; nullopt for no log.
    std::optional<std::string> log;
    LogFormat logFormat = LogFormat::Text;
    bool trace = false;
    bool dryRun = false;
    // An existing OUTPUT file may be replaced without a question.
    bool yes = false;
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
