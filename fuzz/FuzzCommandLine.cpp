// Fuzz target of bytereplace-cli's command-line parser: the input is the arguments, split at
// NUL bytes. Whatever they are, the parser ends with the settings of a run (status 0) or a
// status of 0 (help, version) or 3 (a usage error), and settings keep the rules of
// CommandLine.h: a pattern to replace, an OUTPUT unless -n or -i, -i's files with INPUT first
// and no '-' among them, -R only with -i and --hidden or --glob only with -R, and a value that
// starts with '-' only where it was attached.
#include "CommandLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "MISMATCH: %s\n", what);
    std::abort();
}

// Whether value, which starts with '-', was written attached to one of the options; a short
// one may end a group of flags (-Rg-x).
bool attached(const std::vector<std::string>& arguments, const std::string& value,
              const std::vector<std::string>& spellings) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& a) {
        return std::any_of(spellings.begin(), spellings.end(), [&](const std::string& s) {
            const std::string letterAndValue = s.substr(1) + value;
            const bool grouped = s.size() == 2 && a.size() > letterAndValue.size() &&
                                 a.compare(0, 2, "--") != 0 &&
                                 a.compare(a.size() - letterAndValue.size(), letterAndValue.size(),
                                           letterAndValue) == 0;
            return a == s + value || grouped;
        });
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments{"bytereplace-cli"};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t from = 0; from <= text.size() && arguments.size() < 64;) {
        const std::size_t end = std::min(text.find('\0', from), text.size());
        arguments.emplace_back(text.substr(from, end - from));
        from = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const ParsedCommandLine parsed =
        ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
    if (!parsed.settings) {
        if (parsed.exitStatus != 0 && parsed.exitStatus != 3) mismatch("an exit status not 0 or 3");
        return 0;
    }
    const CommandLine& c = *parsed.settings;
    if (parsed.exitStatus != 0) mismatch("settings with a status");
    if (c.patterns.empty() && c.patternFiles.empty()) mismatch("settings without a pattern");
    if (c.inPlace) {
        if (!c.output.empty() || c.files.empty() || c.files.front() != c.input)
            mismatch("-i without its files, INPUT first");
        if (std::count(c.files.begin(), c.files.end(), standardStreamName) != 0)
            mismatch("-i with standard input");
    } else if (c.output.empty() && !c.dryRun) {
        mismatch("no OUTPUT without -n");
    }
    if (c.recursive && !c.inPlace) mismatch("-R without -i");
    if ((c.hidden || !c.globs.empty()) && !c.recursive) mismatch("--hidden or --glob without -R");
    for (const std::string& g : c.globs)
        if (!g.empty() && g[0] == '-' && !attached(arguments, g, {"--glob=", "-g"}))
            mismatch("a glob that starts with '-' taken from the next argument");
    if (c.log == standardStreamName && c.output == standardStreamName && !c.dryRun)
        mismatch("the log and OUTPUT both on standard output");
    for (const std::string& p : c.patterns)
        if (!p.empty() && p[0] == '-' && !attached(arguments, p, {"--pattern=", "-p"}))
            mismatch("a pattern that starts with '-' taken from the next argument");
    for (const std::string& r : c.replacements)
        if (!r.empty() && r[0] == '-' && !attached(arguments, r, {"--replacement=", "-r"}))
            mismatch("a replacement that starts with '-' taken from the next argument");
    return 0;
}
