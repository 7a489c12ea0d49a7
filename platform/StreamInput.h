// Inputs that cannot be measured before they are read: standard input, pipes, FIFOs,
// sockets, character devices (/dev/stdin, <(...), /dev/zero). The engine measures its input
// once at the start, so such an input is first copied, to its end, into a temporary file
// without a name (on Windows a hidden one in the temporary folder, removed with the copy); the
// engine then reads that file like any file of the same bytes, and its passes, replacements and log
// are exactly those of that file.
#pragma once

#include "FileHandle.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The names the command line's "-" stands for.
const char* StandardInputName();
const char* StandardOutputName();

// Whether name is read as a stream. A name that cannot be looked at is not (opening it
// gives the error).
bool IsStreamInput(const std::string& name);

class SpooledInput {
  public:
    // The copy's handle (noFileHandle where it is named instead) and its size; name: the
    // copy's own name where it has one.
    SpooledInput(FileHandle handle, int64_t size, std::string name = "");
    ~SpooledInput();
    SpooledInput(const SpooledInput&) = delete;
    SpooledInput& operator=(const SpooledInput&) = delete;

    // A name that opens the copy as long as this object lives.
    const std::string& Name() const { return FName; }
    int64_t Size() const { return FSize; }

  private:
    FileHandle FHandle;
    int64_t FSize;
    std::string FName;
};

// Reads the stream to its end into a temporary file in $TMPDIR (else /tmp). keepGoing is
// called with the bytes read so far after each block, and at least every 200 ms while the
// stream gives nothing; when it returns false the copy stops and the result is null. Raises
// EFOpenError (the stream cannot be opened), EReadError, or EWriteError (the temporary file,
// a full disk, or a copy that would leave less than 1 GiB or 5 % of its disk free; a tenth
// of a disk smaller than 10 GiB), looked at before every block written.
// Whether a disk of diskBytes with freeBytes free takes count more bytes of the copy and still
// keeps free the larger of 1 GiB and 5 % of the disk (on a disk of less than 10 GiB, the
// larger of a tenth and 5 %): an endless stream (/dev/zero) ends in an error instead of a
// full disk for every other program, and a reserve larger than a small disk does not refuse
// every stream there.
inline bool StreamCopyFits(uint64_t diskBytes, uint64_t freeBytes, uint64_t count) {
    const uint64_t fixed = std::min(uint64_t{1} << 30, diskBytes / 10);
    const uint64_t reserve = std::max(fixed, diskBytes / 100 * 5);
    return freeBytes >= reserve && freeBytes - reserve >= count;
}

std::unique_ptr<SpooledInput> SpoolStream(const std::string& name,
                                          const std::function<bool(int64_t)>& keepGoing);
