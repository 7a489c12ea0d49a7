/*
 * Turns the program's arguments into a filled CommandLine, or into an exit status when there is
 * nothing to run. The arguments pass first through checkValues, which enforces how values are
 * spelled and writes -i straight into the settings; what it returns is reversed and given to
 * CLI11, which fills the same settings object. Rules that span several options are checked after
 * that parse, once the fields hold their values. Errors found inside the parsing block travel as
 * exceptions to handlers at its end, the way help and version leave too. A new option has to be
 * registered with CLI11 and also entered in the tables checkValues consults, or it is refused as
 * unknown.
 */
#include "CommandLine.h"

#include "ExitStatus.h"
#include "FileNames.h"
#include "Messages.h"
#include "NameGlobs.h"
#include "Signals.h"
#include "TableChecks.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

#ifndef BYTEREPLACE_VERSION
// Used when the build defines no version, so --version then prints "bytereplace-cli unknown".
#define BYTEREPLACE_VERSION "unknown"
#endif

namespace {

const char* description =
    "Copies INPUT to OUTPUT, replacing every occurrence of each pattern by its\n"
    "replacement; with -i, replaces the content of each FILE by its result. Pattern i\n"
    "pairs with replacement i. The earliest occurrence wins, at an equal start the\n"
    "first pattern; occurrences never overlap, replacements are not searched again,\n"
    "and every occurrence is replaced, to the input's last byte (as perl's\n"
    "s/(?:p0|p1|...)/.../g does; with -I as s/.../.../gi, with -w only occurrences\n"
    "between non-word bytes count). '-' as INPUT is standard input, as OUTPUT\n"
    "standard output; with INPUT '-' and no OUTPUT the result goes to standard\n"
    "output. Pipes, FIFOs and devices are read to their end.\n";

// The statuses of the stops, one a line, by their names on this system.
std::string stopStatusLines() {
    // The numbers follow the shell's convention of 128 plus the signal number: SIGHUP 1 gives 129,
    // SIGINT 2 gives 130, SIGPIPE 13 gives 141, SIGTERM 15 gives 143. They are plain text here and
    // do not follow a change of the exit constants. The SIGHUP line is conditional because not
    // every platform defines that signal.
    std::string lines;
#ifdef SIGHUP
    lines += std::string("  129  stopped by ") + StopSignalDescription(SIGHUP) + "\n";
#endif
    return lines + "  130  stopped by " + StopSignalDescription(SIGINT) + "\n" +
           "  141  a reader closed the pipe OUTPUT went to (as SIGPIPE ends sed or cat)\n" +
           "  143  stopped by " + StopSignalDescription(SIGTERM) + "\n";
}

// The stop requests a run obeys, for the help: "Ctrl+C, SIGTERM or SIGHUP".
std::string stopRequests() {
#ifdef SIGHUP
    return std::string("Ctrl+C, ") + StopSignalName(SIGTERM) + " or " + StopSignalName(SIGHUP);
#else
    return std::string("Ctrl+C or ") + StopSignalName(SIGTERM);
#endif
}

// The stop requests by their names on this system (Ctrl+Break on Windows, SIGTERM on POSIX).
std::string footer() {
    // The text is a C++ literal, so each backslash the reader should see is doubled: '\\r\\n' in
    // the example prints as '\r\n'. The length limit comes from windowBytes, so the help follows
    // that constant.
    return std::string(
               "A value is the next argument or is attached: --pattern=VALUE, -pVALUE; an\n"
               "attached value may be empty (--replacement= deletes). A next argument that\n"
               "starts with '-' is never a value: write a value that starts with '-' attached,\n"
               "--pattern=-x. --log and -i take their value only attached: --log=FILE, -i.bak\n"
               "or --in-place=.bak. Names that start with '-' go after --.\n"
               "\n"
               "Values take the escapes \\\\ \\n \\r \\t \\0 and \\xHH; with --hex every\n"
               "value, in a patterns file too, is hexadecimal, two digits a byte, bytes\n"
               "optionally separated by spaces or colons (\"47 4e\", \"47:4e\"). A patterns file\n"
               "holds one pair a line: the pattern, a tab, the replacement; a line starting with\n"
               "'#' is a comment. A UTF-8 byte order mark at its start is skipped and CR LF ends\n"
               "a line (a CR meant goes in as \\r).\n"
               "\n"
               "Examples:\n"
               "  bytereplace-cli -p colour -r color in.txt out.txt\n"
               "  bytereplace-cli -y -p colour -r color in.txt out.txt   # out.txt may exist\n"
               "  gzip -dc big.gz | bytereplace-cli -p '\\r\\n' -r '\\n' - | wc -c\n"
               "  bytereplace-cli -i.bak -p 2025 -r 2026 *.txt      # originals kept as FILE.bak\n"
               "  bytereplace-cli -i -R -g '*.h' -g '!build/' -p old -r new src\n"
               "\n"
               "An existing OUTPUT file is replaced only with --yes, or when the question on\n"
               "a terminal is answered y; scripts that write over an OUTPUT need --yes.\n"
               "OUTPUT takes its name only when whole: after an error it is as it was before.\n") +
           stopRequests() +
           " stops the run between two\n"
           "passes: a file that had OUTPUT's name is kept as it was; under a name that was\n"
           "free, OUTPUT holds what was done.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    the tables do not fit (a pattern without a replacement or the reverse, an\n"
           "       empty pattern, a pattern of " +
           std::to_string(windowBytes) +
           " bytes or more)\n"
           "  2    an error: a file that cannot be read or written, the log included; with\n"
           "       -i, a FILE that could not be rewritten (it is left as it was)\n"
           "  3    a usage error, or an existing OUTPUT left as it was (no --yes, no y)\n" +
           stopStatusLines();
}

// substr cuts its count to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The options that take a value, short and long.
struct ValueOption {
    // Null when the option has no short form, so it is tested before use. Otherwise it is a dash
    // and one letter, since shortValueOption compares the character at index 1.
    const char* shortName;
    // Written with its two dashes and never null in the table: checkValues builds a std::string
    // from it without a test.
    const char* longName;
};
// The options whose value may be the next argument. checkValues applies its rule on leading dashes
// from this table, so an option left out would not get it. --log and -i are absent because they
// take a value only when it is attached. A long name entered here must stand in isKnownOption's
// list too, for its --name=VALUE spelling.
const ValueOption valueOptions[] = {{"-p", "--pattern"},
                                    {"-r", "--replacement"},
                                    {"-f", "--patterns"},
                                    {nullptr, "--log-format"},
                                    {"-g", "--glob"}};

// The value option whose short name is -letter, or null.
const ValueOption* shortValueOption(char letter) {
    for (const ValueOption& option : valueOptions)
        if (option.shortName != nullptr && option.shortName[1] == letter) return &option;
    return nullptr;
}

// The short options that take no value, which may stand together (-nq).
bool isFlagLetter(char letter) {
    // 'i' is not among them, because checkValues takes any argument that starts with -i as the
    // option and its suffix. In the middle or at the end of a group, as in -ni, it makes the
    // argument an unknown option.
    return letter == 'n' || letter == 'q' || letter == 'y' || letter == 'h' || letter == 'R' ||
           letter == 'I' || letter == 'w';
}

// A separate argument after -i that reads as a backup suffix (".bak", "~", ".orig").
bool looksLikeSuffix(std::string_view argument) {
    // A guess from the shape alone: ".bak" and "~" pass, "." and ".." do not, and "./a" or "~/a"
    // fail on the slash. checkValues also asks whether a file has that name before it refuses the
    // argument.
    return !argument.empty() && argument.size() <= 16 &&
           (argument[0] == '.' || argument[0] == '~') && argument != "." && argument != ".." &&
           argument.find_first_of("/\\") == std::string_view::npos;
}

// Whether CLI11 knows the argument as an option, or it is no option at all ("-" and names).
// The value options' separate spellings are taken before this is asked.
bool isKnownOption(std::string_view argument) {
    // An empty argument and a lone "-" are shorter than two characters and count as names.
    if (argument.size() < 2 || argument[0] != '-') return true;
    if (startsWith(argument, "--")) {
        // Without an '=' find gives npos and substr keeps the whole argument, so --hex stays as it
        // is and --pattern=x is looked up as --pattern.
        const std::string_view name = argument.substr(0, argument.find('='));
        // Names must match in full, so an abbreviation such as --pat is refused. --in-place is not
        // listed because checkValues has removed it by the time this is asked.
        for (const char* known :
             {"--pattern", "--replacement", "--patterns", "--log-format", "--hex", "--log",
              "--trace", "--dry-run", "--progress", "--no-progress", "--quiet", "--yes", "--help",
              "--version", "--recursive", "--hidden", "--glob", "--ignore-case", "--word"})
            if (name == known) return true;
        return false;
    }
    // Flags may stand together (-nq); a value option ends the group with its value.
    for (const char c : argument.substr(1)) {
        // The rest of the group is that option's value and is not examined: in -nqpz the letters n
        // and q are flags, p ends the search, and z is the pattern. In -nz the z is reached as a
        // letter of its own and refused.
        if (shortValueOption(c)) return true;
        if (!isFlagLetter(c)) return false;
    }
    return true;
}

// The value option that ends a group of flags (-np, -qyr), or null: its value is then the
// next argument.
const ValueOption* groupEndingInValueOption(std::string_view argument) {
    // Two characters, as in -p, are left to the table loop in checkValues. For -np the middle "n"
    // is a flag and the last letter names -p, so a value must follow. For -pn the middle "p" is no
    // flag and the result is null, since n is then the attached pattern.
    if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-') return nullptr;
    for (const char c : argument.substr(1, argument.size() - 2))
        if (!isFlagLetter(c)) return nullptr;
    return shortValueOption(argument.back());
}

// Carries the message for a broken usage rule up to ParseCommandLine, which prints it and returns
// exitUsage, as it does for CLI11's own parse errors.
class UsageError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds the arguments to the one rule for values before CLI11 sees them, and takes out -i,
// whose suffix CLI11 cannot read attached to the short name. Raises UsageError.
std::vector<std::string> checkValues(int argc, const char* const* argv, CommandLine& settings) {
    // Receives the arguments in their given order, without the program name; the caller reverses
    // them for CLI11.
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // The "--" itself is copied along with all that follows, since CLI11 needs to see it to
        // take later arguments that start with '-' as names. None of the rules below apply to
        // them.
        if (argument == "--") {
            out.insert(out.end(), argv + i, argv + argc);
            break;
        }
        // Must come before the branch that accepts -i and goes on to the next argument. Otherwise,
        // in "-i .bak a.txt", the .bak would become the first FILE. When a file of that name
        // exists, the argument is accepted as a name.
        if ((argument == "-i" || argument == "--in-place") && i + 1 < argc &&
            looksLikeSuffix(argv[i + 1]) && !FileExists(argv[i + 1]))
            throw UsageError(argument + " " + Quoted(argv[i + 1]) + ": a suffix is attached, " +
                             argument + (argument == "-i" ? "" : "=") + argv[i + 1] + "; " +
                             Quoted(argv[i + 1]) + " names no file");
        // Whatever follows -i in the same argument is the suffix, so -iq asks for backups ending
        // in "q" and does not set -q. When -i is given twice, the last suffix stands.
        if (argument == "-i" || argument == "--in-place" || startsWith(argument, "--in-place=") ||
            (startsWith(argument, "-i") && !startsWith(argument, "--"))) {
            settings.inPlace = true;
            // 11 is the length of "--in-place=" and 2 that of "-i", so --in-place=.bak and -i.bak
            // both give ".bak". A bare -i gives an empty suffix, because substr may start exactly
            // at the end.
            settings.backupSuffix = startsWith(argument, "--in-place=") ? argument.substr(11)
                                    : argument == "--in-place"          ? ""
                                                                        : argument.substr(2);
            continue;
        }
        // Null when this is the last argument; each use below tests for that first.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        const bool nextIsName = next != nullptr && (next[0] != '-' || std::string(next) == "-");
        // --log does not take the next argument, so in "--log run.txt" the file would be read as
        // INPUT or another name. Followed by an option, or by nothing, a bare --log passes.
        if (argument == "--log" && nextIsName)
            throw UsageError("--log " + Quoted(next) +
                             ": to write the log to a file, write --log=" + std::string(next) +
                             "; for the log on standard output, put --log " +
                             "after the names or write --log=-");
        // An empty target is read as standard output at the end of ParseCommandLine, so a
        // forgotten name has to be caught here.
        if (argument == "--log=") throw UsageError("--log=: the file name is missing");
        // Set when the table loop has already put the argument into the result, so that the steps
        // after it do not add it again.
        bool handled = false;
        for (const ValueOption& option : valueOptions) {
            const std::string longName = option.longName;
            const bool separate = argument == longName ||
                                  (option.shortName != nullptr && argument == option.shortName);
            if (separate) {
                // "-f -" reads the pairs from standard input, as grep -f - does.
                const bool standardInput =
                    longName == "--patterns" && next != nullptr && std::string(next) == "-";
                // This refuses a lone "-" too, except after -f: a pattern that is one dash is
                // written --pattern=-.
                if (next != nullptr && next[0] == '-' && !standardInput)
                    throw UsageError(argument + ": " + Quoted(next) +
                                     " looks like an option, not a value; a value that starts "
                                     "with '-' is written " +
                                     longName + "=" + next);
                out.push_back(argument);
                if (next != nullptr) out.emplace_back(next);
                // Steps over the value so that the next turn does not read it as an argument of
                // its own. With no value left the loop ends, the option stands alone in the
                // result, and CLI11 reports the missing value.
                ++i;
                handled = true;
                break;
            }
            if (argument == longName + "=") {
                // CLI11 would take the next argument for an empty attached value.
                out.push_back(longName);
                // "--replacement=" thus becomes two arguments, the name and an empty string, which
                // is how a pattern is paired with nothing.
                out.emplace_back();
                handled = true;
                break;
            }
            // In -p=x the '=' could be a separator or part of the pattern, so the argument is
            // refused and the message gives a spelling for each meaning.
            if (option.shortName != nullptr &&
                startsWith(argument, std::string(option.shortName) + "="))
                throw UsageError(Quoted(argument) + ": write " + option.shortName + " VALUE or " +
                                 longName + "=VALUE (a value that starts with " +
                                 "'=' is written " + longName + "==VALUE)");
        }
        // Flags that stand together before a value option (-np VALUE): the value is the next
        // argument, under the same rule as after -p alone.
        if (const ValueOption* option = handled ? nullptr : groupEndingInValueOption(argument)) {
            const bool standardInput = std::string(option->longName) == "--patterns" &&
                                       next != nullptr && std::string(next) == "-";
            if (next != nullptr && next[0] == '-' && !standardInput)
                throw UsageError(argument + ": " + Quoted(next) +
                                 " looks like an option, not a value; a value that starts "
                                 "with '-' is written " +
                                 option->longName + "=" + next);
            // The group goes on whole: "-np x" yields -np and x, and CLI11 splits the letters. As
            // above, the value is stepped over.
            out.push_back(argument);
            if (next != nullptr) out.emplace_back(next);
            ++i;
            continue;
        }
        if (!handled && !isKnownOption(argument))
            throw UsageError("unknown option " + Quoted(argument) +
                             " (put -- before names that start with -)");
        // What remains passes unchanged: names, flags, and options with their value attached, such
        // as -pVALUE, which CLI11 separates.
        if (!handled) out.push_back(argument);
    }
    return out;
}

