// bytereplace-cli in a child process, as a shell would start it: its arguments, standard
// input from the null device, standard output and error captured (or sent to a given file).
// posix_spawn on POSIX, CreateProcessW on Windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

struct CliResult {
    // The exit status, or 256 + the signal that killed the child (never an exit status).
    int status = -1;
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // stdoutFile: a file for standard output instead of the capture; stderrFd: a descriptor
    // for standard error instead of the capture (a terminal, for the progress line).
    explicit CliProcess(const std::vector<std::string>& arguments,
                        const std::string& stdoutFile = "", int stderrFd = -1);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

#ifndef _WIN32
    void Signal(int signal) const;
    pid_t Pid() const { return static_cast<pid_t>(FPid); }
#endif
    // Waits for the end, collecting what the child printed.
    CliResult Wait();

  private:
    // A process id and pipe descriptors, or a process handle and pipe handles.
    intptr_t FPid = -1;
    intptr_t FOut = -1;
    intptr_t FErr = -1;
    bool FWaited = false;
};

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& stdoutFile = "");
