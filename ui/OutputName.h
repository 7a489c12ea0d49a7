// The output name proposed for a chosen input: the input name with "_converted" before its
// extension.
#pragma once

#include <string>

std::string ProposedOutputName(const std::string& inputName);
