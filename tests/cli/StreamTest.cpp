// bytereplace-cli as a filter: standard input and output, pipes, FIFOs, process substitution,
// readers that close their pipe, and the log files of refused runs.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Several windows of random bytes with occurrences spread through them, the last within the
// final bytes (never replaced).
std::string streamInput() {
    std::mt19937 random(16);
    std::string bytes;
    for (int i = 0; i < 150; ++i) {
        for (int j = 0; j < 700; ++j)
            bytes.push_back(static_cast<char>('a' + random() % 3));
        bytes += i % 2 ? "chien" : "Bonjour";
    }
    return bytes + "chie";
}

std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

TEST(Stream, StandardInputGivesTheOutputAndTheLogOfTheSameFile) {
    TempDirectory dir;
    const std::string input = streamInput();
    const std::string in = dir.Write("in", input);
    for (const char* format : {"text", "tsv"}) {
        SCOPED_TRACE(format);
        const auto arguments = [&](const std::string& source, const std::string& log) {
            return WithWindowTable({"-q", "--trace", "--log=" + log,
                                    "--log-format=" + std::string(format), source, "-"});
        };
        const CliResult fromFile = RunCli(arguments(in, dir.Name("file.log")));
        const CliResult fromPipe = RunCliWithInput(arguments("-", dir.Name("pipe.log")), input);
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
        EXPECT_GT(fromFile.out.size(), input.size());
        EXPECT_EQ(fromPipe.out, fromFile.out);
        EXPECT_EQ(ReadWholeFile(dir.Name("pipe.log")), ReadWholeFile(dir.Name("file.log")));
        EXPECT_EQ(fromPipe.err, "");
    }
}

TEST(Stream, FifoProcessSubstitutionAndDevStdinAreReadToTheirEnd) {
    TempDirectory dir;
    const std::string input = streamInput();
    const std::string in = dir.Write("in", input);
    ASSERT_EQ(RunCli(WithWindowTable({"-q", in, dir.Name("expected")})).status, 0);
    const std::string expected = ReadWholeFile(dir.Name("expected"));

    const std::string fifo = dir.Name("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table = "-p Bonjour -r 'Salut les coains' -p chien -r loup -q ";
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        // The writer comes after the program has opened the FIFO and waits.
        {"FIFO", "(sleep 0.3; cat " + quoted(in) + " > " + quoted(fifo) + ") & \"$CLI\" " + table +
                     quoted(fifo) + " " + quoted(dir.Name("out")) + "; s=$?; wait; exit $s"},
        {"process substitution",
         "\"$CLI\" " + table + "<(cat " + quoted(in) + ") " + quoted(dir.Name("out"))},
        {"/dev/stdin",
         "cat " + quoted(in) + " | \"$CLI\" " + table + "/dev/stdin " + quoted(dir.Name("out"))},
        {"'-' to a pipe", "cat " + quoted(in) + " | \"$CLI\" " + table + "- | cat > " +
                              quoted(dir.Name("out")) + "; exit ${PIPESTATUS[1]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.Name("out"));
        const CliResult result = RunShell(c.script);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadWholeFile(dir.Name("out")), expected);
    }
}

TEST(Stream, ALogReaderThatClosesItsPipeEndsTheLogQuietlyAndTheRunGoesOn) {
    TempDirectory dir;
    std::string input;
    for (int i = 0; i < 200000; ++i)
        input += "chien ";
    const std::string in = dir.Write("in", input + "........");
    const CliResult result =
        RunShell("\"$CLI\" -p chien -r loup " + quoted(in) + " " + quoted(dir.Name("out")) +
                 " --log | head -1; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "at 0: pattern 0 replaced\n");
    EXPECT_EQ(result.err.find("Error"), std::string::npos) << result.err;
    std::string expected;
    for (int i = 0; i < 200000; ++i)
        expected += "loup ";
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), expected + "........");
}

