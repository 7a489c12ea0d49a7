// Where the run's log goes: standard output or a file, written through one buffer. Any write
// that fails raises EWriteError naming the target, so a lost log never passes as a success.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

class LogOutput {
  public:
    // "-" is standard output. A file is created or emptied; it is refused, untouched, when it
    // is the same file as one of the given names (the input, the output).
    LogOutput(const std::string& target, const std::string& input, const std::string& output);
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // The line and its '\n'.
    void WriteLine(std::string_view line);
    // Writes out the buffer and closes a file; raises when any byte was lost.
    void Finish();
    bool IsTerminal() const;

  private:
    [[noreturn]] void Fail(int error) const;

    // "standard output" or file "NAME", as messages name it.
    std::string FName;
    std::FILE* FFile = nullptr;
    bool FOwned = false;
};
