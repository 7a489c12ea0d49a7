// The runner of the command-line tables: a case in a folder of its own, with its input (and
// patterns file) written there, the program run on it, and the exit status, the output file
// and standard error checked.
#pragma once

#include "CliProcess.h"
#include "TempDirectory.h"

#include <optional>
#include <string>
#include <vector>

struct CliCase {
    // {in}, {out}, {pairs} and {dir} stand for the files of the case's own folder, here and
    // in message.
    std::vector<std::string> arguments;
    std::string input;
    // The patterns file {pairs}; empty: none is written.
    std::string pairs;
    // Set: standard input is a pipe with these bytes, else the null device.
    std::optional<std::string> stdinBytes;
    int status;
    // nullopt: OUTPUT must not exist afterwards.
    std::optional<std::string> output;
    // Part of standard error; empty: standard error must be empty.
    std::string message;
    // Set: {out} holds these bytes before the run.
    std::optional<std::string> outputBefore = std::nullopt;
};

// text with the names of dir's files for {in}, {out}, {pairs} and {dir}.
std::string ExpandNames(std::string text, const TempDirectory& dir);

// Runs the case in dir and checks what CliCase expects; the result is the caller's to check
// further.
CliResult RunCase(const CliCase& c, const TempDirectory& dir);
