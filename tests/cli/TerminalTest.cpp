// Signals and terminals as a user meets them: a second, different signal does not change
// the status the first one set; signals that come while the log waits on a slow pipe still
// stop the run cleanly; on a terminal, a log that shares it and -q keep the progress line
// away, and --no-progress turns it off.
#include "CliProcess.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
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

} // namespace
