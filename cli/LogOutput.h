// Where the run's log goes: standard output or a file, written through one buffer of its
// own that records are formatted straight into and that goes out in one write when full (a
// terminal gets each line at once). Any write that fails raises EWriteError naming the
// target, so a lost log never passes as a success, except a reader that closes its pipe
// (--log | head): the log stops there, quietly, and the run goes on.
#pragma once

#include <cstdio>
#include <memory>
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
    // Room for a record of at most bytes (no more than recordRoom) at the buffer's end:
    // write it there, then give its end to Commit.
    static constexpr std::size_t recordRoom = 4096;
    char* Reserve(std::size_t bytes) {
        if (static_cast<std::size_t>(FBufferEnd - FEnd) < bytes) Drain();
        return FEnd;
    }
    // Reserve's room where the buffer has it and its records go out together (not to a
    // terminal), without writing anything: else null. Give the record's end to Fill.
    char* Room(std::size_t bytes) const {
        return !FLineByLine && static_cast<std::size_t>(FBufferEnd - FEnd) >= bytes ? FEnd
                                                                                    : nullptr;
    }
    // The bytes Room could give now: 0 to a terminal.
    std::size_t RoomLeft() const {
        return FLineByLine ? 0 : static_cast<std::size_t>(FBufferEnd - FEnd);
    }
    void Fill(char* end) { FEnd = end; }
    void Commit(char* end) {
        FEnd = end;
        if (FLineByLine) Drain();
    }
    // Writes out the buffer; raises as WriteLine does.
    void Flush();
    // Writes out the buffer and closes a file; raises when any byte was lost, unless a write
    // has already raised.
    void Finish();
    bool IsTerminal() const;
    bool ToStandardOutput() const { return FTarget == "-"; }

  private:
    // Writes the buffer out and empties it; after a failure or a closed pipe it only empties.
    void Drain();
    void WriteOut(const char* bytes, std::size_t count);
    [[noreturn]] void Fail(int error);
    // Whether the failed write was a closed pipe, which then ends the log quietly.
    bool ClosedByReader(int error);

    std::string FTarget;
    // "standard output" or file "NAME", as messages name it.
    std::string FName;
    std::FILE* FFile = nullptr;
    bool FOwned = false;
    // A terminal: every line goes out as it is written.
    bool FLineByLine = false;
    std::unique_ptr<char[]> FBuffer;
    char* FEnd;
    char* FBufferEnd;
    bool FClosed = false;
    // A write failed and was reported: nothing more is written or reported.
    bool FFailed = false;
};
