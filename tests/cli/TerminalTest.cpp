// Signals and terminals as a user meets them: a second, different signal does not change
// the status the first one set; signals that come while the log waits on a slow pipe still
// stop the run cleanly; on a terminal, a log that shares it and -q keep the progress line
// away, and --no-progress turns it off; the question before an existing OUTPUT is replaced,
// and the progress line fitted to the terminal's width.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string sparseInput(const TempDirectory& dir) {
    const std::string name = dir.Write("in", "");
    EXPECT_EQ(::truncate(name.c_str(), int64_t{1} << 40), 0);
    return name;
}

TEST(Signals, ASecondSignalKeepsTheFirstOnesStatus) {
    const struct {
        int first, second, status;
        const char* message;
        // Back to back, both may be pending at once; the kernel then hands over the lower
        // number first, so only SIGINT first is sure to be the first one seen.
        bool apart;
    } cases[] = {
        {SIGINT, SIGTERM, 130, "stopped by SIGINT", false},
        {SIGINT, SIGTERM, 130, "stopped by SIGINT", true},
        {SIGTERM, SIGINT, 143, "stopped by SIGTERM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TempDirectory dir;
        CliProcess child(WithWindowTable({sparseInput(dir), "/dev/null"}));
        ASSERT_TRUE(child.WaitUntilCatching(SIGINT) && child.WaitUntilCatching(SIGTERM));
        child.Signal(c.first);
        if (c.apart) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        child.Signal(c.second);
        const CliResult result = child.Wait();
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST(Signals, TwoInterruptsWhileTheLogWaitsOnASlowPipe) {
    // The trace writes two lines a pass: the pipe fills, and the log's write waits on it
    // when the signals come.
    TempDirectory dir;
    const std::string pipe = dir.Name("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CliProcess child(WithWindowTable({"--log", "--trace", sparseInput(dir), "/dev/null"}), pipe);
    ASSERT_TRUE(child.WaitUntilCatching(SIGINT));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // nothing read: the pipe fills
    child.Signal(SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    child.Signal(SIGINT);
    // Read slowly, a little at a time, to the end (which a run that goes on never reaches).
    std::string tail;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the run did not stop";
        pollfd wait{reader, POLLIN, 0};
        ASSERT_GE(::poll(&wait, 1, 30'000), 1);
        char buffer[4096];
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            ASSERT_EQ(errno, EAGAIN);
            continue;
        }
        tail.append(buffer, static_cast<std::size_t>(got));
        if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ::close(reader);
    const CliResult result = child.Wait();
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_EQ(result.err.find("Interrupted system call"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("stopped by SIGINT"), std::string::npos) << result.err;
    EXPECT_NE(tail.find(" aborted\n"), std::string::npos) << tail;
}

// Runs the child with standard error on a terminal (and standard output too when
// logToTerminal), stops it with SIGINT after a while, and returns everything the terminal
// showed.
std::string onATerminal(std::vector<std::string> arguments, bool logToTerminal, int& status) {
    TempDirectory dir;
    for (std::string& argument : arguments)
        if (argument == "--log={log}") argument = "--log=" + dir.Name("log");
    arguments.push_back(sparseInput(dir));
    arguments.push_back("/dev/null");
    int master = -1, slave = -1;
    EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const std::string terminal = ::ttyname(slave);
    CliProcess child(WithWindowTable(arguments), logToTerminal ? terminal : "", slave);
    ::close(slave);
    std::string screen;
    char buffer[4096];
    const auto readFor = [&](int milliseconds) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            pollfd wait{master, POLLIN, 0};
            if (::poll(&wait, 1, 10) <= 0) continue;
            const ssize_t got = ::read(master, buffer, sizeof buffer);
            if (got <= 0) return;
            screen.append(buffer, static_cast<std::size_t>(got));
        }
    };
    EXPECT_TRUE(child.WaitUntilCatching(SIGINT));
    // The progress line is drawn within 100 ms of the start, then every 100 ms.
    readFor(400);
    child.Signal(SIGINT);
    readFor(200);
    status = child.Wait().status;
    // Once the child is gone the terminal reports its end as an error.
    for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
        screen.append(buffer, static_cast<std::size_t>(got));
    ::close(master);
    return screen;
}

TEST(Terminal, WhatTheProgressLineSharesTheTerminalWith) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool logToTerminal;
        bool progress;
        bool stoppedLine;
    } cases[] = {
        {"progress alone", {}, false, true, true},
        {"a log on the same terminal", {"--log=-"}, true, false, true},
        {"a log elsewhere", {"--log={log}"}, false, true, true},
        {"--no-progress", {"--no-progress"}, false, false, true},
        {"-q", {"-q"}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        const std::string screen = onATerminal(c.arguments, c.logToTerminal, status);
        EXPECT_EQ(status, 130);
        EXPECT_EQ(screen.find(" MiB/s ") != std::string::npos, c.progress) << screen;
        if (!c.progress) {
            EXPECT_EQ(screen.find("\033[K"), std::string::npos) << screen;
        }
        EXPECT_EQ(screen.find("stopped by SIGINT") != std::string::npos, c.stoppedLine) << screen;
        if (c.logToTerminal) {
            EXPECT_NE(screen.find(" aborted\r\n"), std::string::npos) << screen;
        }
    }
}

// Reads the terminal's master side until text shows (true) or the child has ended and nothing
// more comes, or 30 s have passed (false).
bool readUntil(int master, std::string& screen, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    char buffer[4096];
    while (screen.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) return false;
        screen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST(Terminal, AnExistingOutputIsReplacedOnlyWhenTheQuestionIsAnsweredYes) {
    const struct {
        const char* answer;
        int status;
        const char* output;
        const char* message;
    } cases[] = {
        {"y\n", 0, "bbc", ""},
        {"yes\n", 0, "bbc", ""},
        {"n\n", 3, "old", "/out\" is left as it was; nothing written"},
        {"\n", 3, "old", "/out\" is left as it was; nothing written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TempDirectory dir;
        const std::string in = dir.Write("in", "abc");
        const std::string out = dir.Write("out", "old");
        int master = -1, slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        // Standard input and error on the terminal, as in an interactive shell.
        CliProcess child({"-q", "-p", "a", "-r", "b", in, out}, "", slave, slave);
        ::close(slave);
        std::string screen;
        ASSERT_TRUE(readUntil(master, screen, "exists; replace it? [y/N] ")) << screen;
        EXPECT_EQ(screen, "bytereplace-cli: \"" + out + "\" exists; replace it? [y/N] ");
        EXPECT_EQ(ReadWholeFile(out), "old"); // nothing is written before the answer
        ASSERT_EQ(::write(master, c.answer, std::strlen(c.answer)),
                  static_cast<ssize_t>(std::strlen(c.answer)));
        readUntil(master, screen, "\n\n\n"); // to the child's end
        ::close(master);
        const CliResult result = child.Wait();
        EXPECT_EQ(result.status, c.status) << screen;
        EXPECT_EQ(ReadWholeFile(out), c.output);
        EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    }
}

// Every line drawn between a '\r' and the erase after it.
std::vector<std::string> progressLines(const std::string& screen) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; (at = screen.find('\r', at)) != std::string::npos; ++at) {
        const std::size_t end = screen.find("\033[K", at);
        if (end == std::string::npos) break;
        if (end > at + 1) lines.push_back(screen.substr(at + 1, end - at - 1));
    }
    return lines;
}

TEST(Terminal, TheProgressLineFitsTheTerminalAndFollowsAResize) {
    TempDirectory dir;
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 36;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    CliProcess child(WithWindowTable({sparseInput(dir), "/dev/null"}), "", slave);
    ::close(slave);
    // A line with the time left, which needs the rate known; at 36 columns the rate itself
    // has no room beside it.
    std::string screen;
    ASSERT_TRUE(readUntil(master, screen, " left\033[K"));
    const std::size_t resizedAt = screen.size();
    size.ws_col = 100;
    ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
    // Then a whole line with the rate in it, drawn after the resize.
    std::vector<std::string> wideLines;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (wideLines.empty() || wideLines.back().find(" MiB/s") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << screen;
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        ASSERT_GT(got, 0) << screen;
        screen.append(buffer, static_cast<std::size_t>(got));
        wideLines = progressLines(screen.substr(resizedAt));
    }
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait().status, 130);
    ::close(master);
    const std::string narrow = screen.substr(0, resizedAt);

    const std::vector<std::string> narrowLines = progressLines(narrow);
    ASSERT_FALSE(narrowLines.empty()) << narrow;
    for (const std::string& line : narrowLines) {
        // Short of the last column: a terminal that wraps there would scroll.
        EXPECT_LE(line.size(), 35u) << line;
        EXPECT_NE(line.find('%'), std::string::npos) << line;
    }
    EXPECT_NE(narrowLines.back().find(" left"), std::string::npos) << narrowLines.back();
    // After the resize the whole line has room: "  0%  12.3 MiB  1234.5 MiB/s  1:23:45 left".
    const std::string& last = wideLines.back();
    EXPECT_GT(last.size(), 35u) << last;
    EXPECT_LE(last.size(), 99u) << last;
    EXPECT_NE(last.find(" MiB/s  "), std::string::npos) << last;
    EXPECT_NE(last.find(" left"), std::string::npos) << last;
}

} // namespace
