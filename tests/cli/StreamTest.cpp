// bytereplace-cli as a filter: standard input and output, pipes, FIFOs, process substitution,
// readers that close their pipe, and the log files of refused runs.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Several windows of random bytes with occurrences spread through them, the last within the
// final bytes (never replaced).
std::string streamInput() {
    // The fixed seed makes each call return the same bytes, so the outputs and logs of separate
    // runs can be compared.
    std::mt19937 random(16);
    std::string bytes;
    // Even rounds add "Bonjour", odd ones "chien". The filler between them has only the letters a,
    // b and c, so it cannot form either word by chance: the 150 planted words are the only
    // occurrences. The total is 75 * 707 + 75 * 705 + 4 = 105904 bytes.
    for (int i = 0; i < 150; ++i) {
        for (int j = 0; j < 700; ++j)
            bytes.push_back(static_cast<char>('a' + random() % 3));
        bytes += i % 2 ? "chien" : "Bonjour";
    }
    return bytes + "chie";
}

// Quotes a path for the shell scripts below, so that spaces and other special characters reach the
// program unchanged. The name itself must not hold a single quote, which would end the quoting
// early.
std::string quoted(const std::string& name) {
    return "'" + name + "'";
}

TEST(Stream, StandardInputGivesTheOutputAndTheLogOfTheSameFile) {
    TempDirectory dir;
    // Longer than the steps a stream is read and written in (256 KiB), and than a file's.
    std::string input;
    while (input.size() < (1200u << 10))
        input += streamInput();
    const std::string in = dir.Write("in", input);
    for (const char* format : {"text", "tsv", "json"}) {
        SCOPED_TRACE(format);
        const auto arguments = [&](const std::string& source, const std::string& log) {
            return WithWindowTable(
                {"--log=" + log, "--log-format=" + std::string(format), source, "-"});
        };
        const CliResult fromFile = RunCli(arguments(in, dir.Name("file.log")));
        const CliResult fromPipe = RunCliWithInput(arguments("-", dir.Name("pipe.log")), input);
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
        EXPECT_GT(fromFile.out.size(), input.size());
        EXPECT_EQ(fromPipe.out, fromFile.out);
        EXPECT_EQ(ReadWholeFile(dir.Name("pipe.log")), ReadWholeFile(dir.Name("file.log")));
        // The summary too: the bytes read are the stream's length.
        EXPECT_EQ(fromPipe.err, fromFile.err);
        EXPECT_NE(fromPipe.err.find(std::to_string(input.size()) + " bytes read"),
                  std::string::npos)
            << fromPipe.err;
    }
}

// With --trace a stream's lines show the bytes read so far where a file's show its size; its
// passes are those of the bytes it had, so only the replacements and the summary are the
// file's.
TEST(Stream, TraceLinesOfAStreamShowTheBytesReadSoFar) {
    TempDirectory dir;
    const std::string input = streamInput();
    const std::string in = dir.Write("in", input);
    const auto arguments = [&](const std::string& source, const std::string& log) {
        return WithWindowTable({"-q", "--trace", "--log=" + log, "--log-format=tsv", source, "-"});
    };
    const CliResult fromFile = RunCli(arguments(in, dir.Name("file.log")));
    const CliResult fromPipe =
        RunShell("(head -c 40000 " + quoted(in) + "; sleep 0.3; tail -c +40001 " + quoted(in) +
                 ") | \"$CLI\" -p Bonjour -r 'Salut les coains' " +
                 "-p chien -r loup -q --trace --log=" + quoted(dir.Name("pipe.log")) +
                 " --log-format=tsv - -");
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    ASSERT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
    const auto split = [](const std::string& log, std::vector<std::string>& kept,
                          std::vector<std::pair<int64_t, int64_t>>& trace) {
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);) {
            long long position = 0, size = 0;
            if (std::sscanf(line.c_str(), "before-read\t%lld\t%lld", &position, &size) == 2 ||
                std::sscanf(line.c_str(), "after-pass\t%lld\t%lld", &position, &size) == 2)
                trace.emplace_back(position, size);
            else
                kept.push_back(line);
        }
    };
    std::vector<std::string> fileKept, pipeKept;
    std::vector<std::pair<int64_t, int64_t>> fileTrace, pipeTrace;
    split(ReadWholeFile(dir.Name("file.log")), fileKept, fileTrace);
    split(ReadWholeFile(dir.Name("pipe.log")), pipeKept, pipeTrace);
    EXPECT_EQ(pipeKept, fileKept);
    ASSERT_FALSE(pipeTrace.empty());
    const auto size = static_cast<int64_t>(input.size());
    EXPECT_LT(pipeTrace.front().second, size) << "the first passes ran before the pause";
    int64_t before = 0;
    for (const auto& [position, read] : pipeTrace) {
        EXPECT_LT(position, read);
        EXPECT_GE(read, before);
        EXPECT_LE(read, size);
        before = read;
    }
    for (const auto& [position, read] : fileTrace)
        EXPECT_EQ(read, size);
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
    const mode_t umaskNow = ::umask(0);
    ::umask(umaskNow);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.Name("out"));
        const CliResult result = RunShell(c.script);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(ReadWholeFile(dir.Name("out")), expected);
        // A new output made from a stream gets the mode of any new file, as cp gives it.
        struct stat info {};
        ASSERT_EQ(::stat(dir.Name("out").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~umaskNow);
    }
}

