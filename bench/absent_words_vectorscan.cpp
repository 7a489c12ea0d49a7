// absent-words-vectorscan: counts the occurrences of literal words in a file with vectorscan,
// the reference that the absent-word benchmarks hold the engine's start filter against. A
// reference only: the programs never link it.
//
//   absent-words-vectorscan FILE WORD...
//
// Reads FILE in blocks of 1 MiB through one vectorscan stream (occurrences across blocks
// count) and prints the number of occurrences of all the words together.
#include <hs.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each word as a pattern that matches it literally.
std::string literal(const char* word) {
    std::string out;
    for (const char* p = word; *p; ++p) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(*p));
        out += hex;
    }
    return out;
}

int countMatch(unsigned, unsigned long long, unsigned long long, unsigned, void* context) {
    ++*static_cast<unsigned long long*>(context);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: absent-words-vectorscan FILE WORD...\n");
        return 2;
    }
    std::vector<std::string> patterns;
    for (int i = 2; i < argc; ++i)
        patterns.push_back(literal(argv[i]));
    std::vector<const char*> expressions;
    std::vector<unsigned> flags(patterns.size(), 0), ids;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        expressions.push_back(patterns[i].c_str());
        ids.push_back(static_cast<unsigned>(i));
    }
    hs_database_t* database = nullptr;
    hs_compile_error_t* error = nullptr;
    if (hs_compile_multi(expressions.data(), flags.data(), ids.data(),
                         static_cast<unsigned>(expressions.size()), HS_MODE_STREAM, nullptr,
                         &database, &error) != HS_SUCCESS) {
        std::fprintf(stderr, "absent-words-vectorscan: %s\n", error->message);
        hs_free_compile_error(error);
        return 2;
    }
    hs_scratch_t* scratch = nullptr;
    hs_stream_t* stream = nullptr;
    if (hs_alloc_scratch(database, &scratch) != HS_SUCCESS ||
        hs_open_stream(database, 0, &stream) != HS_SUCCESS) {
        std::fprintf(stderr, "absent-words-vectorscan: no scratch or stream\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<char> block(1 << 20);
    unsigned long long count = 0;
    for (;;) {
        const ssize_t got = read(fd, block.data(), block.size());
        if (got < 0) {
            std::perror(argv[1]);
            return 2;
        }
        if (got == 0) break;
        if (hs_scan_stream(stream, block.data(), static_cast<unsigned>(got), 0, scratch, countMatch,
                           &count) != HS_SUCCESS) {
            std::fprintf(stderr, "absent-words-vectorscan: scan failed\n");
            return 2;
        }
    }
    hs_close_stream(stream, scratch, countMatch, &count);
    close(fd);
    hs_free_scratch(scratch);
    hs_free_database(database);
    std::printf("%llu\n", count);
    return 0;
}
