#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void makePipe(int ends[2]) {
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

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
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    FPid = pid;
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

CliResult CliProcess::Wait() {
    CliResult result;
    // Both pipes at once: a child that fills one while the other is read would never end.
    std::vector<pollfd> open;
    for (intptr_t end : {FOut, FErr})
        if (end >= 0) open.push_back({static_cast<int>(end), POLLIN, 0});
    while (!open.empty()) {
        if (::poll(open.data(), open.size(), -1) < 0) {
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
    while (::waitpid(static_cast<pid_t>(FPid), &status, 0) < 0 && errno == EINTR) {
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
