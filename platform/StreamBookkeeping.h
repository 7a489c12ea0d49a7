// What the file streams keep whatever the system: the files this process holds through a
// stream, each stream's record of its own file and of the file it replaces, and the words of
// their errors. The system calls that open, replace and close the files are in
// posix/FileStream.cpp and win32/FileStream.cpp.
#pragma once

#include "FileHandle.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace streams {

// A file whatever name reaches it: device and inode, or volume serial and file index.
using FileId = std::pair<uint64_t, uint64_t>;

// Every file this process holds through a stream (once per stream: an in-place output holds
// its input's file a second time), so that no second stream replaces or empties the open
// input, whatever the system's own locks or share modes let through.
bool isHeld(FileId id);
void letGo(FileId id);

// The held files locked, for a caller that checks a file and enters it in one step: no other
// stream can enter it in between.
class HeldFiles {
  public:
    HeldFiles();
    bool Holds(FileId id) const;
    void Enter(FileId id);

  private:
    std::lock_guard<std::mutex> FLock;
};

// The system's stream state builds on this.
struct StreamBookkeeping {
    FileHandle handle = noFileHandle;
    // The stream's own file, as entered in the held files.
    bool holdsOwn = false;
    FileId own{};

    // fmCreate into a new file that Publish names.
    bool newFile = false;
    bool published = false;
    bool unflushed = false;
    // The file being replaced, held until it is.
    FileHandle oldHandle = noFileHandle;
    bool holdsOld = false;
    FileId old{};

    StreamBookkeeping() = default;
    StreamBookkeeping(const StreamBookkeeping&) = delete;
    StreamBookkeeping& operator=(const StreamBookkeeping&) = delete;

    // Enters a file as held; false when it already is (and others may not hold it twice).
    static bool Hold(FileId id, bool mayHoldTwice);
    // Hold, recording the file as the stream's own, or as the one it replaces.
    bool HoldOwn(FileId id, bool mayHoldTwice);
    bool HoldOld(FileId id, bool mayHoldTwice);

    // The handle, no longer the stream's; its file no longer held by it.
    FileHandle TakeHandle() noexcept;
    // The file being replaced no longer held (its handle is the system's to close).
    void LetGoOld() noexcept;
};

std::string reasonText(int error);
std::string openMessage(const std::string& name, const std::string& reason);
std::string createMessage(const std::string& name, const std::string& reason);
std::string writeMessage(const std::string& name, const std::string& reason);

inline const char* const inUseReason = "The file is in use by another stream";
// Another program's lock: it reads the file (shared), or it writes it (exclusive).
inline const char* const readElsewhereReason = "The file is in use as another run's input";
inline const char* const writtenElsewhereReason = "The file is in use as another run's output";
inline const char* const notRegularReason = "Not a regular file";

// Why an output cannot be created; the constructor turns it into EFCreateError.
struct Refusal {
    std::string reason;
};

[[noreturn]] void refuse(const std::string& reason);

} // namespace streams
