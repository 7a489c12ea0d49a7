// Injects one I/O fault into the file streams and the scratch file through the system-call table,
// for as long as an injector object lives. The fault is described by where it lands in a file (a
// byte offset or the Nth write call) rather than by call count alone, so a case reads the same
// whatever buffer sizes the engine uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FaultKind {
    WriteErrorAt,     // the write that reaches byte `offset` of its file stores the bytes before
                      // it, then the next write at that offset fails with `error`
    NthWriteError,    // write call number `offset` (counted from 1) fails with `error`
    ShortWrites,      // every write stores one byte
    ShortReads,       // every read returns one byte
    ReadErrorAt,      // the read that reaches byte `offset` returns the bytes before it, then
                      // the next read at that offset fails with `error`
    EarlyEndAt,       // the input ends at byte `offset`, before its measured size
    FsyncError,       // fsync fails with `error`, and so does the sync of a whole file system
    CloseError,       // closing a file open for writing in the folder `target` fails with
                      // `error` (the descriptor is released anyway, as close does on Linux)
    LinkError,        // giving a nameless file a name fails with `error`
    RenameError,      // renaming fails with `error`
    Interrupted,      // every read and write call fails with EINTR once before it goes through
    TmpfileOpenError, // an open of a nameless file (O_TMPFILE) fails with `error`
    WriteBehindError, // POSIX: every request to start writing a new file's bytes to the
                      // device fails with `error` (a hint: nothing may be lost)
    ZeroWriteAt,      // the write that reaches byte `offset` stores the bytes before it, then
                      // the next writes at that offset store nothing and return 0 (a hundred
                      // times, then they go through: a stream that asks again finishes,
                      // rather than hang the test)
    SyncfsError,      // POSIX: every sync of a whole file system fails with `error`
    NoFault,          // nothing fails: the calls are only recorded (Calls(), CallNames())
};

// One call of the streams, as the injector saw it (POSIX): what it did and to which file, by
// inode: the file written, sent on to its device or synced, the file a name is given to
// (linked or renamed) and the name it gets.
struct IoCall {
    enum Kind { Write, WriteBehind, Fsync, SyncFileSystem, Link, Rename } kind;
    uint64_t inode = 0;
    std::string name; // Link and Rename: the new name's entry
};

struct Fault {
    FaultKind kind;
    int64_t offset = 0;
    int error = 0;
    std::string target; // CloseError only
    // Whatever the kind: the file system makes no nameless files (O_TMPFILE), so a new file
    // gets a hidden name in its folder.
    bool noUnnamedFiles = false;
    // Whatever the kind (POSIX): the system reports a gigabyte of other programs' data waiting
    // to be written to the devices (one writing a lot); otherwise none.
    bool othersWriting = false;
};

class FaultInjector {
  public:
    explicit FaultInjector(Fault fault);
    ~FaultInjector();
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // True once the fault has been delivered (always false for the short-transfer kinds,
    // which are not faults but odd behaviour the stream must absorb).
    bool Fired() const;
    // For write faults: the file offset at which the failing write was attempted, i.e.
    // the number of bytes the device had accepted before it.
    int64_t FailedAt() const;
    // POSIX: the calls made so far that went through, in order (a failed one is left out).
    const std::vector<IoCall>& Calls() const;
    // The calls that write a file, make it durable and give it its name, in their order:
    // "write" (once for a run of writes), "fsync file", and on POSIX "fsync folder", "link"
    // and "rename".
    const std::vector<std::string>& CallNames() const;
};
