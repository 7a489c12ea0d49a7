/*
 * Writes a case's files into its folder, expands the placeholders in its arguments, runs the
 * program and checks the exit status, the output file and standard error. The expected message
 * goes through the same expansion as the arguments.
 */
#include "CaseTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

std::string ExpandNames(std::string text, const TempDirectory& dir) {
    const std::pair<std::string, std::string> names[] = {{"{in}", dir.Name("in")},
                                                         {"{out}", dir.Name("out")},
                                                         {"{pairs}", dir.Name("pairs")},
                                                         {"{dir}", dir.Path().string()}};
    // The search starts again from the front after a replacement, so repeated keys are expanded
    // too. A value that held its own key would keep this loop going for ever.
    for (const auto& [key, value] : names)
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

CliResult RunCase(const CliCase& c, const TempDirectory& dir) {
    dir.Write("in", c.input);
    if (!c.pairs.empty()) dir.Write("pairs", c.pairs);
    if (c.outputBefore) dir.Write("out", *c.outputBefore);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(ExpandNames(argument, dir));

    // Tests presence, not length: an empty string in stdinBytes still gives the program a pipe,
    // one that ends at once.
    const CliResult result =
        c.stdinBytes ? RunCliWithInput(arguments, *c.stdinBytes) : RunCli(arguments);
    EXPECT_EQ(result.status, c.status) << result.err;
    if (c.output)
        EXPECT_EQ(ReadWholeFile(dir.Name("out")), *c.output);
    else
        EXPECT_FALSE(std::filesystem::exists(dir.Name("out")));
    if (c.message.empty())
        EXPECT_EQ(result.err, "");
    else
        EXPECT_NE(result.err.find(ExpandNames(c.message, dir)), std::string::npos) << result.err;
    return result;
}
