// A temporary file for data that does not fit in memory: created without a name (or removed
// at once) in a given folder, so nothing is left behind however the program ends; written
// and read at offsets; gone when the object is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ScratchFile {
  public:
    virtual ~ScratchFile();

    // Both return false on failure; Error() then says why, in plain words.
    virtual bool Write(uint64_t offset, const char* bytes, std::size_t count) = 0;
    virtual bool Read(uint64_t offset, char* bytes, std::size_t count) = 0;
    const std::string& Error() const { return error; }

    // Bytes written so far, the end of the furthest write.
    uint64_t Size() const { return size; }

    // The file system that holds the file: its free bytes (for an unprivileged writer) and its
    // size; nullopt when unknown.
    struct Room {
        uint64_t freeBytes;
        uint64_t totalBytes;
    };
    virtual std::optional<Room> FreeSpace() const { return std::nullopt; }

  protected:
    std::string error;
    uint64_t size = 0;
};

// A scratch file in folder; null with the reason in error when it cannot be created.
std::unique_ptr<ScratchFile> OpenScratchFile(const std::string& folder, std::string& error);