// What a descriptor gives within the time, until it has given `count` bytes.
std::string readFor(int handle, std::size_t count, std::chrono::milliseconds time) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + time;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{handle, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char block[4096];
        const ssize_t n = ::read(handle, block, sizeof block);
        if (n <= 0) break;
        got.append(block, static_cast<std::size_t>(n));
    }
    return got;
}

// Each line's result comes out before the next line is written, from standard input (a
// pipe) and from a FIFO that its writer keeps open; a word that a longer pattern may still
// claim waits for the bytes that settle it, and only it.
TEST(Stream, ASlowProducerGetsEachLinesResultBeforeTheNextLine) {
    for (const bool namedFifo : {false, true}) {
        SCOPED_TRACE(namedFifo ? "a FIFO kept open" : "standard input");
        TempDirectory dir;
        const std::string results = dir.Name("results");
        const std::string source = dir.Name("source");
        ASSERT_EQ(::mkfifo(results.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
        const int reader = ::open(results.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        int feed[2] = {-1, -1};
        if (!namedFifo) {
            ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
        }
        CliProcess child({"-q", "-p", "colour scheme", "-r", "palette", "-p", "colour", "-r",
                          "color", namedFifo ? source : "-", "-"},
                         results, -1, feed[0]);
        if (!namedFifo) ::close(feed[0]);
        const int writer = namedFifo ? ::open(source.c_str(), O_WRONLY | O_CLOEXEC) : feed[1];
        ASSERT_GE(writer, 0);
        const auto write = [&](const std::string& bytes) {
            ASSERT_EQ(::write(writer, bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        };
        const std::chrono::seconds patience(10);
        write("the colour 0\n");
        EXPECT_EQ(readFor(reader, 12, patience), "the color 0\n");
        write("no match here\n");
        EXPECT_EQ(readFor(reader, 14, patience), "no match here\n");
        write("a colour");
        EXPECT_EQ(readFor(reader, 2, patience), "a ");
        EXPECT_EQ(readFor(reader, 1, std::chrono::milliseconds(300)), "")
            << "\"colour\" may still be \"colour scheme\"";
        write(" scheme\n");
        EXPECT_EQ(readFor(reader, 8, patience), "palette\n");
        write("colour");
        ::close(writer);
        EXPECT_EQ(readFor(reader, 5, patience), "color");
        const CliResult result = child.Wait();
        ::close(reader);
        EXPECT_EQ(result.status, 0) << result.err;
    }
}

// The log follows a stream as its output does: a line's records come before the next line.
TEST(Stream, TheLogOfASlowProducerComesLineByLine) {
    TempDirectory dir;
    const std::string records = dir.Name("records");
    ASSERT_EQ(::mkfifo(records.c_str(), 0600), 0);
    const int reader = ::open(records.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    CliProcess child(
        {"-q", "-p", "colour", "-r", "color", "--log=-", "--log-format=tsv", "-", "/dev/null"},
        records, -1, feed[0]);
    ::close(feed[0]);
    const std::chrono::seconds patience(10);
    ASSERT_EQ(::write(feed[1], "a colour\n", 9), 9);
    const std::string first = "replacement\t0\t2\t2\n";
    EXPECT_EQ(readFor(reader, first.size(), patience), first);
    ASSERT_EQ(::write(feed[1], "b colour\n", 9), 9);
    const std::string second = "replacement\t0\t11\t10\n";
    EXPECT_EQ(readFor(reader, second.size(), patience), second);
    ::close(feed[1]);
    EXPECT_EQ(readFor(reader, std::string::npos, patience), "count\t0\t2\ntotal\t2\n");
    const CliResult result = child.Wait();
    ::close(reader);
    EXPECT_EQ(result.status, 0) << result.err;
}

// An endless stream is read as it comes, never copied: nothing of it reaches $TMPDIR, and a
// stop signal ends the run with the documented status.
TEST(Stream, DevZeroStoppedBySignalWritesNothingToDisk) {
    TempDirectory dir;
    const std::string spool = dir.Name("tmp");
    std::filesystem::create_directory(spool);
    const std::string script =
        "TMPDIR=" + quoted(spool) + " exec \"$CLI\" -p a -r b /dev/zero /dev/null";
    CliProcess child(CliProcess::Shell{script});
    ASSERT_TRUE(child.WaitUntilCatching(SIGINT));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Nothing open in the folder, not even a file without a name.
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(child.Pid()) + "/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        EXPECT_EQ(target.rfind(spool, 0), std::string::npos) << target;
    }
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("stopped by SIGINT at input offset"), std::string::npos)
        << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(spool));
}

// Files whose reported size is not their content are read to their end, as sed reads them.
TEST(Stream, ProcAndSysFilesAreReadWhole) {
    for (const char* name : {"/proc/self/status", "/proc/cpuinfo", "/sys/devices/system/cpu/online",
                             "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        SCOPED_TRACE(name);
        if (!std::filesystem::exists(name)) continue;
        const CliResult expected =
            RunShell(std::string("cat ") + name + " | \"$CLI\" -p 0 -r X - -");
        const CliResult result = RunShell(std::string("\"$CLI\" -p 0 -r X ") + name + " -");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_FALSE(result.out.empty());
        // /proc/self is each process's own: only the shape of the summary can agree there.
        if (std::string(name).find("self") != std::string::npos) continue;
        EXPECT_EQ(result.out, expected.out);
        EXPECT_EQ(result.err, expected.err);
    }
}

// A block device reports no size of its own in its status: it is read to its device size,
// and the summary's figures are right.
TEST(Stream, ABlockDeviceIsReadToItsSizeAndItsSummaryIsRight) {
    TempDirectory dir;
    std::string image(1 << 20, '.');
    image.replace(1000, 5, "chien");
    const std::string file = dir.Write("image", image);
    const CliResult attach = RunShell("losetup -f --show " + quoted(file) + " 2>/dev/null");
    if (attach.status != 0 || attach.out.empty()) GTEST_SKIP() << "no loop device here";
    const std::string device = attach.out.substr(0, attach.out.find('\n'));
    const CliResult result = RunCli({"-p", "chien", "-r", "loup", device, dir.Name("out")});
    RunShell("losetup -d " + quoted(device));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), std::string(image).replace(1000, 5, "loup"));
    EXPECT_NE(result.err.find("1048576 bytes read, 1048575 bytes written"), std::string::npos)
        << result.err;
}

// Bytes appended while the run reads the file are not the run's: the output is that of the
// file as it was at the start, and the summary gives the bytes read.
TEST(Stream, BytesAppendedDuringTheRunAreLeftOut) {
    TempDirectory dir;
    std::string original;
    while (original.size() < (32u << 20))
        original += "le chien est la. ";
    const std::string in = dir.Write("in", original);
    const std::string results = dir.Name("results");
    ASSERT_EQ(::mkfifo(results.c_str(), 0600), 0);
    const int reader = ::open(results.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CliProcess child({"-p", "chien", "-r", "loup", in, "-"}, results);
    // The run stands at the first bytes: its output waits for this reader.
    std::string got = readFor(reader, 1 << 20, std::chrono::seconds(10));
    {
        std::ofstream append(in, std::ios::binary | std::ios::app);
        append << std::string(1 << 20, 'x') << "chien";
    }
    got += readFor(reader, std::string::npos, std::chrono::seconds(20));
    const CliResult result = child.Wait();
    ::close(reader);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string expected;
    while (expected.size() < original.size() - original.size() / 17)
        expected += "le loup est la. ";
    expected.resize(original.size() / 17 * 16);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the output is not the original's result";
    EXPECT_NE(result.err.find(std::to_string(original.size()) + " bytes read"), std::string::npos)
        << result.err;
}

TEST(Stream, ALogReaderThatClosesItsPipeEndsTheLogQuietlyAndTheRunGoesOn) {
    TempDirectory dir;
    std::string input;
    // The 200000 log lines take over 5 MB, far more than a pipe holds, so the program is certain
    // to still be writing its log after head has left with the first line.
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

// The stream waits for bytes that may still complete "abc" (the a and b are written out
// already); the stop ends the wait at once, and the output holds the result before the stop.
TEST(Stream, AStopSignalWhileTheStreamIsWaitedForStopsAtOnce) {
    TempDirectory dir;
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    CliProcess child({"-p", "abc", "-r", "X", "-", dir.Name("out")}, "", -1, feed[0]);
    ::close(feed[0]);
    ASSERT_EQ(::write(feed[1], "abcab", 5), 5);
    ASSERT_TRUE(child.WaitUntilCatching(SIGINT));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto stopped = std::chrono::steady_clock::now();
    child.Signal(SIGINT);
    const CliResult result = child.Wait();
    const auto waited = std::chrono::steady_clock::now() - stopped;
    ::close(feed[1]);
    EXPECT_EQ(result.status, 130);
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_NE(result.err.find("stopped by SIGINT at input offset 3; \"" + dir.Name("out") +
                              "\" holds the result up to the stop"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), "X");
}

// A stream that always has bytes to give (a fast writer): the stop is seen between two blocks,
// not only while a read waits. The bytes the stream took after the signal tell whether the run
// went on reading; the new output holds the result up to the stop, nothing more.
TEST(Stream, AStopSignalWhileAStreamThatNeverPausesIsReadEndsAtOnce) {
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
    const std::string stopped = "stopped by SIGINT at input offset ";
    const std::size_t at = result.err.find(stopped);
    ASSERT_NE(at, std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\" holds the result up to the stop"), std::string::npos)
        << result.err;
    const int64_t offset = std::stoll(result.err.substr(at + stopped.size()));
    EXPECT_LE(offset, fed.load());
    EXPECT_EQ(ReadWholeFile(dir.Name("out")), std::string(static_cast<std::size_t>(offset), 'x'));
}

TEST(Stream, AnInheritedIgnoredSigintStaysIgnored) {
    TempDirectory dir;
    int feed[2];
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    // posix_spawn hands ignored signals on, as a shell does for a background job.
    const auto previous = std::signal(SIGINT, SIG_IGN);
    CliProcess child({"-p", "a", "-r", "b", "-", dir.Name("out")}, "", -1, feed[0]);
    // The child took over the ignored signal when it was started, so the test process can have its
    // former handling back at once.
    std::signal(SIGINT, previous);
    ::close(feed[0]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    child.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Sent only after the signal, so a child that SIGINT had stopped could not produce "bbc..".
    // Closing the write end before Wait is required, since the child reads until its input ends.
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
    // The status tells the kinds of refusal apart: 1 for tables of unequal length, 2 for files
    // that cannot be opened, 3 for bad arguments. The last case passes the input itself as the
    // patterns file.
    const Case cases[] = {
        {"tables that do not fit", {"-p", "a", "-p", "b", "-r", "x", in, dir.Name("out")}, 1},
        {"missing input", {"-p", "a", "-r", "x", dir.Name("none"), dir.Name("out")}, 2},
        {"output in a missing folder", {"-p", "a", "-r", "x", in, dir.Name("no/out")}, 2},
        {"bad value", {"-p", "a\\q", "-r", "x", in, dir.Name("out")}, 3},
        {"bad patterns file", {"-f", in, in, dir.Name("out")}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so that a log damaged by one case does not make the
        // following ones fail too.
        dir.Write("run.log", "the old log\n");
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back("--log=" + log);
        const CliResult result = RunCli(arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(ReadWholeFile(log), "the old log\n");
    }
}

} // namespace
