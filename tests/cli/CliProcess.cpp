#include "CliProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void makePipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// No test here writes a file near this size or needs this much processor time. A fault that
// makes a child ignore its stop signal on a 1 TiB sparse input would otherwise fill the
// memory file system with output, or, writing to /dev/null, go on long after the test has
// been killed by its time-out: instead its writes past the size fail (or SIGXFSZ kills it),
// and SIGXCPU kills it, which the test sees as a status of 256 + the signal.
constexpr rlim_t childFileSizeLimit = rlim_t{1} << 30;
constexpr rlim_t childProcessorSeconds = 60;

// Lowers one of this process's limits for the length of a spawn, so the child inherits it.
class LoweredLimit {
  public:
    LoweredLimit(int resource, rlim_t value) : FResource(resource) {
        if (::getrlimit(resource, &FOld) != 0) throw std::runtime_error("getrlimit failed");
        rlimit lowered = FOld;
        if (lowered.rlim_cur == RLIM_INFINITY || lowered.rlim_cur > value) lowered.rlim_cur = value;
        if (::setrlimit(resource, &lowered) != 0) throw std::runtime_error("setrlimit failed");
    }
    ~LoweredLimit() { ::setrlimit(FResource, &FOld); }
    LoweredLimit(const LoweredLimit&) = delete;
    LoweredLimit& operator=(const LoweredLimit&) = delete;

  private:
    int FResource;
    rlimit FOld{};
};

} // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, const std::string& stdoutFile,
                       int stderrFd, int stdinFd) {
    std::vector<std::string> all{BYTEREPLACE_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    Start(std::move(all), stdoutFile, stderrFd, stdinFd);
}

CliProcess::CliProcess(const Shell& shell) {
    ::setenv("CLI", BYTEREPLACE_CLI_PATH, 1);
    Start({"/bin/bash", "-c", shell.script}, "", -1, -1);
}

void CliProcess::Start(std::vector<std::string> all, const std::string& stdoutFile, int stderrFd,
                       int stdinFd) {
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdinFd < 0)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
    if (stdoutFile.empty()) {
        makePipe(out);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    if (stderrFd < 0) {
        makePipe(err);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, stderrFd, STDERR_FILENO);
    }

    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int failed = 0;
    {
        const LoweredLimit fileSize(RLIMIT_FSIZE, childFileSizeLimit);
        failed = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    }
    // Set on the child itself: this process's own processor time may already be past it.
    const rlimit processor{childProcessorSeconds, childProcessorSeconds + 5};
    if (failed == 0) ::prlimit(FPid, RLIMIT_CPU, &processor, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    for (int end : {out[1], err[1]})
        if (end >= 0) ::close(end);
    FOut = out[0];
    FErr = err[0];
    if (failed != 0) throw std::runtime_error("cannot start " + all[0]);
}

CliProcess::~CliProcess() {
    if (!FWaited && FPid > 0) {
        ::kill(static_cast<pid_t>(FPid), SIGKILL);
        ::waitpid(static_cast<pid_t>(FPid), nullptr, 0);
    }
    for (intptr_t end : {FOut, FErr})
        if (end >= 0) ::close(static_cast<int>(end));
}

void CliProcess::Signal(int signal) const {
    ::kill(static_cast<pid_t>(FPid), signal);
}

bool CliProcess::WaitUntilCatching(int signal) const {
    const std::string status = "/proc/" + std::to_string(FPid) + "/status";
    for (int i = 0; i < 30'000; ++i) {
        std::ifstream file(status);
        std::string line;
        while (std::getline(file, line)) {
            if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos)
                return false; // ended
            if (line.rfind("SigCgt:", 0) == 0) {
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                if ((caught >> (signal - 1)) & 1) return true;
            }
        }
        if (!file.eof()) return false; // gone
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

CliResult CliProcess::Wait() {
    CliResult result;
    // A child still running at the deadline is killed: a test that waits for a stop that never
    // comes (a child blocked on a full terminal uses no processor time) fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto msLeft = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    };
    bool killed = false;
    const auto killAtDeadline = [&] {
        if (killed || msLeft() > 0) return;
        ::kill(FPid, SIGKILL);
        killed = true;
    };
    // Both pipes at once: a child that fills one while the other is read would never end.
    std::vector<pollfd> open;
    for (intptr_t end : {FOut, FErr})
        if (end >= 0) open.push_back({static_cast<int>(end), POLLIN, 0});
    while (!open.empty()) {
        killAtDeadline();
        const int ready = ::poll(open.data(), open.size(), killed ? -1 : msLeft());
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < open.size();) {
            char buffer[65536];
            const ssize_t got =
                open[i].revents != 0 ? ::read(open[i].fd, buffer, sizeof buffer) : -2;
            if (got > 0) (open[i].fd == FOut ? result.out : result.err).append(buffer, got);
            if (got == 0 || (got == -1 && errno != EINTR)) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            ++i;
        }
    }
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(FPid, &status, killed ? 0 : WNOHANG);
        if (ended == FPid) break;
        if (ended < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        killAtDeadline();
    }
    FWaited = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    return result;
}

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& stdoutFile) {
    CliProcess process(arguments, stdoutFile);
    return process.Wait();
}

CliResult RunShell(const std::string& script) {
    CliProcess process(CliProcess::Shell{script});
    return process.Wait();
}

CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::string& input) {
    // A child that quits before it has read all must not take the test down with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    makePipe(in);
    CliProcess process(arguments, "", -1, in[0]);
    ::close(in[0]);
    // Fed from a thread: the child may fill its output pipes before it has read everything.
    std::thread feeder([&] {
        for (std::size_t done = 0; done < input.size();) {
            const ssize_t put = ::write(in[1], input.data() + done, input.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) break;
            done += static_cast<std::size_t>(put);
        }
        ::close(in[1]);
    });
    CliResult result = process.Wait();
    feeder.join();
    return result;
}

std::vector<std::string> WithWindowTable(std::vector<std::string> arguments) {
    std::vector<std::string> all{"-p", "Bonjour", "-r", "Salut les coains",
                                 "-p", "chien",   "-r", "loup"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}
