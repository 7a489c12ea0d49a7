// bytereplace-cli in a child process, as a shell would start it: its arguments, standard
// input from the null device, standard output and error captured (or sent to a given file).
// posix_spawn on POSIX, CreateProcessW on Windows (no shell, no signals there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

struct CliResult {
    // The exit status, or 256 + the signal that killed the child (never an exit status). A
    // child is killed (SIGKILL) when it has not ended 30 s after Wait began, and (SIGXFSZ,
    // SIGXCPU) when it writes a file past 1 GiB or uses a minute of processor time.
    int status = -1;
    std::string out;
    std::string err;
};

class CliProcess {
  public:
    // stdoutFile: a file for standard output instead of the capture; stderrFd: a descriptor
    // for standard error instead of the capture (a terminal, for the progress line).
    // stdinFd: a descriptor for standard input instead of /dev/null.
    explicit CliProcess(const std::vector<std::string>& arguments,
                        const std::string& stdoutFile = "", int stderrFd = -1, int stdinFd = -1);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

#ifndef _WIN32
    // bash -c script, with the program's path in $CLI.
    struct Shell {
        std::string script;
    };
    explicit CliProcess(const Shell& shell);

    void Signal(int signal) const;
    pid_t Pid() const {
        return FPid;
    }
    // Until the child has a handler for signal (so a signal now is caught, not fatal); false
    // after 30 s or when the child has ended.
    bool WaitUntilCatching(int signal) const;
#endif
    // Waits for the end, collecting what the child printed.
    CliResult Wait();

  private:
    void Start(std::vector<std::string> all, const std::string& stdoutFile, int stderrFd,
               int stdinFd);

#ifdef _WIN32
    // The process handle and the pipes' read ends.
    intptr_t FPid = -1;
    intptr_t FOut = -1;
    intptr_t FErr = -1;
#else
    pid_t FPid = -1;
    int FOut = -1;
    int FErr = -1;
#endif
    bool FWaited = false;
};

// The window's two pairs (Bonjour and chien) ahead of the arguments: the program has no
// default table.
std::vector<std::string> WithWindowTable(std::vector<std::string> arguments);

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& stdoutFile = "");

#ifndef _WIN32
// A shell pipeline around the program ("$CLI" -p a -r b - - < in | head -c 1), as a user
// types it; the status is the shell's.
CliResult RunShell(const std::string& script);
#endif

// With these bytes on standard input, through a pipe that is closed after the last one.
CliResult RunCliWithInput(const std::vector<std::string>& arguments, const std::string& input);