// Help and version go to standard output; one that cannot be written (a full disk, a closed
// pipe) fails as any other lost output does.
int printToStandardOutput(const std::string& text) {
    // Cleared so that a value left by an earlier call is not reported as the cause. The flush
    // belongs to the check because a short text may only reach the buffer in fwrite, and a full
    // disk then shows when it is flushed. EPIPE can be seen here only when SIGPIPE does not end
    // the process first.
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        // A reader that has read what it wanted (--help | head) ends it quietly, as with sed.
        if (errno == EPIPE) return exitBrokenPipe;
        // A failure that left errno at 0 is reported as an input/output error, so the message does
        // not end in "Success".
        PrintMessage(std::string("Error writing standard output. ") +
                     std::strerror(errno != 0 ? errno : EIO));
        return exitError;
    }
    return exitDone;
}

// CLI11 shows a flag's value when given bare, as in "--log{-}", and a space before a type;
// the help leaves the first out and shows -i and --log with their values attached, the only
// spellings they take.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (option->check_lname("in-place")) return "-i[SUFFIX],--in-place[=SUFFIX]";
        if (option->check_lname("log")) return "--log[=FILE]";
        std::string name = CLI::Formatter::make_option_name(option, positional);
        // Cuts each {...} with its braces. In "a{x}" the braces stand at 1 and 3, so 3 - 1 + 1 = 3
        // characters go and "a" remains.
        for (std::size_t open; (open = name.find('{')) != std::string::npos;)
            name.erase(open, name.find('}', open) - open + 1);
        return name;
    }
    // This is the text CLI11 puts after the name. It is empty for the two options whose names
    // above already show their value.
    std::string make_option_opts(const CLI::Option* option) const override {
        if (option->check_lname("in-place") || option->check_lname("log")) return "";
        return CLI::Formatter::make_option_opts(option);
    }
};

} // namespace

