// vectorscan-count: counts the occurrences of a table's patterns in a file with vectorscan, a
// reference for the benchmarks only (the programs never link it).
//
//   vectorscan-count TABLE INPUT
//
// TABLE is replace-table's (a pattern, a tab, its replacement, a line each). Every pattern is
// compiled as a literal into one database, the input read whole into memory and scanned in one
// block; vectorscan reports every end of every pattern (overlaps too), which it counts. Prints
// the count and the seconds the scan took (compiling and reading left out) to standard output.
#include <hs.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vectorscan-count TABLE INPUT\n";
        return 2;
    }
    std::ifstream table(argv[1], std::ios::binary);
    std::vector<std::string> patterns;
    for (std::string line; std::getline(table, line);)
        patterns.push_back(line.substr(0, line.find('\t')));
    std::ifstream input(argv[2], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(input)),
                           std::istreambuf_iterator<char>());
    if (!table.eof() || patterns.empty() || !input) {
        std::cerr << "vectorscan-count: cannot read the table or the input\n";
        return 2;
    }
    std::vector<const char*> expressions;
    std::vector<std::size_t> lengths;
    std::vector<unsigned> flags(patterns.size(), 0);
    std::vector<unsigned> ids;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        expressions.push_back(patterns[i].data());
        lengths.push_back(patterns[i].size());
        ids.push_back(static_cast<unsigned>(i));
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_lit_multi(expressions.data(), flags.data(), ids.data(), lengths.data(),
                             static_cast<unsigned>(patterns.size()), HS_MODE_BLOCK, nullptr,
                             &database, &error) != HS_SUCCESS) {
        std::cerr << "vectorscan-count: " << (error ? error->message : "cannot compile") << "\n";
        return 2;
    }
    hs_scratch_t* scratch = nullptr;
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS) return 2;
    unsigned long long count = 0;
    auto onMatch = [](unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
        ++*static_cast<unsigned long long*>(context);
        return 0;
    };
    const auto begin = std::chrono::steady_clock::now();
    hs_scan(database, text.data(), static_cast<unsigned>(text.size()), 0, scratch, onMatch, &count);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
    std::printf("%llu %.3f\n", count, took.count());
    hs_free_scratch(scratch);
    hs_free_database(database);
    return 0;
}
