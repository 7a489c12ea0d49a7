// replace-file: the engine without the window, for benchmarks, scripts and tests.
//
//   replace-file [--log] [--trace] [--hex] [--ignore-case] [--word]
//                [--pattern P --replacement R]... INPUT OUTPUT
//
// Exit status: 0 when the run returned true, 1 when it returned false, 2 when an error left
// it (its message on standard error) or the command line is wrong.
#include "ArrayObject.h"
#include "Console.h"
#include "Exceptions.h"
#include "LogFile.h"
#include "ReplaceEngine.h"
#include "Signals.h"
#include "StdioFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Standard output refused the log: the run stops with this error, like any other.
class StdoutError : public std::runtime_error {
  public:
    StdoutError() : std::runtime_error(std::string("standard output: ") + std::strerror(errno)) {}
};

// Prints every line as the engine adds it. Millions of lines go through here in a dense
// run, so the stream is not locked per call (this program has one thread).
class StdoutLog : public LogDisplay {
  public:
    void Clear(int64_t) override {}
    void Add(const LogEvent& event) override {
        line.clear();
        AppendLogText(event, line);
        if (WriteUnlocked(line.data(), line.size(), stdout) != line.size() ||
            PutUnlocked('\n', stdout) == EOF)
            throw StdoutError();
    }
    void Update() override {}

  private:
    std::string line;
};

// What is still buffered for standard output must reach it too.
void flushStdout() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) throw StdoutError();
}

std::optional<std::string> fromHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = text[j];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

int usage() {
    std::cerr << "usage: replace-file [--log] [--trace] [--hex] [--ignore-case] [--word] "
                 "[--pattern P --replacement R]... INPUT OUTPUT\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    IgnoreFileSizeLimitSignal();
    SetBinaryStandardStreams();
    bool withLog = false, trace = false, hex = false;
    MatchModes modes;
    std::vector<std::string> patterns, replacements, names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--log")
            withLog = true;
        else if (arg == "--trace")
            trace = true;
        else if (arg == "--hex")
            hex = true;
        else if (arg == "--ignore-case")
            modes.ignoreCase = true;
        else if (arg == "--word")
            modes.wholeWords = true;
        else if (arg == "--pattern" || arg == "--replacement") {
            if (++i >= argc) return usage();
            (arg == "--pattern" ? patterns : replacements).push_back(argv[i]);
        } else if (arg.size() > 2 && arg.rfind("--", 0) == 0)
            return usage();
        else
            names.push_back(arg);
    }
    if (names.size() != 2) return usage();
    if (hex) {
        for (auto* list : {&patterns, &replacements})
            for (auto& value : *list) {
                const auto bytes = fromHex(value);
                if (!bytes) {
                    std::cerr << "replace-file: not hexadecimal: " << value << "\n";
                    return 2;
                }
                value = *bytes;
            }
    }
    // Without --pattern the window's default table; its replacements unless others are given.
    if (patterns.empty()) {
        patterns = {"Bonjour", "chien"};
        if (replacements.empty()) replacements = {"Salut les coains", "loup"};
    }

    TByteArray patternTable;
    LoadPatternTable(patternTable, patterns);
    TStringArray replacementTable;
    replacementTable.LoadFromStrings(replacements);

    // A terminal keeps its line buffering; a file or a pipe gets large blocks.
    if (withLog && !IsTerminalStream(stdout)) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 20);
    StdoutLog log;
    const bool abortFlag = false;
    const bool traceFlag = trace;
    // After an error the log's lines so far still go out, but its message is the one shown.
    try {
        const bool ok = ReplacePatterns(nullptr, names[0], names[1], patternTable, replacementTable,
                                        withLog ? &log : nullptr, &abortFlag, &traceFlag, modes);
        flushStdout();
        return ok ? 0 : 1;
    } catch (const Exception& error) {
        std::fflush(stdout);
        std::cerr << error.Message() << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::cerr << "replace-file: " << error.what() << "\n";
        return 2;
    }
}