// Returns either the settings with exitDone, or no settings and the status to exit with. The
// status alone does not tell the two apart, since help that was printed also gives exitDone: a
// caller must test the settings.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    // The options below are bound to these fields and to the locals by reference. CLI11 writes
    // them during the parse, so they must outlive it and hold the user's values only afterwards.
    CommandLine settings;
    CLI::App app(description, "bytereplace-cli");
    // "/name" is a file (a path from the drive's root), never an option, on Windows too.
    app.allow_windows_style_options(false);
    app.footer(footer());
    app.formatter(std::make_shared<HelpFormatter>());
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", std::string("bytereplace-cli ") + BYTEREPLACE_VERSION,
                         "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");

    // Names are handed out in the order the positionals are registered: with -i, "a b c" puts a in
    // input, b in output and c here. The -i branch below joins them again.
    std::vector<std::string> names;
    app.add_option("INPUT", settings.input, "The file to read; '-' for standard input")
        ->required()
        ->type_name("");
    app.add_option("OUTPUT", settings.output,
                   "The file to create, or to replace with --yes; '-' for\n"
                   "standard output (the default with INPUT '-')")
        ->type_name("");
    app.add_option("FILE", names, "With -i: more files to rewrite")->type_name("");
    // take_all gathers the values of repeated options. Without allow_extra_args(false), a vector
    // option would go on taking arguments, and "-p a in.txt" would make in.txt a second pattern.
    // The other repeatable options need the same pair of settings.
    app.add_option("-p,--pattern", settings.patterns, "A pattern to search (repeatable)")
        ->type_name("VALUE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("-r,--replacement", settings.replacements,
                   "The replacement of the pattern of the same rank\n(repeatable)")
        ->type_name("VALUE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("-f,--patterns", settings.patternFiles,
                   "A file of pattern-replacement pairs, read before the\n"
                   "-p/-r pairs; '-' for standard input")
        ->type_name("FILE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_flag("--hex", settings.hex, "Every value is hexadecimal");
    app.add_flag("-I,--ignore-case", settings.modes.ignoreCase,
                 "ASCII letters match in either case (A-Z as a-z; other\n"
                 "bytes only themselves); replacements go in as written");
    app.add_flag("-w,--word", settings.modes.wholeWords,
                 "Whole words: an occurrence counts only where the bytes\n"
                 "just before and after it are not word bytes (letters,\n"
                 "digits, _) or are the input's edges, whatever the\n"
                 "pattern's own first and last bytes are");
    // Taken out of the arguments before CLI11 parses them; here for the help only.
    bool inPlaceForHelp = false;
    app.add_flag("-i,--in-place", inPlaceForHelp,
                 "Rewrite every name given with its result, keeping the\n"
                 "originals as FILE+SUFFIX when a SUFFIX is attached\n"
                 "(-i.bak)");
    app.add_flag("-R,--recursive", settings.recursive,
                 "With -i: walk each folder given, rewriting its\n"
                 "regular files; symbolic links are not followed, and\n"
                 "hidden files and folders and .git are skipped");
    app.add_flag("--hidden", settings.hidden,
                 "With -R: walk hidden files and folders too (not .git)");
    app.add_option("-g,--glob", settings.globs,
                   "With -R: take only the files the glob matches, or with\n"
                   "!GLOB leave out the files and folders it matches; a\n"
                   "glob without '/' matches names at any depth, the last\n"
                   "that matches decides (repeatable)")
        ->type_name("GLOB")
        ->take_all()
        ->allow_extra_args(false);
    // A bare --log stores the "-" from the braces, and --log=run.txt stores "run.txt".
    std::string logTarget;
    CLI::Option* log =
        app.add_flag("--log{-}", logTarget, "Write the log to standard output, or to FILE");
    std::string format = "text";
    // needs(log) makes the format without --log an error. The check's own description is emptied
    // because the help text already lists the three words.
    app.add_option("--log-format", format, "text (default), tsv or json")
        ->check(CLI::IsMember({"text", "tsv", "json"}).description(""))
        ->type_name("FORMAT")
        ->needs(log);
    app.add_flag("--trace", settings.trace, "Add the trace lines to the log from the start");
    app.add_flag("-n,--dry-run", settings.dryRun,
                 "Run without writing OUTPUT (which may then be left\n"
                 "out), with the checks of a real run; with -i, tell\n"
                 "what would change in each FILE");
    app.add_flag("-y,--yes", settings.yes,
                 "Replace an existing OUTPUT without asking (without a\n"
                 "terminal, an existing OUTPUT is replaced only with it)");
    // The '!' makes --no-progress store false in the same field.
    app.add_flag("--progress,!--no-progress", settings.progress,
                 "Show the progress on standard error when it is a\n"
                 "terminal (default)");
    app.add_flag("-q,--quiet", settings.quiet, "No progress and no closing summary");

    try {
        // Runs before CLI11 looks at anything, so an unknown option is reported even when --help
        // stands beside it.
        std::vector<std::string> arguments = checkValues(argc, argv, settings);
        // CLI11 takes the arguments last first.
        std::reverse(arguments.begin(), arguments.end());
        app.parse(arguments);
        if (settings.patterns.empty() && settings.patternFiles.empty())
            throw UsageError("no pattern: give the pairs with -p PATTERN -r REPLACEMENT, or "
                             "with -f FILE");
        // A stream given twice, as two -f - or as one with INPUT '-', would leave nothing for the
        // second reader.
        const auto patternsFromInput = std::count(settings.patternFiles.begin(),
                                                  settings.patternFiles.end(), standardStreamName);
        if (patternsFromInput > 1 ||
            (patternsFromInput == 1 && settings.input == standardStreamName))
            throw UsageError("standard input can be read once: as -f - or as INPUT '-'");
        // With both options given and no -R, the message names --hidden.
        if ((settings.hidden || !settings.globs.empty()) && !settings.recursive)
            throw UsageError(std::string(settings.hidden ? "--hidden" : "--glob") +
                             " chooses what a folder walk takes: give -R too");
        if (settings.recursive && !settings.inPlace)
            throw UsageError("-R walks folders for -i: give -i too (-R -i FOLDER)");
        for (const std::string& glob : settings.globs) {
            try {
                // Built only so that its constructor can reject a malformed glob, then dropped.
                // Taking the globs one at a time lets the message name the bad one.
                NameGlobs{{glob}};
            } catch (const std::invalid_argument& bad) {
                throw UsageError("--glob " + Quoted(glob) + ": " + bad.what());
            }
        }
        // Rebuilds the list in the order given, so "-i a b c" yields files a, b, c. output is then
        // emptied, as it held the second FILE and not a destination.
        if (settings.inPlace) {
            settings.files.push_back(settings.input);
            if (!settings.output.empty()) settings.files.push_back(settings.output);
            settings.files.insert(settings.files.end(), names.begin(), names.end());
            settings.output.clear();
            for (const std::string& file : settings.files)
                if (file == standardStreamName)
                    throw UsageError("-i: standard input cannot be rewritten in place");
        } else {
            if (!names.empty())
                throw UsageError("more names than INPUT and OUTPUT: " + Quoted(names.front()) +
                                 "; several files are rewritten with -i");
            // Has to come before the next test, which would refuse the empty OUTPUT. "-" alone
            // thus writes to standard output, in.txt alone is an error, and in.txt with -n is
            // accepted with OUTPUT left empty.
            if (settings.output.empty() && settings.input == standardStreamName && !settings.dryRun)
                settings.output = standardStreamName;
            if (!settings.dryRun && settings.output.empty())
                throw CLI::ValidationError("OUTPUT", "required, unless with --dry-run");
        }
    } catch (const CLI::CallForHelp&) {
        // Help and version are ParseErrors in CLI11 too, so their handlers must stand before the
        // general one, or they would be printed as usage errors.
        return {std::nullopt, printToStandardOutput(app.help())};
    } catch (const CLI::CallForVersion& version) {
        // what() holds the text registered with set_version_flag.
        return {std::nullopt, printToStandardOutput(std::string(version.what()) + "\n")};
    } catch (const CLI::ParseError& error) {
        PrintUsageError(error.what());
        return {std::nullopt, exitUsage};
    } catch (const UsageError& error) {
        PrintUsageError(error.what());
        return {std::nullopt, exitUsage};
    }
    // The count tells whether --log was given at all; without it settings.log keeps its initial
    // value.
    if (log->count() > 0) settings.log = logTarget.empty() ? "-" : logTarget;
    // Tested once both targets are settled, so it also catches --log with INPUT '-' and no OUTPUT,
    // where OUTPUT became '-' above. A dry run writes no OUTPUT and may log there. No handler
    // covers this point, so the error is printed here instead of thrown.
    if (settings.log == standardStreamName && settings.output == standardStreamName &&
        !settings.dryRun) {
        PrintUsageError("the log and OUTPUT cannot both go to standard output: write the log "
                        "with --log=FILE");
        return {std::nullopt, exitUsage};
    }
    // CLI11 has admitted only the three words, so the last case is "text", given or by default.
    settings.logFormat = format == "tsv"    ? LogFormat::Tsv
                         : format == "json" ? LogFormat::Json
                                            : LogFormat::Text;
    return {std::move(settings), exitDone};
}