TEST(Stream, AnOutputReaderThatClosesItsPipeEndsTheRunQuietlyWith141) {
    TempDirectory dir;
    const std::string in = dir.Write("in", std::string(8 << 20, 'x'));
    // As sed and cat end there: quietly, with the status SIGPIPE gives; the summary is left
    // out too, without -q.
    for (const char* output : {" -", " /dev/stdout"}) {
        SCOPED_TRACE(output);
        const CliResult result = RunShell("set -o pipefail; \"$CLI\" -p a -r b " + quoted(in) +
                                          output + " | head -c 1 >/dev/null");
        EXPECT_EQ(result.status, 141);
        EXPECT_EQ(result.err, "");
    }
    // The log's pipe closed ends only the log: the output is written whole.
    const CliResult log =
        RunShell("\"$CLI\" -p a -r b --log --trace " + quoted(in) + " " + quoted(dir.Name("out")) +
                 " | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}");
    EXPECT_EQ(log.status, 0) << log.err;
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), std::string(8 << 20, 'x'));
}

TEST(Stream, AStopSignalWhileStandardInputIsReadWritesNothing) {
    TempDirectory dir;
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    CliProcess child({"-p", "a", "-r", "b", "-", dir.Name("out")}, "", -1, feed[0]);
    ::close(feed[0]);
    ASSERT_EQ(::write(feed[1], "abc", 3), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    ::close(feed[1]);
    EXPECT_EQ(result.status, 130);
    EXPECT_NE(result.err.find("stopped by SIGINT while reading standard input; nothing was "
                              "written"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Name("out")));
}

// A stream that always has bytes to give (a fast writer): the stop is seen between two blocks,
// not only while a read waits. The bytes the stream took after the signal tell whether the run
// went on reading.
TEST(Stream, AStopSignalWhileAStreamThatNeverPausesIsReadWritesNothingAndEndsAtOnce) {
    TempDirectory dir;
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    ::fcntl(feed[1], F_SETPIPE_SZ, 1 << 20);
    CliProcess child({"-p", "a", "-r", "b", "-", dir.Name("out")}, "", -1, feed[0]);
    ::close(feed[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::atomic<int64_t> fed{0};
    std::thread writer([&] {
        const std::vector<char> block(1 << 20, 'x');
        for (ssize_t put; (put = ::write(feed[1], block.data(), block.size())) > 0;)
            fed += put;
    });
    EXPECT_TRUE(child.WaitUntilCatching(SIGINT));
    // The signal comes while the stream is being read.
    for (int i = 0; i < 1000 && fed < (int64_t{8} << 20); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int64_t fedBefore = fed;
    const auto signalled = std::chrono::steady_clock::now();
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    const auto took = std::chrono::steady_clock::now() - signalled;
    writer.join(); // the child's end of the pipe is closed: the writer's last write fails
    ::close(feed[1]);
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_LT(fed - fedBefore, int64_t{64} << 20) << "read on after the signal";
    EXPECT_NE(result.err.find("stopped by SIGINT while reading standard input; nothing was "
                              "written"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Name("out")));
}

TEST(Stream, AnInheritedIgnoredSigintStaysIgnored) {
    TempDirectory dir;
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    // posix_spawn hands ignored signals on, as a shell does for a background job.
    const auto previous = std::signal(SIGINT, SIG_IGN);
    CliProcess child({"-p", "a", "-r", "b", "-", dir.Name("out")}, "", -1, feed[0]);
    std::signal(SIGINT, previous);
    ::close(feed[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::write(feed[1], "abc..", 5), 5);
    ::close(feed[1]);
    const CliResult result = child.Wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), "bbc..");
}

TEST(Stream, ARefusedRunLeavesAnExistingLogAsItWas) {
    TempDirectory dir;
    const std::string in = dir.Write("in", "abc........");
    const std::string log = dir.Name("run.log");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    const Case cases[] = {
        {"tables that do not fit", {"-p", "a", "-p", "b", "-r", "x", in, dir.Name("out")}, 1},
        {"missing input", {"-p", "a", "-r", "x", dir.Name("none"), dir.Name("out")}, 2},
        {"output in a missing folder", {"-p", "a", "-r", "x", in, dir.Name("no/out")}, 2},
        {"bad value", {"-p", "a\\q", "-r", "x", in, dir.Name("out")}, 3},
        {"bad patterns file", {"-f", in, in, dir.Name("out")}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("run.log", "the old log\n");
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--log=" + log);
        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(ReadWholeFile(log), "the old log\n");
    }
}

} // namespace
