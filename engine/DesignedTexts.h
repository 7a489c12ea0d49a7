// The texts the window and the log show exactly as they were designed, typos included
// ("Unput", "Old patters:", "Found occurences:"): people know the program by them, scripts
// read the log by them, and the tests pin each one letter for letter (tests/ui,
// tests/engine/LogTextTest.cpp, tests/cli/LogTest.cpp, the reference model in tests/support).
// They are not slips to correct: a changed letter fails the suite. Plain C++, so that the
// engine's log and the window take them from the same place; the form (ui/Unit1.ui) keeps its
// own copies of the labels and captions, as Designer needs them.
#pragma once

#include <string_view>

namespace DesignedTexts {

// The Replace command's boxes.
inline constexpr std::string_view missingInput = "Missing input file !";
inline constexpr std::string_view inputNotFound = "Input file not found !";
inline constexpr std::string_view missingOutput = "Missing output file !";
inline constexpr std::string_view sameFiles = "Unput and output files CANNOT be identical !";
inline constexpr std::string_view replaceOutput = "Output file already exists ! Replace it ?";
inline constexpr std::string_view finished = "Correctly finished";
inline constexpr std::string_view failed = "Error during operation";

// The memos' labels, as the messages about their values name them.
inline constexpr std::string_view patternsLabel = "Old patters:";
inline constexpr std::string_view replacementsLabel = "New patterns:";

// The completion window.
inline constexpr std::string_view pleaseWait = "Please wait ...";
inline constexpr std::string_view writingOutput = "Writing output file...";

// The log's lines (LogEvent.h): "at OFFSET: pattern PATTERN replaced", "POSITION  SIZE  0
// before read", "POSITION  SIZE  0 aborted", " ", "Found occurences:", "COUNT pattern PATTERN".
inline constexpr std::string_view logAt = "at ";
inline constexpr std::string_view logPattern = ": pattern ";
inline constexpr std::string_view logReplaced = " replaced";
inline constexpr std::string_view logBeforeRead = " before read";
inline constexpr std::string_view logAborted = " aborted";
inline constexpr std::string_view logBlank = " ";
inline constexpr std::string_view logHeading = "Found occurences:";
inline constexpr std::string_view logCountPattern = " pattern ";

} // namespace DesignedTexts
