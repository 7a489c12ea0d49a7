// replace-table: the engine without the window on a table read from a file, for tables too
// large for a command line (thousands of words, patterns of 32000 bytes).
//
//   replace-table [--stats] [--kernel probes|fingerprint] TABLE INPUT OUTPUT
//
// TABLE holds one pattern and its replacement a line, a tab between (neither holds a tab or a
// line break). --stats builds the search once more on its own and prints to standard error
// the method it chose, how long building took and how many bytes its tables hold. --kernel
// forces the short-pattern search's vector test (its worst cases, bench/run-benchmarks.sh).
// Exit status: 0 when the run returned true, 1 when it returned false, 2 on an error.
#include "ArrayObject.h"
#include "Exceptions.h"
#include "PatternSearch.h"
#include "ReplaceEngine.h"
#include "ShortPatternSearch.h"
#include "Signals.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* methodName(PatternSearch::Method method) {
    switch (method) {
    case PatternSearch::Method::Automaton:
        return "automaton";
    case PatternSearch::Method::Backward:
        return "backward";
    case PatternSearch::Method::ShortPatterns:
        return "short patterns";
    case PatternSearch::Method::Automatic:
        break;
    }
    return "automatic";
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool stats = !args.empty() && args.front() == "--stats";
    if (stats) args.erase(args.begin());
    if (args.size() == 5 && args[0] == "--kernel") {
        if (args[1] != "probes" && args[1] != "fingerprint") {
            std::cerr << "replace-table: --kernel takes probes or fingerprint\n";
            return 2;
        }
        ShortPatternSearch::UseKernel(args[1] == "probes"
                                          ? ShortPatternSearch::Kernel::Probes
                                          : ShortPatternSearch::Kernel::Fingerprint);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 3) {
        std::cerr << "usage: replace-table [--stats] [--kernel probes|fingerprint] TABLE INPUT "
                     "OUTPUT\n";
        return 2;
    }
    std::ifstream table(args[0], std::ios::binary);
    if (!table) {
        std::cerr << "replace-table: cannot read " << args[0] << "\n";
        return 2;
    }
    std::vector<std::string> patterns, replacements;
    for (std::string line; std::getline(table, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            std::cerr << "replace-table: a line without a tab in " << args[0] << "\n";
            return 2;
        }
        patterns.push_back(line.substr(0, tab));
        replacements.push_back(line.substr(tab + 1));
    }

    if (stats) {
        const auto start = std::chrono::steady_clock::now();
        const PatternSearch search(patterns);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "search: %zu patterns, %s, built in %.1f ms, %.1f MiB\n",
                     patterns.size(), methodName(search.Chosen()), took.count(),
                     static_cast<double>(search.MemoryBytes()) / 1048576.0);
    }

    TByteArray patternTable;
    LoadPatternTable(patternTable, patterns);
    TStringArray replacementTable;
    replacementTable.LoadFromStrings(replacements);
    const bool abortFlag = false, traceFlag = false;
    try {
        return ReplacePatterns(nullptr, args[1], args[2], patternTable, replacementTable, nullptr,
                               &abortFlag, &traceFlag)
                   ? 0
                   : 1;
    } catch (const Exception& error) {
        std::cerr << error.Message() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "replace-table: " << error.what() << "\n";
        return 2;
    }
}
