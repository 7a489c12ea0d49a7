// Ctrl+C, SIGTERM and SIGHUP during a long run, and the progress line on a terminal. The long
// run reads a large sparse file: nothing to find, and far too long to end on its own first.
#include "ChildFiles.h"
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::string sparseInput(const TempDirectory& dir) {
    const std::string name = dir.Name("in");
    const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(handle, 0);
    EXPECT_EQ(::ftruncate(handle, int64_t{1} << 40), 0);
    ::close(handle);
    return name;
}

struct StopCase {
    const char* name;
    int signal;
    int status;
    const char* format;
    // The log's last line up to the input offset.
    const char* abortedPrefix;
    const char* message;
};

// Over a name that was free the finished passes take it; a file that had the name is kept
// byte for byte. Either way nothing else is left in the folder.
TEST(Stop, ASignalEndsTheRunBetweenPassesAndNeverReplacesAFileThatExisted) {
    const StopCase cases[] = {
        {"SIGINT twice, text log", SIGINT, 130, "text", "", "stopped by SIGINT at input offset "},
        {"SIGTERM twice, tsv log", SIGTERM, 143, "tsv", "aborted\t",
         "stopped by SIGTERM at input offset "},
        {"SIGHUP twice, text log", SIGHUP, 129, "text", "", "stopped by SIGHUP at input offset "},
    };
    const std::string earlier = "a complete earlier output\n";
    for (const StopCase& c : cases)
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (existed ? ", over an existing OUTPUT" : ""));
            TempDirectory dir;
            const std::string in = sparseInput(dir);
            const ChildFileSizeLimit limit;
            const std::string out = dir.Name("out");
            if (existed) dir.Write("out", earlier);
            CliProcess child(WithWindowTable(
                {"-y", "--log=" + dir.Name("log"), "--log-format", c.format, in, out}));
            ASSERT_TRUE(WaitForWrittenBytes(child.Pid(), dir.Path().string()));
            // The second signal comes while the first is being handled: it must not kill.
            child.Signal(c.signal);
            child.Signal(c.signal);
            const CliResult result = child.Wait();
            EXPECT_EQ(result.status, c.status) << result.err;

            const std::string log = ReadWholeFile(dir.Name("log"));
            ASSERT_FALSE(log.empty());
            const std::size_t lastLine = log.rfind('\n', log.size() - 2) + 1;
            const std::string aborted = log.substr(lastLine);
            ASSERT_EQ(aborted.rfind(c.abortedPrefix, 0), 0u) << aborted;
            const int64_t position = std::stoll(aborted.substr(std::strlen(c.abortedPrefix)));
            if (c.format == std::string("text"))
                EXPECT_EQ(aborted, std::to_string(position) + "  1099511627776  0 aborted\n");
            else
                EXPECT_EQ(aborted, "aborted\t" + std::to_string(position) + "\t" +
                                       std::to_string(position) + "\n");
            // Only the aborted line: no summary after an abort.
            EXPECT_EQ(lastLine, 0u);
            EXPECT_GT(position, 0);
            EXPECT_EQ(position % (32768 - 7), 0);

            EXPECT_EQ(EntriesOf(dir.Path().string()),
                      (std::vector<std::string>{"in", "log", "out"}));
            const std::string output = ReadWholeFile(out);
            if (existed) {
                EXPECT_EQ(output, earlier);
            } else {
                EXPECT_EQ(static_cast<int64_t>(output.size()), position);
                EXPECT_EQ(output.find_first_not_of('\0'), std::string::npos);
            }
            const std::string said =
                c.message + std::to_string(position) + "; \"" + out +
                (existed ? "\" is kept as it was\n" : "\" holds the result up to the stop\n");
            EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        }
}

// In place, a stop leaves the file whole: what was done goes, nothing is left beside it.
TEST(Stop, ASignalDuringAnInPlaceRunLeavesTheFileAsItWas) {
    TempDirectory dir;
    const std::string in = sparseInput(dir);
    {
        const int handle = ::open(in.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(handle, "chien", 5, 0), 5);
        ::close(handle);
    }
    const ChildFileSizeLimit limit;
    CliProcess child({"-i.bak", "-p", "chien", "-r", "loup", in});
    ASSERT_TRUE(WaitForWrittenBytes(child.Pid(), dir.Path().string()));
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("is left as it was"), std::string::npos) << result.err;
    EXPECT_EQ(std::filesystem::file_size(in), uint64_t{1} << 40);
    char start[5] = {};
    const int handle = ::open(in.c_str(), O_RDONLY);
    ASSERT_EQ(::read(handle, start, 5), 5);
    ::close(handle);
    EXPECT_EQ(std::string(start, 5), "chien");
    EXPECT_EQ(EntriesOf(dir.Path().string()), std::vector<std::string>{"in"});
}

TEST(Progress, OnATerminalOneLineIsRedrawnThenErased) {
    TempDirectory dir;
    const std::string in = sparseInput(dir);
    const ChildFileSizeLimit limit;
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The output's bytes are not looked at here: /dev/null holds none of them.
    CliProcess child(WithWindowTable({in, "/dev/null"}), "", slave);
    ::close(slave);

    std::string screen;
    char buffer[4096];
    while (screen.find("left\033[K") == std::string::npos) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        ASSERT_GT(got, 0) << screen;
        screen.append(buffer, got);
    }
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    // Once the child is gone the terminal reports its end as an error.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, got);
    ::close(master);
    EXPECT_EQ(result.status, 130);

    const std::size_t firstLine = screen.find('\r');
    ASSERT_NE(firstLine, std::string::npos);
    const std::string line = screen.substr(firstLine + 1, screen.find("\033[K") - firstLine - 1);
    // "  0%  123.4 MiB  1234.5 MiB/s  0:12:34 left", with numbers that depend on the machine.
    EXPECT_NE(line.find("%  "), std::string::npos) << line;
    EXPECT_NE(line.find(" MiB  "), std::string::npos) << line;
    EXPECT_NE(line.find(" MiB/s  "), std::string::npos) << line;
    EXPECT_NE(line.find(" left"), std::string::npos) << line;
    // The line is erased before the closing message.
    const std::size_t erased = screen.rfind("\r\033[K");
    ASSERT_NE(erased, std::string::npos);
    EXPECT_EQ(screen.find("bytereplace-cli: stopped by SIGINT", erased), erased + 4) << screen;
}

} // namespace
