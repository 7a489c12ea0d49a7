// Where the run's log goes: standard output or a file, written through one buffer. Any write
// that fails raises EWriteError naming the target, so a lost log never passes as a success,
// except a reader that closes its pipe (--log | head): the log stops there, quietly, and the
// run goes on.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class LogOutput {
  public:
    // "-" is standard output. A file is opened only by Open(), at the start of the run, once
    // every check has passed: a refused run leaves an existing log as it was.
    explicit LogOutput(std::string target);
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // Creates or empties a file; it is refused, untouched, when it is one of runFiles. Only
    // the first call opens; raises EFCreateError.
    void Open(const std::vector<std::string>& runFiles);
    // Raises the error Open would give for a file that is one of runFiles, creating nothing.
    void Check(const std::vector<std::string>& runFiles) const;
    // The line and its '\n'.
    void WriteLine(std::string_view line);
    // Writes out the buffer; raises as WriteLine does.
    void Flush();
    // Writes out the buffer and closes a file; raises when any byte was lost, unless a write
    // has already raised.
    void Finish();
    bool IsTerminal() const;
    bool ToStandardOutput() const { return FTarget == "-"; }

  private:
    [[noreturn]] void Fail(int error);
    // Whether the failed write was a closed pipe, which then ends the log quietly.
    bool ClosedByReader(int error);

    std::string FTarget;
    // "standard output" or file "NAME", as messages name it.
    std::string FName;
    std::FILE* FFile = nullptr;
    bool FOwned = false;
    bool FClosed = false;
    // A write failed and was reported: nothing more is written or reported.
    bool FFailed = false;
};
