// perl's leftmost-first alternation of a table, s/(?:p0|p1|...)/.../g on bytes, the rule the
// engine is held against; with the matching modes as /aai and as non-word bytes around.
#pragma once

#include "MatchModes.h"

#include <optional>
#include <string>
#include <vector>

// Whether perl runs on this machine.
bool PerlRuns();

// perl's output for the input, or nullopt when perl failed.
std::optional<std::string> PerlAlternationOutput(const std::string& input,
                                                 const std::vector<std::string>& patterns,
                                                 const std::vector<std::string>& replacements,
                                                 const MatchModes& modes = {});
