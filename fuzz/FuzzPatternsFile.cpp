// Fuzz target of the patterns-file reader against a literal reading of its rules in
// PatternsFile.h: lines end at LF, a CR before it belongs to the line end, a UTF-8 byte order
// mark opens the file or is text, '#' opens a comment, an empty line is skipped, and every
// other line is a pattern, one tab, a replacement, decoded as on the command line. The same
// pairs, or a refused line, for every file; and the pairs read without --hex written back
// with PatternsFileText read again unchanged.
// The first byte chooses --hex (bit 0) and the refusal of empty patterns (bit 1).
#include "ByteValues.h"
#include "PatternsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what);
    std::abort();
}

const std::string& fileName() {
    static const std::string name = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
               "/bytereplace-fuzz-patterns-" + std::to_string(getpid());
    }();
    return name;
}

void writeFile(std::string_view bytes) {
    std::ofstream file(fileName(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file) std::abort();
}

// nullopt: some line is refused.
std::optional<std::vector<PatternPair>> model(std::string_view text, bool hex, bool refuseEmpty) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<PatternPair> pairs;
    while (true) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line[0] != '#') {
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos)
                return std::nullopt;
            try {
                pairs.emplace_back(DecodeValue(line.substr(0, tab), hex),
                                   DecodeValue(line.substr(tab + 1), hex));
            } catch (const BadValue&) {
                return std::nullopt;
            }
            if (refuseEmpty && pairs.back().first.empty()) return std::nullopt;
        }
        if (end == std::string_view::npos) return pairs;
        text.remove_prefix(end + 1);
    }
}

std::optional<std::vector<PatternPair>> read(bool hex, bool refuseEmpty) {
    try {
        return ReadPatternsFile(fileName(), hex, refuseEmpty);
    } catch (const BadPatternsLine& bad) {
        if (std::string(bad.what()).rfind(fileName() + ":", 0) != 0)
            mismatch("a refused line's message names no file");
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool hex = (data[0] & 1) != 0;
    const bool refuseEmpty = (data[0] & 2) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    writeFile(text);
    const auto pairs = read(hex, refuseEmpty);
    const auto expected = model(text, hex, refuseEmpty);
    if (pairs.has_value() != expected.has_value()) mismatch("read or refused");
    if (pairs && *pairs != *expected) mismatch("the pairs read");
    if (pairs && !hex) {
        writeFile(PatternsFileText(*pairs));
        if (read(false, refuseEmpty) != pairs) mismatch("PatternsFileText read back");
    }
    std::remove(fileName().c_str());
    return 0;
}
