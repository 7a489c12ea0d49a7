// Inputs whose size is known only at their end: standard input, pipes, FIFOs, sockets,
// terminals and character devices (/dev/stdin, <(...), /dev/zero), and the files whose
// reported size is not their content (procfs, sysfs). The engine reads them as their bytes
// arrive, through a buffer of its own: nothing is copied to a disk, and the memory does not
// grow with the stream's length.
#pragma once

#include "Exceptions.h"

#include <cstdint>
#include <memory>
#include <string>

class TFileStream;

// The names the command line's "-" stands for.
const char* StandardInputName();
const char* StandardOutputName();

// Whether name is read as a stream. A name that cannot be looked at is not (opening it
// gives the error).
bool IsStreamInput(const std::string& name);

// The error a file stream raises for a stream, for a program that reads files only.
EFOpenError StreamRefusal(const std::string& name);

// False for a regular file of a file system whose sizes tell nothing of the content (procfs,
// sysfs and their kind): such a file is read to its end, as a stream is.
bool ReportsItsSize(const std::string& name);

class StreamReader {
  public:
    // Opens the stream (standard input through its own descriptor, whose flags are shared with
    // the processes around this one and stay as they are). The open never waits for a FIFO's
    // writer. Raises EFOpenError.
    explicit StreamReader(const std::string& name);
    // Reads an open file on from where it stands, to its end, whatever size it reported.
    explicit StreamReader(TFileStream& file);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // Reads up to count bytes, as many as are ready, without waiting for more; 0 when nothing
    // is ready or at the end. Raises EReadError.
    int64_t ReadReady(void* buffer, int64_t count);
    // Whether the stream has ended: no byte will follow.
    bool Ended() const { return FEnded; }
    // Waits until a byte is ready or the stream ends, at most milliseconds; a stop signal
    // (Signals.h) ends the wait at once.
    void Wait(int milliseconds);
    // Closes a stream this object opened; nothing for a file or standard input.
    void Close();

    struct State;

  private:
    std::string FName;
    TFileStream* FFile = nullptr;
    bool FEnded = false;
    std::unique_ptr<State> FState;
};
