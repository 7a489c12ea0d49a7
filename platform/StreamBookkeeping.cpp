/*
 * Keeps one process-wide record, guarded by a mutex, of the files that streams hold, and builds
 * the texts of their errors. A stream enters a file through Hold, or through a HeldFiles object
 * when other steps must happen between check and entry; TakeHandle and LetGoOld take the entries
 * out again.
 */
#include "StreamBookkeeping.h"

#include <cstring>
#include <set>

namespace streams {

namespace {

std::mutex heldFilesMutex;
std::multiset<FileId> heldFiles;

} // namespace

bool isHeld(FileId id) {
    std::lock_guard lock(heldFilesMutex);
    return heldFiles.count(id) != 0;
}

void letGo(FileId id) {
    std::lock_guard lock(heldFilesMutex);
    const auto found = heldFiles.find(id);
    // Removes one entry only; erasing by value would also drop the entry of another stream holding
    // the same file.
    if (found != heldFiles.end()) heldFiles.erase(found);
}

// The mutex is not recursive, so isHeld, letGo and Hold must not be called on this thread while
// the object lives.
HeldFiles::HeldFiles() : FLock(heldFilesMutex) {}

bool HeldFiles::Holds(FileId id) const {
    return heldFiles.count(id) != 0;
}

void HeldFiles::Enter(FileId id) {
    heldFiles.insert(id);
}

bool StreamBookkeeping::Hold(FileId id, bool mayHoldTwice) {
    HeldFiles held;
    if (!mayHoldTwice && held.Holds(id)) return false;
    held.Enter(id);
    return true;
}

bool StreamBookkeeping::HoldOwn(FileId id, bool mayHoldTwice) {
    if (!Hold(id, mayHoldTwice)) return false;
    holdsOwn = true;
    own = id;
    return true;
}

bool StreamBookkeeping::HoldOld(FileId id, bool mayHoldTwice) {
    if (!Hold(id, mayHoldTwice)) return false;
    holdsOld = true;
    old = id;
    return true;
}

FileHandle StreamBookkeeping::TakeHandle() noexcept {
    if (holdsOwn) letGo(own);
    // With the flag cleared, a second call cannot erase an entry that another stream has made for
    // the same file.
    holdsOwn = false;
    return std::exchange(handle, noFileHandle);
}

void StreamBookkeeping::LetGoOld() noexcept {
    if (holdsOld) letGo(old);
    holdsOld = false;
}

std::string reasonText(int error) {
    return std::strerror(error);
}

std::string openMessage(const std::string& name, const std::string& reason) {
    return "Cannot open file \"" + name + "\". " + reason;
}

std::string createMessage(const std::string& name, const std::string& reason) {
    return "Cannot create file \"" + name + "\". " + reason;
}

std::string writeMessage(const std::string& name, const std::string& reason) {
    return "Error writing file \"" + name + "\". " + reason;
}

void refuse(const std::string& reason) {
    throw Refusal{reason};
}

} // namespace streams
