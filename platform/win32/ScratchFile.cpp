/*
 * Backs a temporary file with random access through a Win32 handle. OpenScratchFile picks a
 * folder, creates a file under a name not yet taken and hands its handle to a WindowsScratchFile,
 * which owns it from then on. Write and Read take explicit offsets and loop until the whole range
 * is done. A false result leaves its reason in the inherited error text.
 */
#include "ScratchFile.h"

#include "WinText.h"

#include <atomic>
#include <cerrno>
#include <cstring>

ScratchFile::~ScratchFile() = default;

namespace {

class WindowsScratchFile : public ScratchFile {
  public:
    explicit WindowsScratchFile(HANDLE handle) : file(handle) {}
    ~WindowsScratchFile() override { ::CloseHandle(file); }

    bool Write(uint64_t offset, const char* bytes, std::size_t count) override {
        while (count > 0) {
            DWORD done = 0;
            OVERLAPPED at = placed(offset);
            // One call may take fewer bytes than asked, so the pointer, the count and the offset
            // advance by what was done and the position is built anew each turn.
            if (!::WriteFile(file, bytes, chunk(count), &done, &at))
                return Failed("could not be written", SetErrnoFromLastError());
            if (done == 0) return Failed("could not be written", ENOSPC);
            bytes += done;
            count -= done;
            offset += done;
            // A high-water mark: 10 bytes written at 90 make it 100, and rewriting 20 bytes at 0
            // leaves it there.
            if (offset > size) size = offset;
        }
        return true;
    }

    bool Read(uint64_t offset, char* bytes, std::size_t count) override {
        while (count > 0) {
            DWORD done = 0;
            OVERLAPPED at = placed(offset);
            if (!::ReadFile(file, bytes, chunk(count), &done, &at))
                return Failed("could not be read", SetErrnoFromLastError());
            // A range that runs past the end is a failure, not a short read; bytes before the end
            // may already be in the buffer.
            if (done == 0) return Failed("could not be read", EIO);
            bytes += done;
            count -= done;
            offset += done;
        }
        return true;
    }

  private:
    // The offset goes in two halves: 5 GiB (0x140000000) becomes Offset 0x40000000 and OffsetHigh
    // 1.
    static OVERLAPPED placed(uint64_t offset) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        return at;
    }
    // At most 1 GiB a call, since a plain cast to DWORD would turn a count of 4 GiB into 0. 3 GiB
    // take at least three calls.
    static DWORD chunk(std::size_t count) {
        return static_cast<DWORD>(count < (std::size_t(1) << 30) ? count : std::size_t(1) << 30);
    }
    bool Failed(const char* what, int code) {
        error = std::string(what) + " (" + std::strerror(code) + ")";
        return false;
    }

    HANDLE file;
};

std::string tempFolder() {
    wchar_t path[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, path);
    // A length above MAX_PATH is the room the call wanted, not text in the buffer; the current
    // folder serves then.
    if (length == 0 || length > MAX_PATH) return ".";
    return Utf8Text(path, static_cast<int>(length));
}

} // namespace

std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& folder, std::string& error) {
    // Messages name the folder as it was given; the file's name needs a separator after it.
    const std::string shown = folder.empty() ? tempFolder() : folder;
    std::string where = shown;
    if (!where.empty() && where.back() != '\\' && where.back() != '/') where += '\\';
    // Shared by all calls in the process. Each attempt uses up a number, so a retry tries another
    // name.
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = where + "bytereplace-log-" +
                                 std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(serial++) + ".tmp";
        // Removed by the system when the last handle closes, however the program ends.
        HANDLE file = ::CreateFileW(WideName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE) return std::make_unique<WindowsScratchFile>(file);
        // CREATE_NEW refuses a name that exists, so no other file is opened or overwritten. Only
        // this error is worth another name.
        if (::GetLastError() == ERROR_FILE_EXISTS) continue;
        error = "could not be created in " + shown + " (" + std::strerror(SetErrnoFromLastError()) +
                ")";
        return nullptr;
    }
    error = "could not be created in " + shown + " (" + std::strerror(EEXIST) + ")";
    return nullptr;
}
