#include "CommandLine.h"

#include "ExitStatus.h"
#include "Signals.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#ifndef BYTEREPLACE_VERSION
#define BYTEREPLACE_VERSION "unknown"
#endif

namespace {

const char* description =
    "Copies INPUT to OUTPUT, replacing every occurrence of each pattern by its replacement.\n"
    "Pattern i pairs with replacement i. Without a pattern the default table replaces\n"
    "\"Bonjour\" by \"Salut les coains\" and \"chien\" by \"loup\" (or by the replacements\n"
    "given). The earliest occurrence wins, at an equal start the first pattern; occurrences\n"
    "never overlap, replacements are not searched again, and every occurrence is replaced,\n"
    "to the input's last byte (as perl's s/(?:p0|p1|...)/.../g does).\n";

// The stop requests by their names on this system (Ctrl+Break on Windows, SIGTERM on POSIX).
std::string footer() {
    return std::string("Values take the escapes \\\\ \\n \\r \\t \\0 and \\xHH; with --hex every "
                       "value, in a\n"
                       "patterns file too, is hexadecimal, two digits a byte. A value that starts "
                       "with '-' is\n"
                       "written --pattern=-x. A patterns file holds one pair a line: the pattern, "
                       "a tab, the\n"
                       "replacement; a line starting with '#' is a comment.\n"
                       "\n"
                       "OUTPUT takes its name only when whole: after an error it is as it was "
                       "before.\n"
                       "Ctrl+C or ") +
           StopSignalName(SIGTERM) +
           " stops the run between two passes: OUTPUT keeps what was done.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    the tables do not fit (a pattern without a replacement or the reverse, an\n"
           "       empty pattern, a pattern of 32768 bytes or more)\n"
           "  2    an error: a file that cannot be read or written, the log included\n"
           "  3    a usage error\n"
           "  130  stopped by " +
           StopSignalDescription(SIGINT) + "; 143 stopped by " + StopSignalDescription(SIGTERM) +
           "\n";
}

// CLI11 shows a flag's value when given bare, as in "--log{-}"; the help leaves it out.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        std::string name = CLI::Formatter::make_option_name(option, positional);
        for (std::size_t open; (open = name.find('{')) != std::string::npos;)
            name.erase(open, name.find('}', open) - open + 1);
        return name;
    }
};

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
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

    app.add_option("INPUT", settings.input, "The file to read")->required()->type_name("");
    app.add_option("OUTPUT", settings.output, "The file to create, or to replace")->type_name("");
    app.add_option("-p,--pattern", settings.patterns, "A pattern to search (repeatable)")
        ->type_name("VALUE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("-r,--replacement", settings.replacements,
                   "The replacement of the pattern of the same rank (repeatable)")
        ->type_name("VALUE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_option("-f,--patterns", settings.patternFiles,
                   "A file of pattern-replacement pairs, read before the -p/-r pairs")
        ->type_name("FILE")
        ->take_all()
        ->allow_extra_args(false);
    app.add_flag("--hex", settings.hex, "Every value is hexadecimal");
    std::string logTarget;
    CLI::Option* log =
        app.add_flag("--log{-}", logTarget, "Write the log to standard output, or to FILE")
            ->type_name("[=FILE]");
    std::string format = "text";
    app.add_option("--log-format", format, "text (default), tsv or json")
        ->check(CLI::IsMember({"text", "tsv", "json"}).description(""))
        ->type_name("FORMAT")
        ->needs(log);
    app.add_flag("--trace", settings.trace, "Add the trace lines to the log from the start");
    app.add_flag("-n,--dry-run", settings.dryRun,
                 "Run without writing OUTPUT (which may then be left out)");
    app.add_flag("--progress,!--no-progress", settings.progress,
                 "Show the progress on standard error when it is a terminal (default)");
    app.add_flag("-q,--quiet", settings.quiet, "No progress and no closing summary");

    try {
        app.parse(argc, argv);
        if (!settings.dryRun && settings.output.empty())
            throw CLI::ValidationError("OUTPUT", "required, unless with --dry-run");
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return {std::nullopt, exitDone};
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return {std::nullopt, exitDone};
    } catch (const CLI::ParseError& error) {
        std::cerr << "bytereplace-cli: " << error.what() << "\n"
                  << "Run 'bytereplace-cli --help' for the usage.\n";
        return {std::nullopt, exitUsage};
    }
    if (log->count() > 0) settings.log = logTarget.empty() ? "-" : logTarget;
    settings.logFormat = format == "tsv"    ? LogFormat::Tsv
                         : format == "json" ? LogFormat::Json
                                            : LogFormat::Text;
    return {std::move(settings), exitDone};
}
